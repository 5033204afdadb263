// Runs the heat program as a process, the way its users run it, and checks its standard output,
// standard error and exit status.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Output { Pipe, DevFull, Closed, ReaderGone };

struct Invocation {
    std::vector<std::string> argv{HEAT_PATH};
    Output output = Output::Pipe;
    bool ignoreSigpipe = false;
};

struct Outcome {
    std::string out;
    std::string err;
    bool timedOut = false;
    int exitStatus = -1; // -1 unless the process exited
    int signal = 0;      // 0 unless a signal ended the process
};

// Longer than any sound run takes, even under a sanitizer or a tracer; a run that waits for input
// is killed when it runs out, so the test fails instead of hanging.
constexpr auto kDeadline = std::chrono::seconds(20);

void mustSucceed(bool ok, const char *what)
{
    if (!ok) {
        perror(what);
        std::abort();
    }
}

// Starts the invocation with standard input an open pipe that never delivers data, collects both
// output streams and waits for the end, or for the deadline.
Outcome run(const Invocation &inv)
{
    int in[2], out[2] = {-1, -1}, err[2];
    mustSucceed(pipe2(in, O_CLOEXEC) == 0, "pipe");
    mustSucceed(pipe2(err, O_CLOEXEC) == 0, "pipe");
    if (inv.output == Output::Pipe || inv.output == Output::ReaderGone) {
        mustSucceed(pipe2(out, O_CLOEXEC) == 0, "pipe");
    }
    if (inv.output == Output::ReaderGone) {
        close(out[0]);
        out[0] = -1;
    }

    const pid_t pid = fork();
    mustSucceed(pid >= 0, "fork");
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(err[1], STDERR_FILENO);
        switch (inv.output) {
        case Output::Pipe:
        case Output::ReaderGone:
            dup2(out[1], STDOUT_FILENO);
            break;
        case Output::DevFull:
            dup2(open("/dev/full", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);
            break;
        case Output::Closed:
            close(STDOUT_FILENO);
            break;
        }
        signal(SIGPIPE, inv.ignoreSigpipe ? SIG_IGN : SIG_DFL);
        std::vector<char *> argv;
        for (const auto &arg : inv.argv) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    close(in[0]);
    close(err[1]);
    if (out[1] >= 0) {
        close(out[1]);
    }

    Outcome result;
    std::vector<std::pair<int, std::string *>> streams{{err[0], &result.err}};
    if (out[0] >= 0) {
        streams.emplace_back(out[0], &result.out);
    }
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!streams.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        std::vector<pollfd> fds;
        for (const auto &stream : streams) {
            fds.push_back({stream.first, POLLIN, 0});
        }
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        mustSucceed(ready >= 0 || errno == EINTR, "poll");
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                streams[i].second->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                streams.erase(streams.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const auto &stream : streams) {
        close(stream.first);
    }

    int status = 0;
    mustSucceed(waitpid(pid, &status, 0) == pid, "waitpid");
    close(in[1]);
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << path;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The whole report as it must come out; its digits agree with an independent computation of the
// scheme in IEEE double arithmetic.
const std::string &reference()
{
    static const std::string text = readFile(REPORT_PATH);
    return text;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

void expectCleanReport(const Outcome &result)
{
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, reference());
}

TEST(Report, IsNinetyLinesOfEighteenValuesEachFollowedByOneSpace)
{
    const Outcome result = run({});
    expectCleanReport(result);

    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    const auto report = lines(result.out);
    ASSERT_EQ(report.size(), 90u);
    for (std::size_t n = 0; n < report.size(); n++) {
        std::istringstream values(report[n]);
        int count = 0;
        for (std::string value; std::getline(values, value, ' ');) {
            EXPECT_FALSE(value.empty()) << "line " << n + 1 << ": two spaces in a row";
            EXPECT_NE(value, "100") << "line " << n + 1 << ": an end temperature";
            EXPECT_NE(value, "400") << "line " << n + 1 << ": an end temperature";
            count++;
        }
        EXPECT_EQ(count, 18) << "line " << n + 1;
        EXPECT_EQ(report[n].back(), ' ') << "line " << n + 1;
    }
}

struct KnownLine {
    std::size_t number;
    std::string text;
};

class ReportLine : public testing::TestWithParam<KnownLine> {};

TEST_P(ReportLine, HoldsTheTemperaturesOfThatStep)
{
    const Outcome result = run({});
    const auto report = lines(result.out);
    ASSERT_GE(report.size(), GetParam().number);
    EXPECT_EQ(report[GetParam().number - 1], GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReportLine,
    testing::Values(
        KnownLine{1, "198.4 200 200 200 200 200 200 200 200 200 200 200 200 200 200 200 200 "
                     "203.2 "},
        KnownLine{2, "196.851 199.974 200 200 200 200 200 200 200 200 200 200 200 200 200 200 "
                     "200.051 206.298 "},
        KnownLine{3, "195.352 199.925 200 200 200 200 200 200 200 200 200 200 200 200 200 "
                     "200.001 200.15 209.297 "},
        KnownLine{90, "144.649 175.666 191.378 197.485 199.384 199.871 199.976 199.996 200 "
                      "200.001 200.008 200.047 200.258 201.232 205.029 217.244 248.668 "
                      "310.702 "}),
    [](const testing::TestParamInfo<KnownLine> &info) {
        return "Line" + std::to_string(info.param.number);
    });

class Arguments : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Arguments, ChangeNothing)
{
    Invocation inv;
    inv.argv.insert(inv.argv.end(), GetParam().begin(), GetParam().end());
    expectCleanReport(run(inv));
}

INSTANTIATE_TEST_SUITE_P(Heat, Arguments,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"--version"},
                                         std::vector<std::string>{"-n", "5"},
                                         std::vector<std::string>{""},
                                         std::vector<std::string>{"/dev/null", "-", "20", "400"}));

// run() gives every invocation a standard input that stays open and silent: a read would block
// until the deadline.
TEST(Input, IsNeverRead)
{
    expectCleanReport(run({}));
}

struct WriteFailure {
    std::string name;
    Output output;
};

class UnwritableReport : public testing::TestWithParam<WriteFailure> {};

TEST_P(UnwritableReport, FailsWithOneLineOnStandardError)
{
    Invocation inv;
    inv.output = GetParam().output;
    // A reader that is gone ends the program through SIGPIPE, unless its caller ignores that
    // signal: then the write fails like any other.
    inv.ignoreSigpipe = true;
    const Outcome result = run(inv);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "heat: the report could not be written to standard output\n");
}

INSTANTIATE_TEST_SUITE_P(Output, UnwritableReport,
                         testing::Values(WriteFailure{"DevFull", Output::DevFull},
                                         WriteFailure{"Closed", Output::Closed},
                                         WriteFailure{"ReaderGone", Output::ReaderGone}),
                         [](const testing::TestParamInfo<WriteFailure> &info) {
                             return info.param.name;
                         });

TEST(Output, ReaderThatLeavesEndsTheProgramThroughSigpipe)
{
    Invocation inv;
    inv.output = Output::ReaderGone;
    const Outcome result = run(inv);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_EQ(result.err, "");
}

bool onPath(const std::string &tool)
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path == nullptr ? "" : path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (access((dir + "/" + tool).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Each line reaches standard output the moment it is complete, in one write of its own.
TEST(Output, IsOneWritePerReportLine)
{
    if (!onPath("strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    const std::string log = testing::TempDir() + "heat_writes.log";
    Invocation inv;
    inv.argv = {"strace", "-qq", "-s", "1000", "-e", "trace=write", "-o", log, HEAT_PATH};
    expectCleanReport(run(inv));

    std::size_t writes = 0, bytes = 0;
    for (const auto &call : lines(readFile(log))) {
        if (call.rfind("write(1, ", 0) != 0) {
            continue;
        }
        writes++;
        const auto result = call.rfind("= ");
        ASSERT_NE(result, std::string::npos) << call;
        bytes += std::stoul(call.substr(result + 2));
        EXPECT_NE(call.find("\\n\", "), std::string::npos) << "not a whole line: " << call;
    }
    EXPECT_EQ(writes, 90u);
    EXPECT_EQ(bytes, reference().size());
}

} // namespace
