"""The setter, as a process on a repository of the test's own: it writes main.cpp alone, and
refuses a value that makes no rod, or that its type cannot hold, changing nothing."""

import os
import re
import subprocess
import sys

import pytest
from conftest import LIMIT, run

from study import Refused, rod


def study(repository, *arguments):
    return run([sys.executable, "-B", os.path.join(repository, "tools", "study")] + list(arguments))


def main_cpp(repository):
    with open(os.path.join(repository, "main.cpp"), "rb") as program:
        return program.read()


def test_set_writes_main_cpp_alone(repository):
    before, old = main_cpp(repository), rod.read(repository)
    N, time, L, Tstart = old.N + 3, old.time + 1, int(old.L) + 1, old.Tstart + 0.5
    # The count of steps too, and K to the value it has already.
    done = study(repository, "set", "N", str(N), "time", str(time), "L", str(L), "Tstart", repr(Tstart),
                 "steps", str(old.steps + 1), "K", repr(old.K))
    assert (done.returncode, done.stdout, done.stderr) == (0, b"", b"")
    grid = rod.read(repository)
    assert (grid.N, grid.time, grid.L, grid.Tstart, grid.steps, grid.K) == (
        N, time, L, Tstart, old.steps + 1, old.K)
    changed = [line for line in main_cpp(repository).decode().splitlines()
               if line not in before.decode().splitlines()]
    assert [line.split("//")[0].strip() for line in changed] == [
        "double Tstart = %r;" % Tstart, "int N = %d;" % N, "double L = %d.0;" % L, "int time = %d;" % time,
        "for (int step = 0; step < %d; step++) {" % (old.steps + 1)]


@pytest.mark.parametrize("arguments, why", [
    (["N", "2"], "N = 2: the rod needs at least 3 nodes"),
    (["N", "0"], "N = 0: the rod needs at least 3 nodes"),
    (["steps", "0"], "steps = 0: the rod needs at least one step"),
    (["L", "0"], "L = 0.0: it must be positive"),
    (["C", "-0.5"], "C = -0.5: it must be positive"),
    (["K", "0"], "K = 0.0: it must be positive"),
    (["time", "0"], "time = 0: it must be positive"),
    (["time", "2.5"], "time must be a whole number, since it is an int, not 2.5"),
    (["Tmin", "1e2"], "Tmin must be a whole number, since it is an int, not 1e2"),
    (["N", "2147483648"], "N = 2147483648 does not fit in an int"),
    (["L", "1e999"], "L must be a finite number, not 1e999"),
    (["L", "five"], "L must be a finite number, not five"),
    (["nodes", "30"], "there is no parameter nodes"),
    (["N", "30", "N", "2"], "N = 2: the rod needs at least 3 nodes"),
    # C++ reads these otherwise than as decimal numbers, and Python cannot read the last.
    (["N", "030"], "N = 030: C++ reads a whole number that begins with 0 as octal"),
    (["N", "08"], "N = 08: C++ reads a whole number that begins with 0 as octal"),
    (["time", "0x1F"], "time = 0x1F: C++ reads a whole number that begins with 0 as octal, hexadecimal"),
    (["N", "1" * 5000], "N = %s... does not fit in an int" % ("1" * 20)),
    (["Tmin", "-" + "9" * 11], "Tmin = -99999999999 does not fit in an int"),
])
def test_refused(repository, arguments, why):
    before = main_cpp(repository)
    with pytest.raises(Refused) as refusal:
        rod.write(repository, list(zip(arguments[::2], arguments[1::2])))
    assert str(refusal.value).startswith(why) and "\n" not in str(refusal.value)
    assert main_cpp(repository) == before
    assert sorted(os.listdir(repository)) == ["README.md", "build", "docs", "main.cpp", "tools"]


@pytest.mark.parametrize("arguments, status, why", [
    (["N", "30", "time", "2.5"], 1, "time must be a whole number"),
    (["N", "30", "time"], 2, "set takes a VALUE after each NAME")])
def test_refused_as_a_process(repository, arguments, status, why):
    before = main_cpp(repository)
    done = study(repository, "set", *arguments)
    assert done.returncode == status and done.stdout == b""
    assert done.stderr.decode().startswith("study: " + why) and done.stderr.count(b"\n") == 1
    assert main_cpp(repository) == before


@pytest.mark.parametrize("spelt, why", [
    ("2", "N = 2: the rod needs at least 3 nodes, an interior between the ends"),
    ("024", "N = 024: C++ reads a whole number that begins with 0 as octal, hexadecimal or binary; "
            "write it in decimal"),
])
def test_a_hand_edit_that_makes_no_rod_is_refused_by_every_command(repository, spelt, why):
    path = os.path.join(repository, "main.cpp")
    with open(path) as program:
        text = re.sub(r"\bint N = [0-9]+;", "int N = %s;" % spelt, program.read())
    with open(path, "w") as program:
        program.write(text)
    with pytest.raises(Refused, match="^%s$" % re.escape(why)):
        rod.write(repository, [("time", "10")])
    # Every command reads main.cpp first.
    done = study(repository, "figures")
    assert (done.returncode, done.stderr) == (1, b"study: %s\n" % why.encode())


def test_echoed_words_stay_on_one_line(repository):
    """A line break, an escape or a byte that is not UTF-8 in what is echoed is shown escaped."""
    started = [subprocess.Popen([os.path.join(repository, "build", "study"), "set"] + words,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
               for words in (["N", "3\n0"], [b"x\x1b[2J\xffy", "1"])]
    (_, value), (_, name) = [process.communicate(timeout=LIMIT) for process in started]
    assert [process.returncode for process in started] == [1, 1]
    assert value == b"study: N must be a whole number, since it is an int, not 3\\x0a0\n"
    assert name.startswith(b"study: there is no parameter x\\x1b[2J\\xffy; ") and name.count(b"\n") == 1
