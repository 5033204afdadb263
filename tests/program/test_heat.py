"""The program run as a process, the way its users run it: its standard output, standard error
and exit status, whatever its arguments, input and environment, and when its output fails."""

import contextlib
import os
import resource
import shutil
import signal
import subprocess
import sys

import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

from study import report, rod, scheme  # noqa: E402

HEAT = os.environ.get("HEAT", os.path.join(SOURCE, "build", "heat"))
# Far more than a sound run takes, even under a sanitizer or on a loaded machine.
LIMIT = 60
ROD = rod.read(SOURCE)
# The report as the study's own time stepping prints it, the same arithmetic in numpy.
EXPECTED = report.format_report(scheme.stepped(ROD)).encode()
FAILED = b"heat: the report could not be written to standard output\n"
WRITE_SIGNALS = {signal.SIGPIPE, signal.SIGXFSZ}


def heat(*arguments, before=None, **options):
    """The program's outcome; BEFORE runs in the child just before the program starts."""

    def prepare():
        # A runner that blocks these signals must not change what the program gets.
        signal.pthread_sigmask(signal.SIG_UNBLOCK, WRITE_SIGNALS)
        if before:
            before()

    options.setdefault("stdout", subprocess.PIPE)
    return subprocess.run(
        [HEAT, *arguments], stderr=subprocess.PIPE, timeout=LIMIT, preexec_fn=prepare, **options
    )


def assert_clean(outcome):
    assert (outcome.returncode, outcome.stderr) == (0, b"")
    assert outcome.stdout == EXPECTED


def test_the_report():
    outcome = heat()
    assert_clean(outcome)
    lines = outcome.stdout.decode().split("\n")
    assert lines.pop() == "" and len(lines) == ROD.steps
    for line in lines:
        assert line.endswith(" ") and len(line[:-1].split(" ")) == ROD.interior


def test_the_first_line_worked_out_by_hand():
    """Node 1 loses r (Tstart - Tmin) in the first step, node N - 2 gains r (Tmax - Tstart), and
    the nodes between, two or more from either end, keep the start."""
    r, start = ROD.mnoj, ROD.Tstart
    if ROD.interior == 1:
        values = [start + r * (ROD.Tmin - 2 * start + ROD.Tmax)]
    else:
        values = (
            [start + r * (ROD.Tmin - start)]
            + [start] * (ROD.interior - 2)
            + [start + r * (ROD.Tmax - start)]
        )
    assert heat().stdout.split(b"\n")[0].decode() == "".join("%g " % v for v in values)


@pytest.mark.parametrize(
    "arguments",
    [["--help"], ["--version"], ["-n", "5"], ["5"], [""], ["/dev/null", "-", "20", "400"]],
    ids=repr,
)
def test_arguments_change_nothing(arguments):
    assert_clean(heat(*arguments))


@pytest.mark.parametrize("given", ["closed", "empty", "silent"])
def test_standard_input_is_never_read(given):
    if given == "silent":
        # Open and never written: a read would wait until the time limit.
        read, write = os.pipe()
        try:
            assert_clean(heat(stdin=read))
        finally:
            os.close(read)
            os.close(write)
    else:
        assert_clean(
            heat(
                stdin=subprocess.DEVNULL,
                before=(lambda: os.close(0)) if given == "closed" else None,
            )
        )


def comma_locale():
    """An installed locale that writes a decimal comma, or None."""
    installed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return next(
        (
            name
            for name in installed
            if name.lower().replace("-", "")
            in ("de_de.utf8", "fr_fr.utf8", "nl_nl.utf8", "ru_ru.utf8")
        ),
        None,
    )


@pytest.mark.parametrize(
    "environment",
    [
        {},
        {"LANG": "COMMA", "LC_ALL": "COMMA", "LC_NUMERIC": "COMMA"},
        {
            "N": "5",
            "STEPS": "5",
            "TIME": "600",
            "LANG": "C",
            "POSIXLY_CORRECT": "1",
            "PATH": "/nonexistent",
        },
    ],
    ids=["none", "a decimal comma", "parameters"],
)
def test_the_environment_changes_nothing(environment):
    if "COMMA" in environment.values():
        locale = comma_locale()
        if locale is None:
            pytest.skip("no locale with a decimal comma is installed")
        environment = dict.fromkeys(environment, locale)
    assert_clean(heat(env=environment))


@pytest.fixture
def output(tmp_path):
    """Standard output made to fail each way: the options for `heat`, and the signal that the
    failed write raises."""
    with contextlib.ExitStack() as opened:

        def made(kind):
            if kind == "a full disk":
                return {"stdout": opened.enter_context(open("/dev/full", "wb"))}, None
            if kind == "a closed output":
                return {"stdout": subprocess.DEVNULL, "before": lambda: os.close(1)}, None
            if kind == "a reader gone":
                read, write = os.pipe()
                os.close(read)
                opened.callback(os.close, write)
                return {"stdout": write}, signal.SIGPIPE
            limit = len(EXPECTED) // 2
            return {
                "stdout": opened.enter_context(open(tmp_path / "report", "wb")),
                "before": lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)),
            }, signal.SIGXFSZ

        yield made


FAILURES = ["a full disk", "a closed output", "a reader gone", "a file-size limit"]


@pytest.mark.parametrize("kind", FAILURES)
def test_a_failed_write_gives_one_line_and_status_1(output, kind):
    """With the write signals ignored, as a caller may: every failure is a failed write."""
    options, _ = output(kind)
    before = options.pop("before", None)

    def ignoring():
        for number in WRITE_SIGNALS:
            signal.signal(number, signal.SIG_IGN)
        if before:
            before()

    outcome = heat(before=ignoring, **options)
    assert (outcome.returncode, outcome.stderr) == (1, FAILED)


@pytest.mark.parametrize("kind", FAILURES[2:])
def test_the_write_signals_end_the_program(output, kind):
    options, number = output(kind)
    outcome = heat(**options)
    assert (outcome.returncode, outcome.stderr) == (-number, b"")


def traced(tmp_path, stdout=subprocess.PIPE):
    """The outcome under strace, and each write call it made, as strace shows them."""
    if (
        shutil.which("strace") is None
        or subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"]).returncode
    ):
        pytest.skip("strace is not installed or may not trace here")
    log = tmp_path / "writes"
    # LeakSanitizer, in a build that has it, cannot run under a tracer.
    leaks = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    outcome = subprocess.run(
        ["strace", "-qq", "-s", "1000", "-e", "trace=write", "-o", log, HEAT],
        stdout=stdout,
        stderr=subprocess.PIPE,
        timeout=LIMIT,
        env=leaks,
    )
    return outcome, log.read_text().splitlines()


# The standard stream's buffer, which writes a longer line in pieces of this size.
BUFFER = 4096


def test_each_line_is_written_in_one_write(tmp_path):
    """Written and flushed the moment its step is done: in one write while it fits the stream's
    buffer, and else in whole buffers and the rest, ending with the line."""
    outcome, calls = traced(tmp_path)
    assert_clean(outcome)
    written = [int(call.rsplit("= ", 1)[1]) for call in calls if call.startswith("write(1, ")]
    expected = []
    for line in EXPECTED.splitlines(keepends=True):
        expected += [BUFFER] * ((len(line) - 1) // BUFFER) + [(len(line) - 1) % BUFFER + 1]
    assert written == expected


def test_the_error_line_is_written_in_one_write(tmp_path):
    with open("/dev/full", "wb") as full:
        outcome, calls = traced(tmp_path, stdout=full)
    assert (outcome.returncode, outcome.stderr) == (1, FAILED)
    assert len([call for call in calls if call.startswith("write(2, ")]) == 1
