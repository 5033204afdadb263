"""The refresh: on a small repository of the test's own, whose figures follow from no parameter,
and on a copy of this one."""

import hashlib
import os
import resource
import signal
import subprocess
import sys

import pytest
from conftest import CXX, HEAT, LIMIT, SOURCE, STORED, STUDY, run, shaped, top_build

from study import Refused, documents, forms

README = """# A fixture

The answer is <!--answer-->42<!--/answer-->, a share of <!--share-->0.25<!--/share-->, and <!--count-->1,234<!--/count--> in all.<!--claim:positive-->

```
$ printf 'one\\ntwo\\n'
one
two
```
"""
NOTES = """# Notes

Listed: <!--list-->1, 2 and 3<!--/list-->, each at most <!--tiny-->5e-7<!--/tiny--> apart.

```
$ printf '| a | b |\\n|---:|---:|\\n| 1 | 2 |\\n'
```

<!--output-->
| a | b |
|---:|---:|
| 1 | 2 |
<!--/output-->
"""
# A stable rod, of which the refresh of the small repository says nothing before its listing.
QUIET = shaped(time=max(1, int(STORED.step_for(0.1))))
# The report's first value, and the same with a digit more: a stored report gone stale.
FIRST = run([HEAT]).stdout.split(b" ")[0].decode()
STALE = (FIRST + " ", FIRST + "1 ")
# Values in the forms the study writes them in, and a claim.
FIGURES = {"answer": (42, forms.whole), "share": (0.25, forms.plain), "count": (1234, forms.grouped),
           "list": ([1, 2, 3], forms.listed(forms.whole)), "tiny": (5e-7, forms.bound(1, "up"))}
HOLDS = {"positive": (True, "the answer is positive", "")}
GIVEN = (FIGURES, HOLDS)


@pytest.fixture
def small(work):
    os.makedirs(os.path.join(work, "docs"))
    os.makedirs(os.path.join(work, "tests"))
    os.makedirs(os.path.join(work, "build"))
    for name, text in (("README.md", README), ("docs/notes.md", NOTES)):
        with open(os.path.join(work, name), "w") as out:
            out.write(text)
    with open(os.path.join(work, "tests", "report.txt"), "wb") as out:
        out.write(run([HEAT]).stdout)
    with open(os.path.join(work, "main.cpp"), "w") as out:
        out.write("made before the program\n")
    os.utime(os.path.join(work, "main.cpp"), (0, 0))
    os.symlink(HEAT, os.path.join(work, "build", "heat"))
    return work


def refresh(top, figures=GIVEN, check=False):
    said, told = [], []
    status = documents.refresh(top, QUIET, lambda: figures, check, said.append, told.append)
    assert check and not told or all(line.startswith("refreshed ") for line in told)
    return status, said


def contents(top):
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as data:
                    found[os.path.relpath(path, top)] = hashlib.sha256(data.read()).hexdigest()
    return found


def edit(top, name, old, new):
    path = os.path.join(top, name)
    with open(path) as text:
        content = text.read()
    assert old in content
    with open(path, "w") as out:
        out.write(content.replace(old, new))


def test_up_to_date(small):
    before = contents(small)
    assert refresh(small, check=True) == (0, [])
    assert refresh(small) == (0, [])
    assert contents(small) == before


@pytest.mark.parametrize("name, old, new, place", [
    ("README.md", "42<!--/answer-->", "41<!--/answer-->", "README.md:3: answer: the text says 41, the study prints 42"),
    ("README.md", "1,234<!--/count-->", "-1,234<!--/count-->", "README.md:3: count: the text says -1,234"),
    ("README.md", "0.25<!--/share-->", "0.251<!--/share-->", "README.md:3: share: the text says 0.251"),
    ("docs/notes.md", "1, 2 and 3<!--/list-->", "1 and 3<!--/list-->", "docs/notes.md:3: list: the text says 1 and 3"),
    ("README.md", "one\ntwo\n", "one\n", 'README.md:8: printf \'one\\ntwo\\n\': shows "(nothing)", prints "two"'),
    ("README.md", "one\ntwo\n", "one\ntwo\nthree\n", 'README.md:9: printf \'one\\ntwo\\n\': shows "three"'),
    ("docs/notes.md", "| 1 | 2 |\n<!--/output-->", "| 1 | 3 |\n<!--/output-->", 'docs/notes.md:12: printf'),
])
def test_a_stale_place_is_listed_and_mended(small, name, old, new, place):
    fresh = contents(small)
    edit(small, name, old, new)
    stale = contents(small)
    status, said = refresh(small, check=True)
    assert status == 1 and len(said) == 2 and said[0].startswith(place), said
    assert said[1] == "1 place is not up to date; build/study refresh mends it"
    assert contents(small) == stale
    assert refresh(small) == (0, [])
    assert contents(small) == fresh
    assert refresh(small) == (0, [])


def test_a_stale_stored_report(small):
    edit(small, "tests/report.txt", *STALE)
    assert refresh(small, check=True)[1][0] == "tests/report.txt: not the report that build/heat prints"
    refresh(small)
    with open(os.path.join(small, "tests", "report.txt"), "rb") as stored:
        assert stored.read() == run([HEAT]).stdout


def test_a_claim_that_no_longer_holds(small):
    edit(small, "README.md", "42<!--/answer-->", "41<!--/answer-->")
    failing = (FIGURES, {"positive": (False, "the answer is positive", "it is -42")})
    for check in (True, False):
        status, said = refresh(small, failing, check)
        assert status == 1 and said[-2 if check else 0] == "README.md:3: the answer is positive no longer holds: it is -42"
    assert said == ["README.md:3: the answer is positive no longer holds: it is -42",
                    "1 sentence no longer holds: rewrite it"]
    with open(os.path.join(small, "README.md")) as readme:
        assert "<!--answer-->42<!--/answer-->" in readme.read(), "the figures are refreshed all the same"


def test_a_command_that_fails_changes_nothing(small):
    """It is named, with its line and its first line of error, and nothing is replaced."""
    edit(small, "tests/report.txt", *STALE)
    edit(small, "README.md", "$ printf 'one\\ntwo\\n'", "$ printf 'one\\ntwo\\n'; echo why >&2; exit 3")
    before = contents(small)
    for check in (True, False):
        with pytest.raises(Refused, match="^README.md:6: printf 'one\\\\ntwo\\\\n'; echo why >&2; exit 3: "
                                          "exit status 3: why$"):
            refresh(small, check=check)
    assert contents(small) == before


def test_a_refusal_shown_is_output(small):
    """A command shown failing with one line of the study's refusal: its line is refreshed while
    it still fails so, whatever its words are now."""
    edit(small, "README.md", "$ printf 'one\\ntwo\\n'\none\ntwo", "$ echo 'study: new words' >&2; exit 1\nstudy: old words")
    status, said = refresh(small, check=True)
    assert status == 1 and said[0] == 'README.md:7: echo \'study: new words\' >&2; exit 1: shows "study: old words", prints "study: new words"'
    assert refresh(small)[0] == 0 and refresh(small, check=True) == (0, [])
    edit(small, "README.md", "study: new words' >&2", "study: one' >&2; echo 'study: two' >&2")
    with pytest.raises(Refused, match="exit status 1: study: one$"):
        refresh(small)


def test_blank_lines_before_the_output_marks(small):
    """However many blank lines stand between a command and its output marks, the marks are
    its output's, and nothing is pasted into its block."""
    edit(small, "docs/notes.md", "```\n\n<!--output-->", "```\n\n\n\n<!--output-->")
    before = contents(small)
    assert refresh(small, check=True) == (0, []) and refresh(small) == (0, [])
    assert contents(small) == before


OTHER = (dict(FIGURES, answer=(None, forms.grouped), share=(float("inf"), forms.rounded),
              count=(1, forms.grouped), list=([1, 2], forms.listed(forms.whole))), HOLDS)


@pytest.mark.parametrize("form, value, text", [
    (forms.bound(2, "up"), 4.51e-6, "4.6e-6"), (forms.bound(2, "down"), 5.69e-7, "5.6e-7"),
    (forms.bound(1, "up"), 1.2e-17, "2e-17"), (forms.bound(2, "up"), 63.77, "64"), (forms.bound(2, "up"), 2.11, "2.2"),
    (forms.bound(2, "down"), 1.0, "1"), (forms.grouped, 45540, "45,540"), (forms.percent, 0.0394, "4%"),
    (forms.percent, 0.00228, "0.2%"), (forms.percent, 0.00998, "1%"),
    (forms.listed(forms.whole), [1, 7, 90], "1, 7 and 90"), (forms.order, None, "unstable")])
def test_a_figure_is_written_as_a_reader_expects(form, value, text):
    """A bound rounded in its safe direction, in exponent form only below 1, and the other
    forms, worked by hand."""
    assert form(value) == text


def test_set_and_set_back(small):
    """Figures of other forms, words and shorter lists among them, then the first ones again:
    every file is as it was, byte for byte."""
    before = contents(small)
    assert refresh(small, OTHER)[0] == 0
    with open(os.path.join(small, "README.md")) as readme:
        assert "<!--answer-->never<!--/answer-->, a share of <!--share-->infinitely many<!--/share-->" in readme.read()
    assert refresh(small, check=True)[0] == 1
    assert refresh(small)[0] == 0
    assert contents(small) == before


@pytest.fixture
def drawing(small):
    """The small repository with a picture command: its build/study stand-in writes the bytes
    that build/drawn holds to the path it is given."""
    with open(os.path.join(small, "build", "drawn"), "wb") as drawn:
        drawn.write(b"picture")
    study = os.path.join(small, "build", "study")
    with open(study, "w") as stand_in:
        stand_in.write('#!/bin/sh\ncat build/drawn >"$3"\n')
    os.chmod(study, 0o755)
    with open(os.path.join(small, "docs", "demo.png"), "wb") as stored:
        stored.write(b"picture")
    edit(small, "docs/notes.md", "# Notes\n", "# Notes\n\n```\n$ build/study picture demo build/demo.png\n```\n")
    return small


def test_a_check_compares_every_picture(drawing):
    """Whether the script that draws has changed, or the stored picture: a check draws each
    picture in a folder of its own and names the one that differs; the refresh stores it."""
    assert refresh(drawing, check=True) == (0, [])
    for name in ("build/drawn", "docs/demo.png"):
        with open(os.path.join(drawing, name), "wb") as changed:
            changed.write(name.encode())
        before = contents(drawing)
        status, said = refresh(drawing, check=True)
        assert status == 1 and said[0] == "docs/demo.png: not the picture that its command draws"
        assert contents(drawing) == before
        assert refresh(drawing)[0] == 0 and refresh(drawing, check=True) == (0, [])
        with open(os.path.join(drawing, "docs", "demo.png"), "rb") as picture:
            assert picture.read() == b"build/drawn"


@pytest.mark.parametrize("figures, old, new, why", [
    ((dict(FIGURES, extra=(1, forms.whole)), HOLDS), None, None, "the study prints extra, and no document marks it"),
    (GIVEN, "<!--answer-->42<!--/answer-->", "<!--answers-->42<!--/answers-->",
     "README.md:3: answers is marked, but the study prints no figure of that name"),
    (GIVEN, "<!--answer-->42<!--/answer-->", "<!--answer-->42", "README.md:3: <!--answer--> is not closed before <!--share-->"),
    (GIVEN, "<!--answer-->42<!--/answer-->", "42<!--/answer-->", "README.md:3: <!--/answer--> closes no figure"),
    (GIVEN, "<!--count-->1,234<!--/count-->", "<!--count-->1,234", "README.md:3: <!--count--> is not closed before <!--claim:positive-->"),
    (GIVEN, "in all.<!--claim:positive-->", "in all.<!--claim:positive--><!--answer-->", "README.md:3: <!--answer--> is never closed"),
    (GIVEN, "<!--claim:positive-->", "<!--claim:negative-->", "README.md:3: negative is marked, but the study evaluates no claim"),
    (GIVEN, "```\n$ printf 'one\\ntwo\\n'\none\ntwo\n```", "```\n$ printf 'one\\ntwo\\n'\none", "README.md:5: a code block without its end"),
    (GIVEN, "two\n```\n", "two\n```\n\n<!--output-->\n<!--/output-->\n", "README.md:11: <!--output--> follows no command"),
])
def test_a_fault_no_refresh_can_mend(small, figures, old, new, why):
    if old is not None:
        edit(small, "README.md", old, new)
    before = contents(small)
    for check in (True, False):
        with pytest.raises(Refused) as refusal:
            refresh(small, figures, check)
        assert str(refusal.value).startswith(why)
    assert contents(small) == before


def test_the_program_older_than_main_cpp(small):
    os.utime(os.path.join(small, "main.cpp"))
    with pytest.raises(Refused, match="build/heat is older than main.cpp: build it again"):
        refresh(small)


def test_the_users_shell_setup_reaches_no_document(small, monkeypatch):
    """A start-up file, inherited options, an exported function and a locale of the user's:
    every command prints what a reader who types it sees."""
    script = os.path.join(small, "build", "startup.sh")
    with open(script, "w") as startup:
        startup.write("echo from the start-up file\n")
    for name, value in (("BASH_ENV", script), ("ENV", script), ("SHELLOPTS", "xtrace"),
                        ("BASHOPTS", "xpg_echo"), ("BASH_FUNC_printf%%", "() { echo replaced; }"),
                        ("LC_ALL", "de_DE.UTF-8")):
        monkeypatch.setenv(name, value)
    assert refresh(small, check=True) == (0, [])


def study(top, *arguments):
    return run([os.path.join(top, "build", "study")] + list(arguments), cwd=top)


@top_build
def test_the_documents_are_up_to_date():
    """Every command shown prints what is shown, every figure marked is the one printed, every
    picture is what its command draws; each place that is not, and each sentence that no longer
    holds, is shown whole, a line each, as the check names it."""
    done = run([sys.executable, "-B", os.path.join(SOURCE, "tools", "study"), "refresh", "--check"], cwd=SOURCE)
    if done.returncode or done.stderr:
        pytest.fail("status %d\n%s" % (done.returncode, done.stderr.decode()), pytrace=False)


def test_another_rod_refreshed_whole(repository):
    assert study(repository, "set", "N", "7", "steps", "40", "Tstart", "300").returncode == 0
    program = os.path.join(repository, "build", "heat")
    os.unlink(program)
    built = run([CXX, "-std=c++17", "-ffp-contract=off", "-o", program, os.path.join(repository, "main.cpp")])
    assert built.returncode == 0, built.stderr
    done = study(repository, "refresh")
    assert done.returncode in (0, 1), done.stderr
    # After the notice of a time step above the limit, where there is one.
    said = [line for line in done.stderr.decode().splitlines() if "above this grid's stability limit" not in line]
    for line in said[:-1]:
        assert " no longer holds: " in line, line
    assert not said or said[-1] == "%d %s no longer %s: rewrite %s" % (
        (len(said) - 1, "sentence", "holds", "it") if len(said) == 2 else (len(said) - 1, "sentences", "hold", "them"))
    with open(os.path.join(repository, "README.md")) as readme:
        assert "a line of <!--nodes-->7<!--/nodes--> nodes" in readme.read()


@top_build
def test_the_commands_of_the_engines_readme(work):
    """Each command in tools/README.md's table runs, PATH.png a picture in the test's folder;
    the refresh and the setter are run above."""
    with open(os.path.join(SOURCE, "tools", "README.md")) as readme:
        shown = [line.split("`")[1].replace("\\|", "|") for line in readme
                 if line.startswith("| `") and ("build/study" in line)]
    started = []
    for command in shown:
        if " refresh" in command or " set " in command:
            continue
        # The path through the environment, so that no quote in it can reach the shell's syntax.
        picture = dict(os.environ, PICTURE=os.path.join(work, "%d.png" % len(started)))
        started.append((command, subprocess.Popen(
            ["bash", "-c", command.replace("PATH.png", '"$PICTURE"')], cwd=SOURCE, env=picture,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)))
    assert shown and {command for command, _ in started} <= set(shown)
    for command, process in started:
        out, said = process.communicate(timeout=LIMIT)
        assert (process.returncode, said) == (0, b""), command
        assert out or "picture" in command, command


def test_an_interrupted_refresh_and_the_next(repository):
    """A stop while the documents' commands run: every command is ended, no file is changed and
    nothing is left behind; the next refresh does the whole job."""
    edit(repository, "tests/report.txt", *STALE)
    # A command that stops the refresh the first time it runs, and waits to be ended.
    edit(repository, "README.md", "## Build and run\n", "## Build and run\n\n```\n$ [ -e build/stopped ] || "
         "{ touch build/stopped; kill -TERM $PPID; sleep 60.%d; }\n```\n" % os.getpid())
    before = contents(repository)
    os.makedirs(os.path.join(repository, "tmp"))
    quiet = dict(os.environ, TMPDIR=os.path.join(repository, "tmp"))
    done = run([os.path.join(repository, "build", "study"), "refresh"], cwd=repository, env=quiet)
    assert done.returncode == 128 + signal.SIGTERM and done.stderr.endswith(b"study: stopped by SIGTERM\n")
    after = contents(repository)
    assert {k: v for k, v in after.items() if not k.startswith("build/")} == \
        {k: v for k, v in before.items() if not k.startswith("build/")}
    assert os.listdir(os.path.join(repository, "tmp")) == []
    assert run(["pgrep", "-f", "sleep 60.%d" % os.getpid()]).returncode == 1, "a command is still running"
    assert study(repository, "refresh").returncode == 0
    assert study(repository, "refresh", "--check").returncode == 0


@pytest.mark.parametrize("where", ["a full disk", "a file-size limit"])
def test_output_that_cannot_be_written(work, where):
    """One line and status 1, not a report cut short that passes for a whole one."""
    path = "/dev/full" if where == "a full disk" else os.path.join(work, "table.txt")
    limit = None if where == "a full disk" else \
        (lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (100, resource.RLIM_INFINITY)))
    with open(path, "wb") as out:
        done = subprocess.run([STUDY, "table", "limit"], stdout=out, stderr=subprocess.PIPE,
                              preexec_fn=limit, timeout=LIMIT)
    assert done.returncode == 1 and done.stderr.count(b"\n") == 1
    assert done.stderr.startswith(b"study: ")


def test_closed_standard_streams():
    """Standard output closed: one line, for every verb that writes to it. Standard error
    closed too, or alone: the status tells, and nothing goes to standard output instead."""
    def closing(*numbers):
        return lambda: [os.close(number) for number in numbers]
    cases = [(verb, closing(1)) for verb in (["figures"], ["figures"], ["table", "limit"], ["closed-form"])]
    cases += [(["set", "N", "2"], closing(2)), (["figures"], closing(1, 2))]
    started = [subprocess.Popen([STUDY] + verb, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=close) for verb, close in cases]
    said = [process.communicate(timeout=LIMIT) + (process.returncode,) for process in started]
    for out, error, status in said[:4]:
        assert (out, error, status) == (b"", b"study: standard output could not be written: Bad file descriptor\n", 1)
    assert said[4:] == [(b"", b"", 1)] * 2
