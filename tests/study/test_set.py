"""The setter, as a process on a repository of the test's own: it writes main.cpp alone, and
refuses a value that makes no rod, or that its type cannot hold, changing nothing."""

import os
import re
import shlex
import subprocess
import sys

import pytest
from conftest import HEAT, LIMIT, run

from study import Refused, forms, rod


def study(repository, *arguments):
    return run(
        [sys.executable, "-B", os.path.join(repository, "tools", "study")] + list(arguments),
        cwd=repository,
    )


def main_cpp(repository):
    with open(os.path.join(repository, "main.cpp"), "rb") as program:
        return program.read()


def test_set_writes_main_cpp_alone(repository):
    before, old = main_cpp(repository), rod.read(repository)
    N, time, L, Tstart = old.N + 3, old.time + 1, int(old.L) + 1, old.Tstart + 0.5
    # The count of steps too, and K to the value it has already.
    done = study(
        repository,
        "set",
        "N",
        str(N),
        "time",
        str(time),
        "L",
        str(L),
        "Tstart",
        repr(Tstart),
        "steps",
        str(old.steps + 1),
        "K",
        repr(old.K),
    )
    assert (done.returncode, done.stdout, done.stderr) == (0, b"", b"")
    grid = rod.read(repository)
    assert (grid.N, grid.time, grid.L, grid.Tstart, grid.steps, grid.K) == (
        N,
        time,
        L,
        Tstart,
        old.steps + 1,
        old.K,
    )
    changed = [
        line
        for line in main_cpp(repository).decode().splitlines()
        if line not in before.decode().splitlines()
    ]
    assert [line.split("//")[0].strip() for line in changed] == [
        "double Tstart = %r;" % Tstart,
        "int N = %d;" % N,
        "double L = %d.0;" % L,
        "int time = %d;" % time,
        "for (int step = 0; step < %d; step++) {" % (old.steps + 1),
    ]


@pytest.mark.parametrize(
    "arguments, why",
    [
        (
            ["N", "2"],
            "N = 2: the study carries from 3 nodes, an interior between the ends, to 3,000, which it carries within 2 GB",
        ),
        (["N", "0"], "N = 0: the study carries from 3 nodes"),
        (
            ["N", "3001"],
            "N = 3001: the study carries from 3 nodes, an interior between the ends, to 3,000",
        ),
        (["steps", "0"], "steps = 0: the study carries from 1 step to "),
        (
            ["N", "1002", "steps", "1001"],
            "steps = 1001: the study carries from 1 step to 1,000, and at most "
            "1,000,000 values in the report",
        ),
        (["N", "3", "steps", "100001"], "steps = 100001: the study carries from 1 step to 100,000"),
        (
            ["L", "0"],
            "L = 0: the study carries a spacing from 1e-30 to 1e+30, so that the figures made of it fit in a double",
        ),
        (["L", "1e-300"], "L = 1e-300: the study carries a spacing from 1e-30 to 1e+30"),
        (["C", "-0.5"], "C = -0.5: the study carries a capacity from 1e-30 to 1e+30"),
        (["K", "0"], "K = 0: the study carries a conductivity from 1e-30 to 1e+30"),
        (
            ["Tstart", "1e300"],
            "Tstart = 1e+300: the study carries a start of at most 1e+100 either way, so that its "
            "squares fit in a double",
        ),
        (["time", "0"], "time = 0: the time step must be at least 1"),
        (["time", "2.5"], 'time must be a whole number, since it is an int, not "2.5"'),
        (["Tmin", "1e2"], 'Tmin must be a whole number, since it is an int, not "1e2"'),
        (["N", ""], 'N must be a whole number, since it is an int, not ""'),
        (["L", ""], 'L must be a finite number, not ""'),
        (["N", "2147483648"], "N = 2147483648 does not fit in an int"),
        (["L", "1e999"], 'L must be a finite number, not "1e999"'),
        (["L", "five"], 'L must be a finite number, not "five"'),
        (["nodes", "30"], 'there is no parameter "nodes"'),
        (["N", "30", "N", "4"], "N is given more than once"),
        # C++ reads these otherwise than as decimal numbers, and Python cannot read the last.
        (["N", "030"], "N = 030: C++ reads a whole number that begins with 0 as octal"),
        (["N", "08"], "N = 08: C++ reads a whole number that begins with 0 as octal"),
        (["L", "010"], "L = 010: C++ reads a whole number that begins with 0 as octal"),
        (
            ["time", "0x1F"],
            "time = 0x1F: C++ reads a whole number that begins with 0 as octal, hexadecimal",
        ),
        (["N", "1" * 5000], "N = %s... does not fit in an int" % ("1" * 20)),
        (["Tmin", "-" + "9" * 11], "Tmin = -99999999999 does not fit in an int"),
    ],
)
def test_refused(repository, arguments, why):
    before = main_cpp(repository)
    with pytest.raises(Refused) as refusal:
        rod.write(repository, list(zip(arguments[::2], arguments[1::2])))
    assert str(refusal.value).startswith(why) and "\n" not in str(refusal.value)
    assert main_cpp(repository) == before
    assert sorted(os.listdir(repository)) == ["README.md", "build", "docs", "main.cpp", "tools"]


@pytest.mark.parametrize(
    "arguments, status, why",
    [
        (["N", "30", "time", "2.5"], 1, "time must be a whole number"),
        (["N", "30", "time"], 2, "set takes a VALUE after each NAME"),
    ],
)
def test_refused_as_a_process(repository, arguments, status, why):
    before = main_cpp(repository)
    done = study(repository, "set", *arguments)
    assert done.returncode == status and done.stdout == b""
    assert done.stderr.decode().startswith("study: " + why) and done.stderr.count(b"\n") == 1
    assert main_cpp(repository) == before


def edited(repository, old, new):
    """main.cpp with its first OLD, a pattern, made NEW."""
    path = os.path.join(repository, "main.cpp")
    with open(path, "rb") as program:
        text = program.read()
    assert re.search(old, text)
    with open(path, "wb") as program:
        program.write(re.sub(old, new, text, count=1))


@pytest.mark.parametrize(
    "old, new, why",
    [
        (
            rb"\bint N = [0-9]+;",
            b"int N = 2;",
            "N = 2: the study carries from 3 nodes, an interior between the ends, to "
            "3,000, which it carries within 2 GB",
        ),
        (
            rb"\bint N = [0-9]+;",
            b"int N = 024;",
            "N = 024: C++ reads a whole number that begins with 0 as octal, "
            "hexadecimal or binary; write it in decimal",
        ),
        (
            rb"\bdouble L = [0-9.]+;",
            b"double L = 010;",
            "L = 010: C++ reads a whole number that begins with 0 as octal, "
            "hexadecimal or binary; write it in decimal",
        ),
        (
            rb"\bint N = [0-9]+;",
            b"int N = 20;\nint N = 30;",
            "main.cpp declares N 2 times, not once",
        ),
    ],
)
def test_a_hand_edit_that_makes_no_rod_is_refused_by_every_command(repository, old, new, why):
    edited(repository, old, new)
    with pytest.raises(Refused, match="^%s$" % re.escape(why)):
        rod.write(repository, [("time", "10")])
    done = study(repository, "figures")
    assert (done.returncode, done.stderr) == (1, b"study: %s\n" % why.encode())


def test_every_command_reads_main_cpp_first(repository):
    edited(repository, rb"\bint N = [0-9]+;", b"int N = 2;")
    for verb in (
        ["table", "limit"],
        ["closed-form"],
        ["picture", "stability", "s.png"],
        ["refresh", "--check"],
    ):
        done = study(repository, *verb)
        assert (
            done.returncode in (1, 2)
            and done.stderr.startswith(b"study: N = 2: ")
            and done.stdout == b""
        )


def test_main_cpp_read_as_the_compiler_reads_it(repository):
    """A declaration in a comment is no declaration, and a byte that is not UTF-8 in a comment is
    kept; the setter changes the declaration the compiler reads, and the comment after it keeps
    its column."""
    old = rod.read(repository)
    edited(
        repository,
        rb"\nint main\(",
        b"\n/* int N = 30;\n   // int N = 40; */ // caf\xe9\nint main(",
    )
    before = main_cpp(repository)
    assert rod.read(repository) == old
    # As many nodes as the study carries, spelt longer or shorter than the nodes before.
    nodes = min(rod.MOST_NODES, rod.MOST_VALUES // old.steps + 2)
    nodes = 3 if nodes == old.N else nodes
    assert study(repository, "set", "N", str(nodes)).returncode == 0
    after = main_cpp(repository)
    assert (
        rod.read(repository).N == nodes
        and b"/* int N = 30;\n   // int N = 40; */ // caf\xe9\n" in after
    )
    (line,) = [line for line in after.split(b"\n") if line.startswith(b"int N = ")]
    (was,) = [line for line in before.split(b"\n") if line.startswith(b"int N = ")]
    assert line.index(b"//") == was.index(b"//") and line.endswith(was[was.index(b"//") :])


def test_a_setting_that_changes_nothing_leaves_main_cpp_untouched(repository):
    path = os.path.join(repository, "main.cpp")
    os.utime(path, (0, 0))
    old = rod.read(repository)
    assert study(repository, "set", "N", str(old.N), "L", repr(old.L)).returncode == 0
    assert os.stat(path).st_mtime == 0


def test_a_program_that_prints_another_shape(repository):
    """A #define or a changed loop that the study does not read: the built program prints other
    lines than the parameters give, and every command says so and stops."""
    grid = rod.read(repository)
    program = os.path.join(repository, "build", "heat")
    os.unlink(program)
    with open(program, "w") as fake:
        fake.write("#!/bin/sh\n%s\nexec %s\n" % (shlex.quote(HEAT), shlex.quote(HEAT)))
    os.chmod(program, 0o755)
    why = (
        "build/heat prints %s of %s, where the parameters of main.cpp give %s of %s: main.cpp holds something "
        "the study does not read, such as a #define or a changed loop"
        % (
            forms.counted(2 * grid.steps, "line"),
            forms.counted(grid.interior, "value"),
            forms.counted(grid.steps, "line"),
            forms.counted(grid.interior, "value"),
        )
    )
    for verb in (
        ["figures"],
        ["table", "limit"],
        ["closed-form"],
        ["picture", "stability", "s.png"],
    ):
        done = study(repository, *verb)
        assert (done.returncode, done.stdout, done.stderr) == (
            1,
            b"",
            b"study: %s\n" % why.encode(),
        )
    assert not os.path.exists(os.path.join(repository, "s.png"))


def test_echoed_words_stay_on_one_line(repository):
    """A line break, an escape or a byte that is not UTF-8 in what is echoed is shown escaped."""
    started = [
        subprocess.Popen(
            [os.path.join(repository, "build", "study"), "set"] + words,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        for words in (["N", "3\n0"], [b"x\x1b[2J\xffy", "1"])
    ]
    (_, value), (_, name) = [process.communicate(timeout=LIMIT) for process in started]
    assert [process.returncode for process in started] == [1, 1]
    assert value == b'study: N must be a whole number, since it is an int, not "3\\x0a0"\n'
    assert (
        name.startswith(b'study: there is no parameter "x\\x1b[2J\\xffy"; ')
        and name.count(b"\n") == 1
    )
