"""The command line: help on standard output, a wrong word named in one line with status 2, and
output that cannot be written told in one line with status 1."""

import os
import resource
import signal
import subprocess

import pytest
from conftest import LIMIT, STUDY

from study import cli, pictures, rod, tables

VERBS = ["figures", "table", "closed-form", "report", "picture", "refresh", "set"]


@pytest.mark.parametrize(
    "arguments, shown",
    [
        (["--help"], VERBS + list(tables.TABLES) + list(pictures.PICTURES) + list(rod.TYPES)),
        (["table", "--help"], list(tables.TABLES)),
        (["picture", "-h"], list(pictures.PICTURES)),
        (["set", "--help"], list(rod.TYPES)),
        (["refresh", "--help"], ["--check"]),
    ],
)
def test_help(arguments, shown):
    printed = []
    assert cli.run(arguments, None, printed.append) == (0, None)
    for word in shown:
        assert word in "".join(printed), word


@pytest.mark.parametrize(
    "arguments, word",
    [
        ([], "VERB"),
        (["draw"], "'draw'"),
        (["picture", "colour", "c.png"], "'colour'"),
        (["refresh", "--chek"], "--chek"),
        (["picture", "stability", "s.jpg"], '"s.jpg"'),
        (["picture", "stability", "pictures/.png"], '"pictures/.png"'),
    ],
)
def test_a_wrong_word(work, monkeypatch, arguments, word):
    """Before anything is read or drawn: nothing is printed, nothing appears in the folder."""
    monkeypatch.chdir(work)
    printed = []
    status, line = cli.run(arguments, None, printed.append)
    assert (status, printed, os.listdir(work)) == (2, [], [])
    assert line.startswith("study: ") and "\n" not in line and word in line


def test_the_standard_streams(work, monkeypatch):
    """As a process, all at once: help on standard output and a wrong word on standard error, as
    they are in-process; output that cannot be written, to a full disk, under a file-size limit,
    after a short write, or to a closed standard output, one line naming the failure and status
    1, not output cut short that passes for whole; standard error closed too, or alone: the status
    tells, and nothing goes to standard output instead; a reader that leaves early, as head does:
    quietly, 128 + SIGPIPE."""
    # The help's width, here and in the command, whatever the terminal.
    monkeypatch.setenv("COLUMNS", "100")
    shown, wrong = [], cli.run(["draw"], None, None)[1]
    cli.run(["--help"], None, shown.append)

    def full():
        os.dup2(os.open("/dev/full", os.O_WRONLY), 1)

    def limited():
        os.dup2(os.open(os.path.join(work, "out.txt"), os.O_WRONLY | os.O_CREAT), 1)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

    def gone():
        reader, writer = os.pipe()
        os.close(reader)
        os.dup2(writer, 1)

    unwritten = b"study: standard output could not be written: %s\n"
    cases = [
        (["--help"], None, "".join(shown).encode(), b"", 0),
        (["draw"], None, b"", wrong.encode() + b"\n", 2),
        (["table", "limit"], full, b"", unwritten % b"No space left on device", 1),
        (["--help"], full, b"", unwritten % b"No space left on device", 1),
        (["table", "limit"], limited, b"", unwritten % b"File too large", 1),
        (["figures"], lambda: os.close(1), b"", unwritten % b"Bad file descriptor", 1),
        (["set", "N", "2"], lambda: os.close(2), b"", b"", 1),
        (["figures"], lambda: os.closerange(1, 3), b"", b"", 1),
        (["closed-form"], gone, b"", b"", 128 + signal.SIGPIPE),
    ]
    streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    started = []
    for arguments, before, *_ in cases:
        started.append(subprocess.Popen([STUDY] + arguments, preexec_fn=before, **streams))
    done = [process.communicate(timeout=LIMIT) + (process.returncode,) for process in started]
    assert done == [tuple(said) for _, _, *said in cases]
