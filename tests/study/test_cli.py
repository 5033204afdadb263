"""The command line: help on standard output, and a wrong word named in one line with status 2."""

import os
import resource
import signal
import subprocess

import pytest
from conftest import LIMIT, STUDY, run

from study import pictures, rod, tables


@pytest.mark.parametrize(
    "arguments, shown",
    [
        (
            ["--help"],
            ["figures", "table", "closed-form", "report", "picture", "refresh", "set"]
            + list(tables.TABLES)
            + list(pictures.PICTURES)
            + list(rod.TYPES),
        ),
        (["-h"], ["figures", "table", "closed-form", "report", "picture", "refresh", "set"]),
        (["table", "--help"], list(tables.TABLES)),
        (["picture", "-h"], list(pictures.PICTURES)),
        (["set", "--help"], list(rod.TYPES)),
        (["refresh", "--help"], ["--check"]),
    ],
)
def test_help(arguments, shown):
    done = run([STUDY] + arguments)
    assert (done.returncode, done.stderr) == (0, b"")
    for word in shown:
        assert word in done.stdout.decode(), word


@pytest.mark.parametrize(
    "arguments, word",
    [
        ([], "VERB"),
        (["draw"], "'draw'"),
        (["table", "speed"], "'speed'"),
        (["picture", "colour", "c.png"], "'colour'"),
        (["figures", "--fast"], "--fast"),
        (["refresh", "--chek"], "--chek"),
        (["set", "N"], "VALUE"),
        (["picture", "stability", "s.jpg"], '"s.jpg"'),
        (["picture", "stability", ""], '""'),
        (["picture", "stability", "pictures/.png"], '"pictures/.png"'),
    ],
)
def test_a_wrong_word(work, arguments, word):
    """Before anything is read or drawn: nothing appears in the folder."""
    done = run([STUDY] + arguments, cwd=work)
    assert os.listdir(work) == []
    assert (done.returncode, done.stdout) == (2, b"")
    assert (
        done.stderr.startswith(b"study: ")
        and done.stderr.count(b"\n") == 1
        and word.encode() in done.stderr
    )


@pytest.mark.parametrize("where", ["a full disk", "a file-size limit"])
@pytest.mark.parametrize("verb", [["table", "limit"], ["--help"]])
def test_output_that_cannot_be_written(work, where, verb):
    """One line naming the failure and status 1, not output cut short that passes for whole."""
    path = "/dev/full" if where == "a full disk" else os.path.join(work, "out.txt")
    limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))  # noqa: E731
    with open(path, "wb") as out:
        done = subprocess.run(
            [STUDY] + verb,
            stdout=out,
            stderr=subprocess.PIPE,
            timeout=LIMIT,
            preexec_fn=None if where == "a full disk" else limit,
        )
    why = b"No space left on device" if where == "a full disk" else b"File too large"
    assert (done.returncode, done.stderr) == (
        1,
        b"study: standard output could not be written: %s\n" % why,
    )


def test_closed_standard_streams():
    """Standard output closed: one line, for every verb that writes to it. Standard error
    closed too, or alone: the status tells, and nothing goes to standard output instead."""

    def closing(*numbers):
        return lambda: [os.close(number) for number in numbers]

    cases = [
        (verb, closing(1))
        for verb in (["figures"], ["figures"], ["table", "limit"], ["closed-form"])
    ]
    cases += [(["set", "N", "2"], closing(2)), (["figures"], closing(1, 2))]
    started = [
        subprocess.Popen(
            [STUDY] + verb,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            preexec_fn=close,
        )
        for verb, close in cases
    ]
    said = [process.communicate(timeout=LIMIT) + (process.returncode,) for process in started]
    for out, error, status in said[:4]:
        assert (out, error, status) == (
            b"",
            b"study: standard output could not be written: Bad file descriptor\n",
            1,
        )
    assert said[4:] == [(b"", b"", 1)] * 2


def test_a_reader_that_leaves_early():
    """As head does: the command ends quietly, with 128 + SIGPIPE."""
    reader, writer = os.pipe()
    os.close(reader)
    with os.fdopen(writer, "wb") as gone:
        done = subprocess.run(
            [STUDY, "closed-form"], stdout=gone, stderr=subprocess.PIPE, timeout=LIMIT
        )
    assert (done.returncode, done.stderr) == (128 + signal.SIGPIPE, b"")
