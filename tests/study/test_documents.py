"""The documents: rendered from their templates, on a small folder of templates of the test's own;
and the refresh and its check, on this repository and on a copy of it."""

import hashlib
import os
import re
import shlex
import signal
import subprocess
import sys

import pytest
from conftest import LIMIT, SOURCE, STORED, based, run, top_build, warning

from study import Refused, documents, report, rod, scheme

TEMPLATES = {
    "README.md": "{{ answer }}, {{ share|g }}, {{ count|fmt(',') }}{% if positive %}, positive"
    "{% else %}, not positive{% endif %}.\n{{ shell(\"printf 'one\\\\ntwo\\\\n'\") }}\n",
    "analysis.md": '{{ items|listed }}, {{ tiny|up }}, {{ steps|counted("step") }}.\n'
    '{{ table("build/study table limit") }}\n{{ shown("build/study picture stability s.png") }}\n',
    "testing.md": '{{ shell("false", status=1) }}\n',
}
FOUND = dict(
    answer=42, share=0.25, count=1234, positive=True, items=[1, 7, 90], tiny=4.51e-7, steps=1
)
OUTPUTS = {
    "printf 'one\\ntwo\\n'": ("one\ntwo\n", 0),
    "build/study table limit": ("| a |\n|---:|\n| 1 |\n", 0),
    "false": ("", 1),
}


@pytest.fixture
def templates(work):
    os.makedirs(os.path.join(work, "docs", "src"))
    for name, text in TEMPLATES.items():
        with open(os.path.join(work, "docs", "src", name), "w") as out:
            out.write(text)
    return work


def test_a_template_rendered(templates):
    texts = documents.render(templates, FOUND, lambda command, status: OUTPUTS[command])
    assert texts["README.md"] == (
        "<!-- Made from docs/src/README.md by build/study refresh: edit that file, not this one. -->"
        "\n42, 0.25, 1,234, positive.\n```\n$ printf 'one\\ntwo\\n'\none\ntwo\n```\n"
    )
    assert texts["docs/analysis.md"].split("\n", 1)[1] == (
        "1, 7 and 90, 5e-7, 1 step.\n```\n$ build/study table limit\n```\n\n| a |\n|---:|\n| 1 |\n"
        "```\n$ build/study picture stability s.png\n```\n"
    )
    other = documents.render(templates, dict(FOUND, positive=False), lambda c, s: OUTPUTS[c])
    assert "not positive" in other["README.md"]


@pytest.mark.parametrize(
    "missing, outputs, why",
    [
        ("answer", {}, "docs/src/README.md: 'answer' is undefined"),
        ("", {"false": ("why\n", 0)}, "false ended with status 0, not 1: why"),
        ("", {"build/study table limit": ("study: no\n", 1)}, "build/study table limit ended"),
    ],
)
def test_a_template_that_cannot_be_rendered(templates, missing, outputs, why):
    found = {name: value for name, value in FOUND.items() if name != missing}
    with pytest.raises(Refused, match="^" + re.escape(why)):
        documents.render(templates, found, lambda c, s: dict(OUTPUTS, **outputs)[c])


def study(top, *arguments, **options):
    return run([os.path.join(top, "build", "study")] + list(arguments), cwd=top, **options)


def contents(top):
    """Each file under TOP but the build's, by its path, and a digest of its bytes."""
    found = {}
    for folder, _, names in os.walk(top):
        if os.path.relpath(folder, top).split(os.sep)[0] == "build":
            continue
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as data:
                found[os.path.relpath(path, top)] = hashlib.sha256(data.read()).hexdigest()
    return found


def edit(top, name, old, new):
    path = os.path.join(top, name)
    with open(path) as text:
        content = text.read()
    assert old in content
    with open(path, "w") as out:
        out.write(content.replace(old, new, 1))


# A table row of docs/analysis.md, and the same row edited by hand.
ROW = "| `N` | | %d |" % STORED.N
EDITED = "| `N` | | %d |" % (STORED.N + 1)


@top_build
def test_the_documents_are_up_to_date(work):
    """Every document is its template rendered, and every picture is drawn from what it would be
    drawn from now; whatever the user's shell and Python set-up hold."""
    startup = os.path.join(work, "startup.sh")
    with open(startup, "w") as out:
        out.write("echo from the start-up file\n")
    setup = dict(os.environ, BASH_ENV=startup, ENV=startup, SHELLOPTS="xtrace", LC_ALL="C")
    setup.update({"PYTHONPATH": work, "BASH_FUNC_printf%%": "() { echo replaced; }"})
    study = [sys.executable, "-B", os.path.join(SOURCE, "tools", "study"), "refresh", "--check"]
    done = run(study, cwd=SOURCE, env=setup)
    if done.returncode or done.stdout or done.stderr != warning(STORED):
        pytest.fail("status %d\n%s%s" % (done.returncode, done.stdout, done.stderr), pytrace=False)


def test_what_is_stale_shown_and_mended(repository):
    """A document edited by hand, a template edited and a picture's script edited, under a gnuplot
    that draws other bytes: the check prints a diff of each document and names the picture alone,
    changing nothing; the refresh rewrites those three files alone, and a check then passes."""
    fake = os.path.join(repository, "bin")
    os.makedirs(fake)
    with open(os.path.join(fake, "gnuplot"), "w") as out:
        out.write("#!/bin/sh\nprintf other >picture.png\n")
    os.chmod(os.path.join(fake, "gnuplot"), 0o755)
    other = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"])
    before = contents(repository)
    edit(repository, "docs/analysis.md", ROW, EDITED)
    edit(repository, "docs/src/README.md", "# heat: heat conduction along a rod", "# heat: a rod")
    edit(
        repository,
        "tools/stability.gp",
        'load "settings.gp"\n',
        'load "settings.gp"\nset border 3\n',
    )
    edited = contents(repository)
    done = study(repository, "refresh", "--check", env=other)
    assert (done.returncode, done.stderr) == (1, warning(STORED))
    assert done.stdout.decode().endswith(
        "docs/stability.png is not drawn from what it would be drawn from now\n"
    )
    assert "--- a/docs/analysis.md\n+++ b/docs/analysis.md\n" in done.stdout.decode()
    assert "\n-%s" % EDITED in done.stdout.decode()
    assert "\n-# heat: heat conduction along a rod\n+# heat: a rod\n" in done.stdout.decode()
    assert contents(repository) == edited
    done = study(repository, "refresh", env=other)
    assert (done.returncode, done.stdout) == (
        0,
        b"refreshed README.md\nrefreshed docs/analysis.md\nrefreshed docs/stability.png\n",
    )
    assert study(repository, "refresh", "--check", env=other).returncode == 0
    changed = {name for name, digest in contents(repository).items() if before[name] != digest}
    assert changed == {
        "README.md",
        "docs/src/README.md",
        "tools/stability.gp",
        "docs/stability.png",
    }


def test_a_command_that_fails_stops_the_refresh(repository):
    edit(
        repository, "docs/src/testing.md", "# The tests\n", '# The tests\n\n{{ shell("exit 3") }}\n'
    )
    edit(repository, "docs/analysis.md", ROW, EDITED)
    before = contents(repository)
    for check, status in (([], 1), (["--check"], 2)):
        done = study(repository, "refresh", *check)
        assert (done.returncode, done.stdout) == (status, b"")
        said = b"study: exit 3 ended with status 3, not 0: it printed nothing\n"
        assert done.stderr == warning(STORED) + said
    assert contents(repository) == before


def test_the_program_older_than_main_cpp(repository):
    os.utime(os.path.join(repository, "main.cpp"))
    os.utime(os.path.join(repository, "build", "heat"), (0, 0), follow_symlinks=False)
    done = study(repository, "refresh")
    assert (done.returncode, done.stderr) == (
        1,
        b"study: build/heat is older than main.cpp: build it again\n",
    )


def test_another_rod_refreshed_whole(repository):
    """A rod whose report is larger than a pipe holds, which `head` leaves mostly unread; its
    program here prints the report of the study's own stepping, which the build's would."""
    grid = based(N=12, steps=1000, time=200, Tstart=320.0)
    rod.write(repository, [(name, repr(getattr(grid, name))) for name in rod.TYPES])
    printed = os.path.join(repository, "report")
    with open(printed, "w") as out:
        out.write(report.format_report(scheme.stepped(grid)))
    assert os.path.getsize(printed) > 65536
    program = os.path.join(repository, "build", "heat")
    os.unlink(program)
    with open(program, "w") as out:
        out.write("#!/bin/sh\nexec cat %s\n" % shlex.quote(printed))
    os.chmod(program, 0o755)
    done = study(repository, "refresh")
    assert (done.returncode, done.stderr) == (0, b""), done.stderr
    assert study(repository, "refresh", "--check").returncode == 0
    with open(os.path.join(repository, "README.md")) as readme:
        assert "The rod is a line of 12 nodes" in readme.read()


def shown_commands(top):
    """Each command the documents at TOP show, and what they show it printing: its output in the
    block under it, or the table after the block, or nothing."""
    found = []
    for name in documents.DOCUMENTS:
        with open(os.path.join(top, name)) as text:
            found += re.findall(
                r"^```\n\$ (.*)\n((?:(?!```).*\n)*)```\n(?:\n((?:\|.*\n)+(?:\n(?:\|.*\n)+)*))?",
                text.read(),
                re.M,
            )
    return [(command, output + table) for command, output, table in found]


def started(commands, **options):
    """Each of COMMANDS started in bash at once, its output kept."""
    return [
        subprocess.Popen(
            ["bash", "-c", command], stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options
        )
        for command in commands
    ]


def test_every_command_shown_prints_what_the_document_holds(repository):
    """Each command run as a reader types it, at the same time as the others, in the
    environment the refresh gives them: it prints what the document shows, and a picture it draws
    is there afterwards."""
    shown = shown_commands(repository)
    assert len(shown) > 3
    processes = started([c for c, _ in shown], cwd=repository, env=documents.environment())
    for (command, output), process in zip(shown, processes):
        printed, said = process.communicate(timeout=LIMIT)
        assert (printed + said).decode() == output, command
    drawn = re.findall(r"build/([\w-]+\.png)", " ".join(c for c, output in shown if not output))
    assert sorted(os.listdir(os.path.join(repository, "build"))) == sorted(
        ["heat", "study"] + drawn
    )


def test_each_picture_shown_is_the_one_its_command_draws():
    """A picture that the documents show just before or after a command that draws one is the
    picture that command draws."""
    checked = 0
    for name in documents.DOCUMENTS:
        with open(os.path.join(SOURCE, name)) as text:
            found = re.findall(
                r"picture ([\w-]+) build/|\]\((?:docs/)?([\w-]+)\.png\)", text.read()
            )
        drawn = [command for command, _ in found]
        for k, (_, shown) in enumerate(found):
            beside = {drawn[i] for i in (k - 1, k + 1) if 0 <= i < len(found)} - {""}
            assert not shown or not beside or shown in beside, (name, shown, beside)
            checked += bool(shown and beside)
    assert checked, "no picture is shown beside its command"


def test_the_commands_of_the_engines_readme(work):
    """Each command in tools/README.md's table runs, PATH.png a picture in the test's folder;
    the refresh and the setter are run above."""
    with open(os.path.join(SOURCE, "tools", "README.md")) as readme:
        shown = [
            line.split("`")[1].replace("\\|", "|") for line in readme if line.startswith("| `")
        ]
    shown = [c for c in shown if "build/study" in c and " refresh" not in c and " set " not in c]
    assert len(shown) > 5
    # The path through the environment, so that no quote in it can reach the shell's syntax.
    typed = [
        c.replace("PATH.png", '"$PICTURE"').replace("SCHEME [TIME_STEP]", "cn 600") for c in shown
    ]
    processes = started(
        typed, cwd=SOURCE, env=dict(os.environ, PICTURE=os.path.join(work, "p.png"))
    )
    for command, process in zip(shown, processes):
        out, said = process.communicate(timeout=LIMIT)
        assert (process.returncode, said) == (0, b""), command
        assert out or "picture" in command, command


def test_an_interrupted_refresh_and_the_next(repository):
    """A stop while the documents' commands run: every command is ended, no file is changed and
    nothing is left behind; the next refresh does the whole job."""
    edit(repository, "docs/analysis.md", ROW, EDITED)
    # A command that stops the refresh the first time it runs, and waits to be ended.
    stopper = "[ -e build/pid ] || { echo $$ >build/pid; kill -TERM $PPID; exec sleep 60; }"
    edit(
        repository,
        "docs/src/README.md",
        "## Build and run\n",
        "## Build and run\n\n{{ shell('%s') }}\n" % stopper,
    )
    before = contents(repository)
    os.makedirs(os.path.join(repository, "tmp"))
    quiet = dict(os.environ, TMPDIR=os.path.join(repository, "tmp"))
    done = study(repository, "refresh", env=quiet)
    assert done.returncode == 128 + signal.SIGTERM
    assert done.stderr.endswith(b"study: stopped by SIGTERM\n")
    assert contents(repository) == before and os.listdir(os.path.join(repository, "tmp")) == []
    # The refresh has ended its command and waited for it before it ended itself.
    with open(os.path.join(repository, "build", "pid")) as pid, pytest.raises(ProcessLookupError):
        os.kill(int(pid.read()), 0)
    done = study(repository, "refresh")
    assert (done.returncode, done.stdout) == (
        0,
        b"refreshed README.md\nrefreshed docs/analysis.md\n",
    )
