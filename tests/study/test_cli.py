"""The command line: help on standard output, and a wrong word named in one line with status 2."""

import pytest
from conftest import STUDY, run

from study import pictures, rod, tables


@pytest.mark.parametrize("arguments, shown", [
    (["--help"], ["figures", "table", "closed-form", "picture", "refresh", "set"] + list(tables.TABLES)
     + list(pictures.PICTURES) + list(rod.TYPES)),
    (["-h"], ["figures", "table", "closed-form", "picture", "refresh", "set"]),
    (["table", "--help"], list(tables.TABLES)),
    (["picture", "-h"], list(pictures.PICTURES)),
    (["set", "--help"], list(rod.TYPES)),
    (["refresh", "--help"], ["--check"]),
])
def test_help(arguments, shown):
    done = run([STUDY] + arguments)
    assert (done.returncode, done.stderr) == (0, b"")
    for word in shown:
        assert word in done.stdout.decode(), word


@pytest.mark.parametrize("arguments, word", [
    ([], "VERB"), (["draw"], "'draw'"), (["table", "speed"], "'speed'"), (["picture", "colour", "c.png"], "'colour'"),
    (["figures", "--fast"], "--fast"), (["refresh", "--chek"], "--chek"), (["set", "N"], "VALUE"),
])
def test_a_wrong_word(arguments, word):
    done = run([STUDY] + arguments)
    assert (done.returncode, done.stdout) == (2, b"")
    assert done.stderr.startswith(b"study: ") and done.stderr.count(b"\n") == 1 and word.encode() in done.stderr
