"""The program run as a process, the way its users run it: its standard output, standard error
and exit status, whatever its arguments, input and environment, and when its output fails. The
first line worked out by hand is test_convergence's, on the study's stepping, which this holds
the program to byte for byte."""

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
# The report as the study's own time stepping prints it, the same arithmetic in numpy.
EXPECTED = report.format_report(scheme.stepped(rod.read(SOURCE))).encode()
FAILED = b"heat: the report could not be written to standard output\n"
WRITE_SIGNALS = {signal.SIGPIPE, signal.SIGXFSZ}


def run(command, before=None, ignore=False, stdout=subprocess.PIPE, **options):
    """COMMAND's status, standard error and output; BEFORE runs in the child just before the
    command starts, and IGNORE ignores the write signals there, as a caller may."""

    def prepare():
        # A runner that blocks these signals must not change what the program gets.
        signal.pthread_sigmask(signal.SIG_UNBLOCK, WRITE_SIGNALS)
        for number in WRITE_SIGNALS if ignore else ():
            signal.signal(number, signal.SIG_IGN)
        if before:
            before()

    done = subprocess.run(
        command, stdout=stdout, stderr=subprocess.PIPE, timeout=LIMIT, preexec_fn=prepare, **options
    )
    return done.returncode, done.stderr, done.stdout


def silent():
    """Standard input a pipe that is open and never written: a read would wait until the time
    limit."""
    read, write = os.pipe()
    os.set_inheritable(write, True)
    os.dup2(read, 0)


INSTALLED = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
COMMAS = ("de_de.utf8", "fr_fr.utf8", "nl_nl.utf8", "ru_ru.utf8")
# An installed locale that writes a decimal comma, or None.
COMMA = next((name for name in INSTALLED if name.lower().replace("-", "") in COMMAS), None)
PARAMETERS = {"N": "5", "STEPS": "5", "TIME": "600", "POSIXLY_CORRECT": "1", "PATH": "/nonexistent"}
# Each way a user may start the program: its arguments, and the options of its process.
STARTS = {
    "no arguments": ([], {}),
    "--help": (["--help"], {}),
    "--version": (["--version"], {}),
    "words and numbers": (["-n", "5", "", "/dev/null", "-", "20", "400"], {}),
    "standard input closed": ([], {"stdin": subprocess.DEVNULL, "before": lambda: os.close(0)}),
    "standard input empty": ([], {"stdin": subprocess.DEVNULL}),
    "standard input silent": ([], {"before": silent}),
    "no environment": ([], {"env": {}}),
    "parameters in the environment": ([], {"env": dict(PARAMETERS, LANG="C")}),
    "a decimal comma": ([], {"env": dict.fromkeys(("LANG", "LC_ALL", "LC_NUMERIC"), COMMA)}),
}


@pytest.mark.parametrize("name", STARTS)
def test_the_report_whatever_the_start(name):
    arguments, options = STARTS[name]
    if COMMA is None and name == "a decimal comma":
        pytest.skip("no locale with a decimal comma is installed")
    assert run([HEAT, *arguments], **options) == (0, b"", EXPECTED)


# Each way standard output can fail, and the signal that the failed write raises.
FAILURES = dict.fromkeys(["a full disk", "a closed output"])
FAILURES.update({"a reader gone": signal.SIGPIPE, "a file-size limit": signal.SIGXFSZ})


def failing(kind, folder):
    """Run in the child before the program starts: its standard output made to fail as KIND, in
    FOLDER for a file."""
    if kind == "a full disk":
        os.dup2(os.open("/dev/full", os.O_WRONLY), 1)
    elif kind == "a closed output":
        os.close(1)
    elif kind == "a reader gone":
        read, write = os.pipe()
        os.close(read)
        os.dup2(write, 1)
    else:
        os.dup2(os.open(folder / "report", os.O_WRONLY | os.O_CREAT), 1)
        resource.setrlimit(resource.RLIMIT_FSIZE, (len(EXPECTED) // 2,) * 2)


@pytest.mark.parametrize("ignore", [True, False], ids=["signals ignored", "signals default"])
@pytest.mark.parametrize("kind", FAILURES)
def test_a_failed_write(tmp_path, kind, ignore):
    """With the write signals ignored every failure is a failed write, one line and status 1; with
    their defaults a failed write that raises one ends the program by it, quietly."""
    outcome = run([HEAT], lambda: failing(kind, tmp_path), ignore, stdout=subprocess.DEVNULL)
    number = FAILURES[kind]
    assert outcome[:2] == ((1, FAILED) if ignore or number is None else (-number, b""))


# The standard stream's buffer, which writes a longer line in pieces of this size.
BUFFER = 4096


def test_the_writes_under_strace(tmp_path):
    """Each line is written and flushed the moment its step is done: in one write while it fits
    the stream's buffer, and else in whole buffers and the rest, ending with the line; and the
    error line in one write."""
    if shutil.which("strace") is None or run(["strace", "-qq", "-o", "/dev/null", "true"])[0]:
        pytest.skip("strace is not installed or may not trace here")
    # LeakSanitizer, in a build that has it, cannot run under a tracer.
    leaks = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")

    def writes(stream, stdout, outcome):
        """The sizes of the program's writes to STREAM under strace, its OUTCOME checked."""
        log = tmp_path / "writes"
        command = ["strace", "-qq", "-s", "1000", "-e", "trace=write", "-o", log, HEAT]
        assert run(command, stdout=stdout, env=leaks) == outcome
        calls = log.read_text().splitlines()
        return [int(c.rsplit("= ", 1)[1]) for c in calls if c.startswith("write(%d, " % stream)]

    expected = []
    for line in EXPECTED.splitlines(keepends=True):
        expected += [BUFFER] * ((len(line) - 1) // BUFFER) + [(len(line) - 1) % BUFFER + 1]
    assert writes(1, subprocess.PIPE, (0, b"", EXPECTED)) == expected
    with open("/dev/full", "wb") as full:
        assert len(writes(2, full, (1, FAILED, None))) == 1
