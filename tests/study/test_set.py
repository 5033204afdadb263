"""The parameters in main.cpp: the reader, which reads them as the program runs them or refuses,
the check of the built program's report against them, and the setter, which writes main.cpp
alone, every byte it does not change kept, and refuses a value that makes no rod, that its type
cannot hold or that the study cannot carry, changing nothing."""

import dataclasses
import os
import re
import shutil
import subprocess
import sys
import time

import pytest
from conftest import BASE, CXX, LIMIT, SOURCE, scratch, warning

from study import Refused, report, rod, scheme


def at_once(repository, commands):
    """Each of COMMANDS, the arguments of `build/study` on the copy's engine, all started at once:
    each one's output, its standard error and its status."""
    engine = [sys.executable, "-B", os.path.join(repository, "tools", "study")]
    options = dict(cwd=repository, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    started = [subprocess.Popen(engine + command, **options) for command in commands]
    return [process.communicate(timeout=LIMIT) + (process.returncode,) for process in started]


def main_cpp(repository):
    with open(os.path.join(repository, "main.cpp"), "rb") as program:
        return program.read()


def edited(repository, old, new):
    """main.cpp with its first OLD made NEW."""
    text = main_cpp(repository)
    assert old in text
    with open(os.path.join(repository, "main.cpp"), "wb") as program:
        program.write(text.replace(old, new, 1))


# Each main.cpp the tests compile, and its program.
PROGRAMS = {}


def compiled(repository):
    """build/heat, a link to this build's, made the program of the copy's main.cpp, compiled at
    the start as the build compiles it."""
    program = os.path.join(repository, "build", "heat")
    os.unlink(program)
    shutil.copy(PROGRAMS[main_cpp(repository)], program)


@pytest.fixture(scope="module", autouse=True)
def programs():
    """Every form of main.cpp that the tests compile, compiled at the start, all at once."""
    folder = scratch("programs.")
    shutil.copy(os.path.join(SOURCE, "main.cpp"), folder)
    rod.write(folder, [(name, repr(getattr(BASE, name))) for name in rod.TYPES])
    texts = [main_cpp(folder).replace(old, new, 1) for old, new, _ in FORMS]
    started = []
    for k, text in enumerate(texts):
        with open(os.path.join(folder, "%d.cpp" % k), "wb") as source:
            source.write(text)
        command = [CXX, "-std=c++17", "-ffp-contract=off", "-o", os.path.join(folder, str(k))]
        started.append(subprocess.Popen(command + [source.name], stderr=subprocess.PIPE))
        PROGRAMS[text] = os.path.join(folder, str(k))
    for process in started:
        assert process.wait(timeout=LIMIT) == 0, process.stderr.read()
    yield
    shutil.rmtree(folder)


@pytest.fixture
def base(repository):
    """The repository with the tests' own rod in its main.cpp, whatever is stored."""
    rod.write(repository, [(name, repr(getattr(BASE, name))) for name in rod.TYPES])
    assert rod.read(repository) == BASE
    return repository


# Lines of main.cpp that the tests edit: two declarations of the tests' own rod, the line before
# the declarations, and main's first.
N_LINE = b"int N = 20;            // nodes, both ends included"
L_LINE = b"double L = 5.0;        // spacing between neighbouring nodes"
NAMESPACE = b"namespace rod {\n"
MAIN = b"    using namespace rod;\n"
# A #define after the declarations, which the reader does not read.
DEFINE = (b"} // namespace rod\n", b"} // namespace rod\n#define K 0.0184\n")

# Forms of main.cpp, and the first value that the program prints where it runs another rod than
# the reader reads: the tests' own rod starts 198.4 at its first node, 200 - 100 mnoj with mnoj
# 0.016; twice the conductivity doubles mnoj, and K = 0.01 makes it 0.2 / 11.5.
FORMS = [
    # Declarations in comments, and a byte that is not UTF-8 in one.
    (NAMESPACE, b"/* int N = 30;\n   // int N = 40; */ // caf\xe9\n" + NAMESPACE, None),
    # A // comment that a \ at its end continues onto the next line.
    (NAMESPACE, b"// the spare rod \\\nint N = 30;\n" + NAMESPACE, None),
    # A character literal " and a raw string that holds /*: neither opens a comment, which
    # would end in the one after N's declaration.
    (N_LINE, b'const char quote = \'"\', *opening = "/*";\n' + N_LINE + b" */", None),
    (N_LINE, b'const char *raw = R"x(" /* )x";\n' + N_LINE + b" */", None),
    # Comments between the value and its ;, which follows on the next line.
    (N_LINE, b"int N = 20 /* nodes */ // both ends\n    ;", None),
    DEFINE + ("196.8",),
    (MAIN, MAIN + b"    K = 0.01;\n", "198.261"),
    (MAIN, MAIN + b"    constexpr double K = 0.01;\n", "198.261"),
    (b"double K = 0.0092;", b"#if 0\ndouble K = 0.0092;\n#endif\nauto K = 0.0184;", "196.8"),
]


ANOTHER = (
    "build/heat prints another report than the parameters the study reads from main.cpp give: "
    "at line 1, value 1, it prints %s where they give 198.4"
)


@pytest.mark.parametrize("old, new, printed", FORMS)
def test_the_program_is_held_to_the_rod_read(base, old, new, printed):
    """The rod read is the one the program, compiled from that main.cpp, runs; a program that runs
    another is refused, naming the first value that differs."""
    edited(base, old, new)
    compiled(base)
    if printed is None:
        assert rod.read(base) == BASE
        assert report.of_program(base, BASE) == report.format_report(scheme.report(BASE)).encode()
    else:
        with pytest.raises(Refused, match="^%s$" % re.escape(ANOTHER % printed)):
            report.of_program(base, BASE)


CARRIES = "the study carries from 3 nodes, an interior between the ends, to 3,000, which it"
OCTAL = "C++ reads a whole number that begins with 0 as octal, hexadecimal or binary; write it"
FORM = "`%s` is a form the study does not read; write `%s`"
ALONE = " alone on its line"


@pytest.mark.parametrize(
    "old, new, why",
    [
        (N_LINE, b"int N{20};", FORM % ("int N{20};", "int N = 20;")),
        (N_LINE, b"constexpr int N = 20;", FORM % ("constexpr int N = 20;", "int N = 20;")),
        (N_LINE, b"int N = 3; int m;", FORM % ("int N = 3; int m;", "int N = 3;") + ALONE),
        # A declaration in main, of a double, with no value to show.
        (MAIN, MAIN + b"static double C;\n", FORM % ("static double C;", "double C = VALUE;")),
        (N_LINE, b"int N = 20;\nint N = 30;", "main.cpp declares N 2 times, not once"),
        (N_LINE, b"int N = 2;", "N = 2: %s carries within 2 GB" % CARRIES),
        (N_LINE, b"int N = 024;", "N = 024: %s in decimal" % OCTAL),
        (L_LINE, b"double L = 010;", "L = 010: %s in decimal" % OCTAL),
    ],
)
def test_a_hand_edit_the_study_cannot_read_is_refused(base, old, new, why):
    """By the reader, and by the setter, which reads main.cpp first."""
    edited(base, old, new)
    for reads in (lambda: rod.read(base), lambda: rod.write(base, [("time", "10")])):
        with pytest.raises(Refused) as refusal:
            reads()
        assert str(refusal.value) == why


def test_a_long_comment_read_in_linear_time(base):
    """Reading main.cpp takes time in proportion to its length, however long its comments."""
    text = main_cpp(base).decode("latin-1")

    def timed(lines, tries):
        """The fastest of TRIES reads of main.cpp with comments of LINES lines before main."""
        line = "   int N = 30; a line of a long comment, read and left out\n"
        comments = "/*\n%s*/\n%sint main()" % (line * lines, ("//" + line) * lines)
        program = text.replace("int main()", comments)
        times = []
        for _ in range(tries):
            start = time.perf_counter()
            assert rod.parsed(program) == BASE
            times.append(time.perf_counter() - start)
        return min(times)

    shorter, longer = timed(1000, 3), timed(10000, 2)
    assert longer < 2 and longer < 30 * shorter


@pytest.mark.parametrize(
    "printed, where",
    [
        (b"1 2 \n3 5 \n", "at line 2, value 2, it prints 5 where they give 4"),
        (b"1 2 \n", "at line 2, value 1, it prints nothing where they give 3"),
        (b"1 2 \n3 4 \n5 6 \n", "at line 3, value 1, it prints 5 where they give nothing"),
        (b"1 2 \n3 4 5e\x1b \n", "at line 2, value 3, it prints 5e\\x1b where they give nothing"),
        (b"1 2\n3 4 \n", "line 1 holds the same values, spaced or ended otherwise"),
    ],
)
def test_where_two_reports_part(printed, where):
    assert report.first_difference(printed, b"1 2 \n3 4 \n") == where


def test_no_program_to_hold_the_parameters_to(base):
    os.unlink(os.path.join(base, "build", "heat"))
    with pytest.raises(Refused, match="^build the program first: there is no build/heat$"):
        report.of_program(base, BASE)


def test_every_command_stops_with_one_line(base):
    """Each reads main.cpp and holds the program's report to it first."""
    edited(base, *DEFINE)
    compiled(base)
    verbs = [["figures"], ["table", "limit"], ["closed-form"], ["picture", "stability", "s.png"]]
    said = b"study: %s\n" % (ANOTHER % "196.8").encode()
    done = at_once(base, verbs + [["refresh", "--check"]])
    assert done == [(b"", said, 1)] * len(verbs) + [(b"", said, 2)]
    assert not os.path.exists(os.path.join(base, "s.png"))


def test_set_writes_main_cpp_alone(repository):
    """The values set, and every other byte kept; set again, to the values it has, main.cpp is
    left untouched."""
    before, old = main_cpp(repository).decode().splitlines(), rod.read(repository)
    # One node and one step fewer, within every bound the study has, whatever rod is stored; K
    # to the value it has already.
    changes = dict(N=old.N - 1 if old.N > 3 else 4, steps=old.steps - 1 if old.steps > 1 else 2)
    changes.update(time=old.time + 1, L=int(old.L) + 1, Tstart=old.Tstart + 0.5, K=old.K)
    settings = [(name, repr(value)) for name, value in changes.items()]
    rod.write(repository, settings)
    assert rod.read(repository) == dataclasses.replace(old, **changes)
    changed = [line for line in main_cpp(repository).decode().splitlines() if line not in before]
    assert [line.split("//")[0].strip() for line in changed] == [
        "double Tstart = %r;" % changes["Tstart"],
        "int N = %d;" % changes["N"],
        "double L = %d.0;" % changes["L"],
        "int time = %d;" % changes["time"],
        "for (int step = 0; step < %d; step++) {" % changes["steps"],
    ]
    assert sorted(os.listdir(repository)) == ["README.md", "build", "docs", "main.cpp", "tools"]
    os.utime(os.path.join(repository, "main.cpp"), (0, 0))
    rod.write(repository, settings)
    assert os.stat(os.path.join(repository, "main.cpp")).st_mtime == 0


@pytest.mark.parametrize(
    "old, new, setting, after",
    [
        # The comment after a value keeps its column where the spaces before it allow.
        (N_LINE, N_LINE, ("N", "3"), b"int N = 3;             // nodes, both ends included"),
        (N_LINE, N_LINE, ("N", "2500"), b"int N = 2500;          // nodes, both ends included"),
        (N_LINE, b"int N = 20; // nodes", ("N", "2500"), b"int N = 2500; // nodes"),
        (b"L = 5.0;        //", b"L = 5.0;        //", ("L", "7"), b"L = 7.0;        //"),
        (b"Tstart = 200.0; //", b"Tstart = 200.0; //", ("Tstart", "-1e5"), b"Tstart = -1e5;  //"),
        (b"step < 90;", b"step < 90;", ("steps", "100"), b"step < 100;"),
        # Every byte but the value's stays: a comment before the ;, the ; on a later line,
        # tabs, a byte that is not UTF-8.
        (N_LINE, b"int N = 20 /* nodes */;", ("N", "25"), b"int N = 25 /* nodes */;"),
        (N_LINE, b"int N = 20 //\n\t;\t// \xe9", ("N", "25"), b"int N = 25 //\n\t;\t// \xe9"),
        (N_LINE, b"int N\t=\t20;\t\t// nodes", ("N", "2500"), b"int N\t=\t2500;\t\t// nodes"),
    ],
)
def test_set_keeps_every_byte_it_does_not_change(base, old, new, setting, after):
    edited(base, old, new)
    before = main_cpp(base)
    rod.write(base, [setting])
    assert main_cpp(base) == before.replace(new, after, 1)


def test_set_keeps_the_line_ends_of_main_cpp(base):
    """A main.cpp with CRLF line ends, as some editors write it, is read, and kept so; a
    declaration with no comment after it ends in CR too."""
    crlf = main_cpp(base).replace(N_LINE, b"int N = 20;").replace(b"\n", b"\r\n")
    with open(os.path.join(base, "main.cpp"), "wb") as program:
        program.write(crlf)
    assert rod.read(base) == BASE
    rod.write(base, [("N", "25")])
    assert main_cpp(base) == crlf.replace(b"int N = 20;", b"int N = 25;", 1)


@pytest.mark.parametrize(
    "arguments, why",
    [
        # Each bound; a number beyond its bound is echoed as it is given, INT_MAX among them.
        (["N", "2"], "N = 2: the study carries from 3 nodes"),
        (["N", "3001"], "N = 3001: the study carries from 3 nodes, an interior between the ends"),
        (["N", "2147483647"], "N = 2147483647: the study carries from 3 nodes"),
        (["steps", "0"], "steps = 0: the study carries from 1 step to "),
        (["N", "1002", "steps", "1001"], "steps = 1001: the study carries from 1 step to 1,000, "),
        (["N", "3", "steps", "100001"], "steps = 100001: the study carries from 1 step to 100,000"),
        (["L", "1e-300"], "L = 1e-300: the study carries a spacing from 1e-30 to 1e30, so that"),
        (["C", "-0.5"], "C = -0.5: the study carries a capacity from 1e-30 to 1e30"),
        (["K", "0"], "K = 0: the study carries a conductivity from 1e-30 to 1e30"),
        (["Tstart", "1E300"], "Tstart = 1E300: the study carries a start of at most 1e100 either"),
        (["time", "0"], "time = 0: the time step must be at least 1"),
        # Each form a type does not take, and each way a whole number does not fit in an int.
        (["time", "2.5"], 'time must be a whole number, since it is an int, not "2.5"'),
        (["Tmin", "1e2"], 'Tmin must be a whole number, since it is an int, not "1e2"'),
        (["N", ""], 'N must be a whole number, since it is an int, not ""'),
        (["L", ""], 'L must be a finite number, not ""'),
        (["L", "1e999"], 'L must be a finite number, not "1e999"'),
        (["N", "2147483648"], "N = 2147483648 does not fit in an int"),
        (["Tmin", "-2147483649"], "Tmin = -2147483649 does not fit in an int"),
        (["N", "1" * 5000], "N = %s... does not fit in an int" % ("1" * 20)),
        (["nodes", "30"], 'there is no parameter "nodes"'),
        (["N", "30", "N", "4"], "N is given more than once"),
        # C++ reads these otherwise than as decimal numbers, and Python cannot read the first.
        (["N", "08"], "N = 08: C++ reads a whole number that begins with 0 as octal"),
        (["L", "010"], "L = 010: C++ reads a whole number that begins with 0 as octal"),
        (["time", "0x1F"], "time = 0x1F: C++ reads a whole number that begins with 0 as octal, "),
    ],
)
def test_refused(repository, arguments, why):
    before = main_cpp(repository)
    with pytest.raises(Refused) as refusal:
        rod.write(repository, list(zip(arguments[::2], arguments[1::2])))
    assert str(refusal.value).startswith(why) and "\n" not in str(refusal.value)
    assert main_cpp(repository) == before
    assert sorted(os.listdir(repository)) == ["README.md", "build", "docs", "main.cpp", "tools"]


def test_set_as_a_process(repository):
    """Negative values, which the command line does not take for options, set; a refusal or a
    wrong word said in one line, each byte that could run on or change the terminal escaped."""
    new = dataclasses.replace(rod.read(repository), Tstart=-5.0, Tmin=-100)
    known = b"; there are %s\n" % " ".join(rod.TYPES).encode()
    cases = [
        (["Tstart", "-5.", "Tmin", "-100"], 0, warning(new)),
        (["Tstart", "-inf"], 1, b'study: Tstart must be a finite number, not "-inf"\n'),
        (["N", "3\n0"], 1, b'study: N must be a whole number, since it is an int, not "3\\x0a0"\n'),
        ([b"\x1b\xff", "1"], 1, b'study: there is no parameter "\\x1b\\xff"' + known),
        (["N", "30", "time"], 2, b"study: set takes a VALUE after each NAME\n"),
        ([], 2, b"study: set takes a NAME and a VALUE\n"),
    ]
    done = at_once(repository, [["set"] + arguments for arguments, _, _ in cases])
    assert done == [(b"", said, status) for _, status, said in cases]
    assert rod.read(repository) == new


def test_two_setters_at_once_both_land(base):
    """Each of two setters, forked and let go together, sets a parameter of its own: both
    changes land, round after round."""
    for round in range(1, 4):
        gate, opening = os.pipe()
        setters = []
        for name in ("N", "time"):
            setters.append(os.fork())
            if setters[-1] == 0:
                try:
                    os.close(opening)
                    os.read(gate, 1)
                    rod.write(base, [(name, str(getattr(BASE, name) + round))])
                    os._exit(0)
                finally:
                    os._exit(1)
        os.close(opening)
        os.close(gate)
        assert [os.waitpid(pid, 0)[1] for pid in setters] == [0, 0]
        assert rod.read(base) == dataclasses.replace(BASE, N=BASE.N + round, time=BASE.time + round)
