"""The refresh: on a small repository of the test's own, whose figures follow from no parameter,
and on a copy of this one."""

import fcntl
import hashlib
import os
import resource
import signal
import subprocess
import sys
import time

import pytest
from conftest import CXX, HEAT, LIMIT, SOURCE, STORED, STUDY, run, top_build

from study import Refused, documents, files

README = """# A fixture

The answer is 42<!--answer-->, a share of 0.25<!--share-->, and 1,234<!--count--> in all.<!--claim:positive-->

```
$ printf 'one\\ntwo\\n'
one
two
```
"""
NOTES = """# Notes

Listed: 1, 2 and 3<!--list-->, each at most 5e-7<!--tiny--> apart.

```
$ printf '| a | b |\\n|---:|---:|\\n| 1 | 2 |\\n'
```

<!--output-->
| a | b |
|---:|---:|
| 1 | 2 |
<!--/output-->
"""
# The report's first value, and the same with a digit more: a stored report gone stale.
FIRST = run([HEAT]).stdout.split(b" ")[0].decode()
STALE = (FIRST + " ", FIRST + "1 ")
FIGURES = ["answer 42", "share 0.25", "count 1,234", "list 1, 2 and 3", "tiny 5e-7",
           "claim:positive holds: the answer is positive"]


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


def refresh(top, figures=FIGURES, check=False):
    said, told = [], []
    status = documents.refresh(top, STORED, lambda: figures, check, said.append, told.append)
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
    ("README.md", "42<!--answer-->", "41<!--answer-->", "README.md:3: answer: the text says 41, the study prints 42"),
    ("README.md", "1,234<!--count-->", "-1,234<!--count-->", "README.md:3: count: the text says -1,234"),
    ("README.md", "0.25<!--share-->", "0.251<!--share-->", "README.md:3: share: the text says 0.251"),
    ("docs/notes.md", "1, 2 and 3<!--list-->", "1 and 3<!--list-->", "docs/notes.md:3: list: the text says 1 and 3"),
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
    status, said = refresh(small)
    assert status == 0 and said[0].startswith(place)
    assert contents(small) == fresh
    assert refresh(small) == (0, [])


def test_a_stale_stored_report(small):
    edit(small, "tests/report.txt", *STALE)
    assert refresh(small, check=True)[1][0] == "tests/report.txt: not the report that build/heat prints"
    refresh(small)
    with open(os.path.join(small, "tests", "report.txt"), "rb") as stored:
        assert stored.read() == run([HEAT]).stdout


def test_a_claim_that_no_longer_holds(small):
    edit(small, "README.md", "42<!--answer-->", "41<!--answer-->")
    failing = FIGURES[:-1] + ["claim:positive fails: the answer is positive: it is -42"]
    for check in (True, False):
        status, said = refresh(small, failing, check)
        assert status == 1
        assert "README.md:3: the answer is positive no longer holds: it is -42" in said
    with open(os.path.join(small, "README.md")) as readme:
        assert "42<!--answer-->" in readme.read(), "the figures are refreshed all the same"


def test_a_command_that_fails_is_named(small):
    edit(small, "README.md", "$ printf 'one\\ntwo\\n'", "$ printf 'one\\ntwo\\n'; exit 3")
    status, said = refresh(small)
    assert status == 1 and said == ["README.md:6: printf 'one\\ntwo\\n'; exit 3: exit status 3: one"]


@pytest.mark.parametrize("figures, old, new, why", [
    (FIGURES + ["extra 1"], None, None, "the study prints extra, and no document marks it"),
    (FIGURES, "42<!--answer-->", "42<!--answers-->", "README.md:3: answers is marked, but the study prints no figure"),
    (FIGURES, "42<!--answer-->", "forty-two<!--answer-->", "README.md:3: answer: no whole figure"),
    (FIGURES, "<!--claim:positive-->", "<!--claim:negative-->", "README.md:3: negative is marked, but the study evaluates no claim"),
    (FIGURES, "```\n$ printf 'one\\ntwo\\n'\none\ntwo\n```", "```\n$ printf 'one\\ntwo\\n'\none", "a code block at line 5 without its end"),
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


@pytest.mark.parametrize("kind", ["fifo", "folder", "link"])
def test_a_target_that_is_not_a_regular_file(small, kind):
    edit(small, "tests/report.txt", *STALE)
    path = os.path.join(small, "README.md")
    os.replace(path, path + ".kept")
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "folder":
        os.mkdir(path)
    else:
        os.symlink(path + ".kept", path)
    before = contents(small)
    with pytest.raises(Refused, match="README.md is (a symbolic link|not a regular file)"):
        refresh(small)
    assert contents(small) == before


def test_the_program_older_than_main_cpp(small):
    os.utime(os.path.join(small, "main.cpp"))
    with pytest.raises(Refused, match="build/heat is older than main.cpp: build it again"):
        refresh(small)


def test_a_second_refresh_at_once_refuses(small):
    lock = os.open(small, os.O_RDONLY)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        with pytest.raises(Refused, match="another refresh is running in this repository"):
            refresh(small)
        assert refresh(small, check=True) == (0, []), "a check changes nothing and needs no lock"
    finally:
        os.close(lock)


def test_a_write_that_fails_changes_nothing(small, monkeypatch):
    edit(small, "tests/report.txt", *STALE)
    edit(small, "README.md", "42<!--answer-->", "41<!--answer-->")
    before = contents(small)
    made = []
    real = files.tempfile.mkstemp

    def failing(**options):
        if made:
            raise OSError(28, "No space left on device")
        made.append(real(**options))
        return made[-1]
    monkeypatch.setattr(files.tempfile, "mkstemp", failing)
    with pytest.raises(Refused, match="cannot write beside .*: No space left on device"):
        refresh(small)
    assert contents(small) == before


def test_a_signal_during_the_renames_waits_for_the_last(work, monkeypatch):
    """SIGTERM to the process group after the first rename: every file is replaced, then the
    signal is acted on."""
    paths = [os.path.join(work, name) for name in ("a", "b", "c")]
    for path in paths:
        with open(path, "w") as old:
            old.write("old")
    real = os.replace

    def replace(source, target):
        real(source, target)
        os.kill(os.getpid(), signal.SIGTERM)
    monkeypatch.setattr(files.os, "replace", replace)
    previous = signal.getsignal(signal.SIGTERM)
    files.stop_on_signals()
    try:
        with pytest.raises(files.Stopped):
            files.install([(path, b"new") for path in paths])
    finally:
        signal.signal(signal.SIGTERM, previous)
    for path in paths:
        with open(path) as new:
            assert new.read() == "new"
    assert sorted(os.listdir(work)) == ["a", "b", "c"]


def study(top, *arguments):
    return run([os.path.join(top, "build", "study")] + list(arguments), cwd=top)


@top_build
def test_the_documents_are_up_to_date():
    """Every command shown prints what is shown, every figure marked is the one printed."""
    done = run([sys.executable, "-B", os.path.join(SOURCE, "tools", "study"), "refresh", "--check"], cwd=SOURCE)
    assert (done.returncode, done.stderr.decode()) == (0, "")


def test_another_rod_refreshed_whole(repository):
    assert study(repository, "set", "N", "7", "steps", "40", "Tstart", "300").returncode == 0
    program = os.path.join(repository, "build", "heat")
    os.unlink(program)
    built = run([CXX, "-std=c++17", "-ffp-contract=off", "-o", program, os.path.join(repository, "main.cpp")])
    assert built.returncode == 0, built.stderr
    done = study(repository, "refresh")
    assert done.returncode in (0, 1), done.stderr
    for line in done.stderr.decode().splitlines():
        assert " no longer holds: " in line or ": the text says " in line or ": shows " in line \
            or line.startswith("tests/report.txt: "), line
    with open(os.path.join(repository, "README.md")) as readme:
        assert "a line of 7<!--nodes--> nodes" in readme.read()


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


def running(command):
    """Whether a process of this machine runs COMMAND, from /proc."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as line:
                if line.read().replace(b"\0", b" ").strip() == command.encode():
                    return True
        except OSError:
            pass
    return False


def test_an_interrupted_refresh_changes_nothing(repository):
    """Ctrl-C to the refresh's process group while the documents' commands run, one of them
    waiting: nothing is changed, no command is left running and nothing is left behind. The
    other stopping signals take the picture command's path, tested with the pictures."""
    number = signal.SIGINT
    # A wait of its own, told apart from any other test's running at the same time.
    waiting = "sleep 60.%d" % os.getpid()
    edit(repository, "README.md", "## Build and run\n", "## Build and run\n\n```\n$ %s\n```\n" % waiting)
    edit(repository, "tests/report.txt", *STALE)
    before = contents(repository)
    refresh = subprocess.Popen([os.path.join(repository, "build", "study"), "refresh"], cwd=repository,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline and not running(waiting):
            time.sleep(0.05)
        time.sleep(0.3)
        os.killpg(refresh.pid, number)
        _, said = refresh.communicate(timeout=LIMIT)
    finally:
        refresh.kill()
    assert refresh.returncode == 128 + number and said.count(b"\n") == 1, said
    # The pictures that the documents' commands drew into build/ are theirs; nothing else moved.
    after = contents(repository)
    assert {k: v for k, v in after.items() if not k.startswith("build/")} == \
        {k: v for k, v in before.items() if not k.startswith("build/")}
    assert not [k for k in after if os.path.basename(k).startswith((".picture.", ".study."))]
    assert not running(waiting)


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
