// Runs the heat program as a process, the way its users run it, and checks its standard output,
// standard error and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

enum class Output { Pipe, DevFull, Closed, ReaderGone, SmallFileLimit };

// What the program finds on its standard input; it must never read it.
enum class Stdin { SilentPipe, DevNull, Closed };

struct Invocation {
    std::vector<std::string> argv{HEAT_PATH};
    // The environment the program gets; without one, the test's own.
    std::optional<std::vector<std::string>> env;
    Stdin input = Stdin::SilentPipe;
    Output output = Output::Pipe;
    // Callers that ignore SIGPIPE and SIGXFSZ get a failed write back as an error instead.
    bool ignoreWriteSignals = false;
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

const std::string &reference();

// With Output::SmallFileLimit the report goes to a file that may not grow past this many bytes,
// half the stored report's size.
rlim_t fileLimit()
{
    return reference().size() / 2;
}

constexpr const char *kDevFull = "/dev/full";
constexpr const char *kDevNull = "/dev/null";

// A failed call fails the test that made it, with the call and the reason in its message.
void mustSucceed(bool ok, const std::string &what)
{
    if (!ok) {
        throw std::runtime_error(what + ": " + strerror(errno));
    }
}

// Between fork and exec, where only async-signal-safe calls may be made: says which call failed
// and its errno on the child's standard error and ends it with a status the program never
// returns, so the test fails with the reason in front of it.
void childMustSucceed(bool ok, const char *what)
{
    if (ok) {
        return;
    }
    char digits[12];
    char *start = digits + sizeof digits;
    *--start = '\0';
    for (int error = errno; start == digits + sizeof digits - 1 || error > 0; error /= 10) {
        *--start = static_cast<char>('0' + error % 10);
    }
    const char *number = start;
    for (const char *part : {"test harness: ", what, " failed, errno ", number, "\n"}) {
        if (write(STDERR_FILENO, part, strlen(part)) < 0) {
            break;
        }
    }
    _exit(125);
}

// A file of its own in the test's temporary folder, removed when it goes out of scope, so that
// runs at the same time or by different users never share one.
class TempFile {
  public:
    TempFile()
    {
        std::string name = testing::TempDir() + "heat_test_XXXXXX";
        const int fd = mkstemp(name.data());
        mustSucceed(fd >= 0, "cannot create a temporary file " + name);
        mustSucceed(close(fd) == 0, "close");
        path_ = name;
    }
    ~TempFile()
    {
        unlink(path_.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &path() const
    {
        return path_;
    }

  private:
    std::string path_;
};

// How one standard stream of the program is set up: the descriptor it gets in the child (-1: the
// stream is closed) and the end the test keeps (-1: none). Both close on exec; the program keeps
// only what dup2 gives it.
struct Wiring {
    int child = -1;
    int kept = -1;
};

int openCloseOnExec(const std::string &path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    mustSucceed(fd >= 0, "open " + path);
    return fd;
}

// A pipe whose read end (childReads) or write end goes to the program.
Wiring pipeWiring(bool childReads)
{
    int fds[2];
    mustSucceed(pipe(fds) == 0, "pipe");
    for (const int fd : fds) {
        mustSucceed(fcntl(fd, F_SETFD, FD_CLOEXEC) == 0, "fcntl");
    }
    return childReads ? Wiring{fds[0], fds[1]} : Wiring{fds[1], fds[0]};
}

// A silent pipe stays open for the whole run and never delivers a byte: a read would block until
// the deadline.
Wiring inputWiring(Stdin input)
{
    switch (input) {
    case Stdin::SilentPipe:
        return pipeWiring(true);
    case Stdin::DevNull:
        return {openCloseOnExec(kDevNull, O_RDONLY), -1};
    case Stdin::Closed:
        break;
    }
    return {};
}

Wiring outputWiring(Output output, std::optional<TempFile> &file)
{
    switch (output) {
    case Output::Pipe:
        return pipeWiring(false);
    case Output::ReaderGone: {
        const Wiring wiring = pipeWiring(false);
        mustSucceed(close(wiring.kept) == 0, "close");
        return {wiring.child, -1};
    }
    case Output::DevFull:
        return {openCloseOnExec(kDevFull, O_WRONLY), -1};
    case Output::SmallFileLimit:
        file.emplace();
        return {openCloseOnExec(file->path(), O_WRONLY | O_TRUNC), -1};
    case Output::Closed:
        break;
    }
    return {};
}

// The path that execve needs: a name without a slash is looked up on PATH, as a shell would.
std::optional<std::string> findProgram(const std::string &name)
{
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char *path = getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Lowers the soft file-size limit of the test process while it lives, for a child forked meanwhile
// to inherit: the child itself may make only async-signal-safe calls.
class LoweredFileLimit {
  public:
    explicit LoweredFileLimit(bool lower) : lowered_(lower)
    {
        if (lowered_) {
            mustSucceed(getrlimit(RLIMIT_FSIZE, &saved_) == 0, "getrlimit");
            const rlimit limit{std::min(fileLimit(), saved_.rlim_max), saved_.rlim_max};
            mustSucceed(setrlimit(RLIMIT_FSIZE, &limit) == 0, "setrlimit");
        }
    }
    ~LoweredFileLimit()
    {
        if (lowered_) {
            setrlimit(RLIMIT_FSIZE, &saved_);
        }
    }
    LoweredFileLimit(const LoweredFileLimit &) = delete;
    LoweredFileLimit &operator=(const LoweredFileLimit &) = delete;

  private:
    bool lowered_;
    rlimit saved_{};
};

void closeIfOpen(int fd)
{
    if (fd >= 0) {
        mustSucceed(close(fd) == 0, "close");
    }
}

// Starts the invocation, collects both output streams and waits for the end, or for the deadline.
// The program starts with no signal blocked, whatever the test runner blocks. Everything the
// child needs is prepared before fork.
Outcome run(const Invocation &inv)
{
    Outcome result;
    const std::optional<std::string> program = findProgram(inv.argv[0]);
    if (!program) {
        result.exitStatus = 127;
        result.err = inv.argv[0] + ": not found on PATH\n";
        return result;
    }
    std::vector<char *> argv;
    for (const auto &arg : inv.argv) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    if (inv.env) {
        for (const auto &var : *inv.env) {
            envp.push_back(const_cast<char *>(var.c_str()));
        }
        envp.push_back(nullptr);
    }
    char *const *const environment = inv.env ? envp.data() : environ;

    std::optional<TempFile> file;
    const Wiring streams[] = {inputWiring(inv.input), outputWiring(inv.output, file),
                              pipeWiring(false)};
    const Wiring &out = streams[STDOUT_FILENO];
    const Wiring &err = streams[STDERR_FILENO];
    sigset_t none;
    mustSucceed(sigemptyset(&none) == 0, "sigemptyset");
    const auto action = inv.ignoreWriteSignals ? SIG_IGN : SIG_DFL;

    pid_t pid;
    {
        const LoweredFileLimit limit(inv.output == Output::SmallFileLimit);
        pid = fork();
        if (pid == 0) {
            for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
                if (streams[fd].child >= 0) {
                    childMustSucceed(dup2(streams[fd].child, fd) >= 0, "dup2");
                } else {
                    childMustSucceed(close(fd) == 0 || errno == EBADF, "close");
                }
            }
            childMustSucceed(sigprocmask(SIG_SETMASK, &none, nullptr) == 0, "sigprocmask");
            childMustSucceed(signal(SIGPIPE, action) != SIG_ERR, "signal");
            childMustSucceed(signal(SIGXFSZ, action) != SIG_ERR, "signal");
            execve(program->c_str(), argv.data(), environment);
            childMustSucceed(false, "execve");
        }
    }
    mustSucceed(pid >= 0, "fork");
    for (const Wiring &stream : streams) {
        closeIfOpen(stream.child);
    }

    std::vector<std::pair<int, std::string *>> open{{err.kept, &result.err}};
    if (out.kept >= 0) {
        open.emplace_back(out.kept, &result.out);
    }
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!open.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            mustSucceed(kill(pid, SIGKILL) == 0, "kill");
            break;
        }
        std::vector<pollfd> fds;
        for (const auto &stream : open) {
            fds.push_back({stream.first, POLLIN, 0});
        }
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        mustSucceed(ready >= 0 || errno == EINTR, "poll");
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (ready <= 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            mustSucceed(n >= 0 || errno == EINTR, "read");
            if (n > 0) {
                open[i].second->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                mustSucceed(close(fds[i].fd) == 0, "close");
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const auto &stream : open) {
        closeIfOpen(stream.first);
    }

    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    mustSucceed(waited == pid, "waitpid");
    closeIfOpen(streams[STDIN_FILENO].kept);
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Why a case cannot run on this system, if it cannot.
std::optional<std::string> unavailable(Output output)
{
    if (output == Output::DevFull && access(kDevFull, W_OK) != 0) {
        return std::string(kDevFull) + " is not available here: " + strerror(errno);
    }
    return std::nullopt;
}

std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << path;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The whole report as it must come out; the scheme's closed form, which does no time stepping,
// prints the same bytes (the test script.tables.closed_form).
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

// Where a report differs from the stored one: the first line that differs, both ways, rather than
// both whole reports; empty where they are the same.
std::string firstDifference(const std::string &printed)
{
    if (printed == reference()) {
        return "";
    }
    const auto got = lines(printed);
    const auto want = lines(reference());
    std::size_t n = 0;
    while (n < got.size() && n < want.size() && got[n] == want[n]) {
        n++;
    }
    std::ostringstream text;
    text << "the report differs first at line " << n + 1
         << ":\n  printed: " << (n < got.size() ? "\"" + got[n] + "\"" : "(no such line)")
         << "\n  stored:  " << (n < want.size() ? "\"" + want[n] + "\"" : "(no such line)");
    if (n == got.size() && n == want.size()) {
        text << "\n  (the lines are the same; the last line break differs)";
    }
    return text.str();
}

void expectCleanReport(const Outcome &result)
{
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");
    const std::string difference = firstDifference(result.out);
    if (!difference.empty()) {
        ADD_FAILURE() << difference;
    }
}

const std::string kWriteError = "heat: the report could not be written to standard output\n";

// One line a step, each holding the interior nodes and not the ends, every value followed by one
// space: the shape follows the program's own node and step counts.
TEST(Report, IsOneLineAStepOfTheInteriorValuesEachFollowedByOneSpace)
{
    const Outcome result = run({});
    expectCleanReport(result);

    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    const auto report = lines(result.out);
    ASSERT_EQ(report.size(), std::size_t{HEAT_STEPS});
    for (std::size_t n = 0; n < report.size(); n++) {
        std::istringstream values(report[n]);
        int count = 0;
        for (std::string value; std::getline(values, value, ' ');) {
            EXPECT_FALSE(value.empty()) << "line " << n + 1 << ": two spaces in a row";
            count++;
        }
        EXPECT_EQ(count, HEAT_NODES - 2) << "line " << n + 1;
        EXPECT_EQ(report[n].back(), ' ') << "line " << n + 1;
    }
}

template <class Case> std::string caseName(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

struct ArgumentList {
    std::string name;
    std::vector<std::string> args;
};

class Arguments : public testing::TestWithParam<ArgumentList> {};

TEST_P(Arguments, ChangeNothing)
{
    Invocation inv;
    inv.argv.insert(inv.argv.end(), GetParam().args.begin(), GetParam().args.end());
    expectCleanReport(run(inv));
}

INSTANTIATE_TEST_SUITE_P(
    Heat, Arguments,
    testing::Values(ArgumentList{"Help", {"--help"}}, ArgumentList{"Version", {"--version"}},
                    ArgumentList{"StepCount", {"-n", "5"}}, ArgumentList{"BareNumber", {"5"}},
                    ArgumentList{"EmptyArgument", {""}},
                    ArgumentList{"FileDashAndNumbers", {"/dev/null", "-", "20", "400"}}),
    caseName<ArgumentList>);

struct StandardInput {
    std::string name;
    Stdin input;
};

class Input : public testing::TestWithParam<StandardInput> {};

// Whatever standard input is, the report is the same: a closed one, an empty one, or one that
// stays open and silent, where a read would block until the deadline.
TEST_P(Input, IsNeverRead)
{
    Invocation inv;
    inv.input = GetParam().input;
    expectCleanReport(run(inv));
}

INSTANTIATE_TEST_SUITE_P(Heat, Input,
                         testing::Values(StandardInput{"Closed", Stdin::Closed},
                                         StandardInput{"DevNull", Stdin::DevNull},
                                         StandardInput{"SilentPipe", Stdin::SilentPipe}),
                         caseName<StandardInput>);

// The first installed locale that writes numbers with a decimal comma, if there is one: a program
// that followed the locale named in its environment would write 198,4 there.
std::optional<std::string> commaLocale()
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                             "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
        const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
        if (locale == static_cast<locale_t>(0)) {
            continue;
        }
        const bool comma = std::string(nl_langinfo_l(RADIXCHAR, locale)) == ",";
        freelocale(locale);
        if (comma) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

struct EnvironmentCase {
    std::string name;
    std::vector<std::string> env; // "LOCALE" in a value stands for a comma-decimal locale
};

class Environment : public testing::TestWithParam<EnvironmentCase> {};

// The program reads no environment: none at all, a comma-decimal locale named in every locale
// variable, and variables that a program might take its parameters from give the same report.
TEST_P(Environment, ChangesNothing)
{
    Invocation inv;
    inv.env.emplace();
    for (std::string var : GetParam().env) {
        const auto at = var.find("LOCALE");
        if (at != std::string::npos) {
            const auto locale = commaLocale();
            if (!locale) {
                GTEST_SKIP() << "no locale with a decimal comma is installed here";
            }
            var.replace(at, 6, *locale);
        }
        inv.env->push_back(var);
    }
    expectCleanReport(run(inv));
}

INSTANTIATE_TEST_SUITE_P(
    Heat, Environment,
    testing::Values(EnvironmentCase{"Empty", {}},
                    EnvironmentCase{"CommaDecimalLocale",
                                    {"LANG=LOCALE", "LC_ALL=LOCALE", "LC_NUMERIC=LOCALE"}},
                    EnvironmentCase{"Parameters",
                                    {"N=5", "STEPS=5", "TIME=600", "HEAT_STEPS=5", "LANG=C",
                                     "POSIXLY_CORRECT=1", "PATH=/nonexistent"}}),
    caseName<EnvironmentCase>);

struct WriteFailure {
    std::string name;
    Output output;
};

class UnwritableReport : public testing::TestWithParam<WriteFailure> {};

TEST_P(UnwritableReport, FailsWithOneLineOnStandardError)
{
    if (const auto why = unavailable(GetParam().output)) {
        GTEST_SKIP() << *why;
    }
    Invocation inv;
    inv.output = GetParam().output;
    inv.ignoreWriteSignals = true;
    const Outcome result = run(inv);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, kWriteError);
}

INSTANTIATE_TEST_SUITE_P(Output, UnwritableReport,
                         testing::Values(WriteFailure{"DevFull", Output::DevFull},
                                         WriteFailure{"Closed", Output::Closed},
                                         WriteFailure{"ReaderGone", Output::ReaderGone},
                                         WriteFailure{"SmallFileLimit", Output::SmallFileLimit}),
                         caseName<WriteFailure>);

// Blocks the write signals in the test process while it lives, as some test runners do.
class BlockedWriteSignals {
  public:
    BlockedWriteSignals()
    {
        sigset_t signals;
        mustSucceed(sigemptyset(&signals) == 0 && sigaddset(&signals, SIGPIPE) == 0 &&
                        sigaddset(&signals, SIGXFSZ) == 0,
                    "sigset");
        mustSucceed(sigprocmask(SIG_BLOCK, &signals, &saved_) == 0, "sigprocmask");
    }
    ~BlockedWriteSignals()
    {
        sigprocmask(SIG_SETMASK, &saved_, nullptr);
    }
    BlockedWriteSignals(const BlockedWriteSignals &) = delete;
    BlockedWriteSignals &operator=(const BlockedWriteSignals &) = delete;

  private:
    sigset_t saved_;
};

struct WriteSignal {
    std::string name;
    Output output;
    int signal;
};

class SignalledReport : public testing::TestWithParam<WriteSignal> {};

// Like any Unix tool, the program leaves these signals to their default action; even a runner
// that starts the tests with them blocked must not change what the program gets.
TEST_P(SignalledReport, EndsTheProgramThroughTheSignal)
{
    const BlockedWriteSignals blocked;
    Invocation inv;
    inv.output = GetParam().output;
    const Outcome result = run(inv);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_EQ(result.signal, GetParam().signal)
        << strsignal(GetParam().signal) << " expected, got "
        << (result.signal == 0 ? "no signal" : strsignal(result.signal));
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Output, SignalledReport,
                         testing::Values(WriteSignal{"ReaderGone", Output::ReaderGone, SIGPIPE},
                                         WriteSignal{"SmallFileLimit", Output::SmallFileLimit,
                                                     SIGXFSZ}),
                         caseName<WriteSignal>);

// Why the write calls cannot be traced here, if they cannot: no strace, ptrace not permitted (a
// container without it), or the tests are being traced already.
std::optional<std::string> untraceable()
{
    Invocation probe;
    probe.argv = {"strace", "-qq", "-o", "/dev/null", "true"};
    const Outcome result = run(probe);
    if (result.exitStatus != 0) {
        return "strace cannot run or trace here: " + result.err.substr(0, result.err.find('\n'));
    }
    return std::nullopt;
}

struct Traced {
    Outcome outcome;
    std::vector<std::string> writes; // each write(2) to the file descriptor, as strace shows it
};

Traced traceWrites(Invocation inv, int fd)
{
    const TempFile log;
    inv.argv.insert(inv.argv.begin(),
                    {"strace", "-qq", "-s", "1000", "-e", "trace=write", "-o", log.path()});
    Traced traced{run(inv), {}};
    const std::string prefix = "write(" + std::to_string(fd) + ", ";
    for (const auto &call : lines(readFile(log.path()))) {
        if (call.rfind(prefix, 0) == 0) {
            traced.writes.push_back(call);
        }
    }
    return traced;
}

// Each line reaches standard output the moment it is complete, in one write of its own.
TEST(Traced, OneWritePerReportLine)
{
    if (const auto why = untraceable()) {
        GTEST_SKIP() << *why;
    }
    const Traced traced = traceWrites({}, STDOUT_FILENO);
    expectCleanReport(traced.outcome);

    std::size_t bytes = 0;
    for (const auto &call : traced.writes) {
        const auto result = call.rfind("= ");
        ASSERT_NE(result, std::string::npos) << call;
        bytes += std::stoul(call.substr(result + 2));
        EXPECT_NE(call.find("\\n\", "), std::string::npos) << "not a whole line: " << call;
    }
    EXPECT_EQ(traced.writes.size(), std::size_t{HEAT_STEPS});
    EXPECT_EQ(bytes, reference().size());
}

// The error line goes out in one write, so another writer on a shared standard error cannot split
// it.
TEST(Traced, OneWriteForTheErrorLine)
{
    for (const auto &why : {unavailable(Output::DevFull), untraceable()}) {
        if (why) {
            GTEST_SKIP() << *why;
        }
    }
    Invocation inv;
    inv.output = Output::DevFull;
    const Traced traced = traceWrites(inv, STDERR_FILENO);
    EXPECT_EQ(traced.outcome.exitStatus, 1);
    EXPECT_EQ(traced.outcome.err, kWriteError);
    ASSERT_EQ(traced.writes.size(), 1u);
    EXPECT_NE(traced.writes[0].find("output\\n\", "), std::string::npos) << traced.writes[0];
}

} // namespace
