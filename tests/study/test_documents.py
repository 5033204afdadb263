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
from conftest import CXX, LIMIT, SOURCE, STORED, run, top_build, warning

from study import Refused, documents

TEMPLATES = {
    "README.md": '# A fixture\n\nThe answer is {{ answer }}, a share of {{ share|g }}, {{ count|fmt(",") }} in all'
    "{% if positive %}, positive{% else %}, not positive{% endif %}.\n\n"
    "{{ shell(\"printf 'one\\\\ntwo\\\\n'\") }}\n",
    "analysis.md": 'Listed: {{ items|listed }}, each at most {{ tiny|up }} apart, in {{ steps|counted("step") }}.\n\n'
    '{{ table("build/study table limit") }}\n\n{{ shown("build/study picture stability s.png") }}\n',
    "testing.md": '{{ shell("false", status=1) }}\n',
}
FOUND = {
    "answer": 42,
    "share": 0.25,
    "count": 1234,
    "positive": True,
    "items": [1, 7, 90],
    "tiny": 4.51e-7,
    "steps": 1,
}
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
        "<!-- Made from docs/src/README.md by build/study refresh: edit that file, not this one. -->\n"
        "# A fixture\n\nThe answer is 42, a share of 0.25, 1,234 in all, positive.\n\n"
        "```\n$ printf 'one\\ntwo\\n'\none\ntwo\n```\n"
    )
    assert texts["docs/analysis.md"].split("\n", 1)[1] == (
        "Listed: 1, 7 and 90, each at most 5e-7 apart, in 1 step.\n\n"
        "```\n$ build/study table limit\n```\n\n| a |\n|---:|\n| 1 |\n\n"
        "```\n$ build/study picture stability s.png\n```\n"
    )
    assert (
        "not positive"
        in documents.render(
            templates, dict(FOUND, positive=False), lambda command, status: OUTPUTS[command]
        )["README.md"]
    )


@pytest.mark.parametrize(
    "found, outputs, why",
    [
        (
            {k: v for k, v in FOUND.items() if k != "answer"},
            OUTPUTS,
            "docs/src/README.md: 'answer' is undefined",
        ),
        (FOUND, dict(OUTPUTS, false=("why\n", 0)), "false ended with status 0, not 1: why"),
        (
            FOUND,
            dict(OUTPUTS, **{"build/study table limit": ("study: no\n", 1)}),
            "build/study table limit ended with status 1, not 0: study: no",
        ),
    ],
)
def test_a_template_that_cannot_be_rendered(templates, found, outputs, why):
    with pytest.raises(Refused) as refusal:
        documents.render(templates, found, lambda command, status: outputs[command])
    assert str(refusal.value).startswith(why)


def study(top, *arguments, **options):
    return run([os.path.join(top, "build", "study")] + list(arguments), cwd=top, **options)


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
        out.write(content.replace(old, new, 1))


@top_build
def test_the_documents_are_up_to_date(work):
    """Every document is its template rendered, and every picture is drawn from what it would be
    drawn from now; whatever the user's shell and Python set-up hold."""
    startup = os.path.join(work, "startup.sh")
    with open(startup, "w") as out:
        out.write("echo from the start-up file\n")
    setup = dict(
        os.environ,
        BASH_ENV=startup,
        ENV=startup,
        SHELLOPTS="xtrace",
        LC_ALL="C",
        PYTHONPATH=work,
        **{"BASH_FUNC_printf%%": "() { echo replaced; }"}
    )
    done = run(
        [sys.executable, "-B", os.path.join(SOURCE, "tools", "study"), "refresh", "--check"],
        cwd=SOURCE,
        env=setup,
    )
    if done.returncode or done.stdout or done.stderr != warning(STORED):
        pytest.fail(
            "status %d\n%s%s" % (done.returncode, done.stdout.decode(), done.stderr.decode()),
            pytrace=False,
        )


def test_a_stale_document_shown_and_mended(repository):
    """An edited document, and a template edited: the check prints a diff of each and changes
    nothing; the refresh rewrites each, and a second finds nothing."""
    before = contents(repository)
    edit(
        repository,
        "docs/analysis.md",
        "| `N` | | %d |" % STORED.N,
        "| `N` | | %d |" % (STORED.N + 1),
    )
    edit(repository, "docs/src/README.md", "# heat: heat conduction along a rod", "# heat: a rod")
    edited = contents(repository)
    done = study(repository, "refresh", "--check")
    diff = done.stdout.decode()
    assert done.returncode == 1 and done.stderr == warning(STORED)
    assert (
        "--- a/docs/analysis.md\n+++ b/docs/analysis.md\n" in diff
        and "\n-| `N` | | %d |" % (STORED.N + 1) in diff
    )
    assert "\n-# heat: heat conduction along a rod\n+# heat: a rod\n" in diff
    assert contents(repository) == edited
    done = study(repository, "refresh")
    assert (done.returncode, done.stdout) == (
        0,
        b"refreshed README.md\nrefreshed docs/analysis.md\n",
    )
    assert study(repository, "refresh", "--check").returncode == 0
    changed = {name for name, digest in contents(repository).items() if before.get(name) != digest}
    assert changed == {"README.md", "docs/src/README.md"}


def fake_gnuplot(top):
    """The environment with a gnuplot of the test's own first on PATH, which draws other bytes."""
    fake = os.path.join(top, "bin")
    os.makedirs(fake)
    with open(os.path.join(fake, "gnuplot"), "w") as out:
        out.write(
            "#!/bin/sh\ncp %s picture.png\n"
            % shlex.quote(os.path.join(SOURCE, "docs", "convergence.png"))
        )
    os.chmod(os.path.join(fake, "gnuplot"), 0o755)
    return dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"])


def test_a_picture_is_stale_only_when_what_it_is_drawn_from_changes(repository):
    """Another gnuplot draws other bytes, and the pictures are current all the same; a changed
    script makes its picture stale, and the refresh draws that one alone."""
    other = fake_gnuplot(repository)
    assert study(repository, "refresh", env=other).stdout == b""
    edit(
        repository,
        "tools/stability.gp",
        'load "settings.gp"\n',
        'load "settings.gp"\nset border 3\n',
    )
    done = study(repository, "refresh", "--check", env=other)
    assert (done.returncode, done.stdout) == (
        1,
        b"docs/stability.png is not drawn from what it would be drawn from now\n",
    )
    done = study(repository, "refresh", env=other)
    assert (done.returncode, done.stdout) == (0, b"refreshed docs/stability.png\n")
    assert study(repository, "refresh", "--check", env=other).returncode == 0


def test_a_command_that_fails_stops_the_refresh(repository):
    edit(
        repository,
        "docs/src/testing.md",
        "# The tests\n",
        '# The tests\n\n{{ shell("echo why >&2; exit 3") }}\n',
    )
    edit(
        repository,
        "docs/analysis.md",
        "| `N` | | %d |" % STORED.N,
        "| `N` | | %d |" % (STORED.N + 1),
    )
    before = contents(repository)
    for check, status in (([], 1), (["--check"], 2)):
        done = study(repository, "refresh", *check)
        assert (done.returncode, done.stdout) == (status, b"")
        assert (
            done.stderr
            == warning(STORED) + b"study: echo why >&2; exit 3 ended with status 3, not 0: why\n"
        )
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
    """A rod whose report is larger than a pipe holds, which `head` leaves mostly unread."""
    settings = ["N", "12", "steps", "6000", "time", "200", "Tstart", "320"]
    assert study(repository, "set", *settings).returncode == 0
    program = os.path.join(repository, "build", "heat")
    os.unlink(program)
    built = run(
        [
            CXX,
            "-std=c++17",
            "-ffp-contract=off",
            "-o",
            program,
            os.path.join(repository, "main.cpp"),
        ]
    )
    assert built.returncode == 0, built.stderr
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


def test_every_command_shown_prints_what_the_document_holds(repository):
    """Each command run as a reader types it, at the same time as the others, in the
    environment the refresh gives them: it prints what the document shows, and a picture it draws
    is there afterwards."""
    shown = shown_commands(repository)
    started = [
        subprocess.Popen(
            ["bash", "-c", command],
            cwd=repository,
            env=documents.environment(),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        for command, _ in shown
    ]
    assert len(shown) > 3
    for (command, output), process in zip(shown, started):
        printed, said = process.communicate(timeout=LIMIT)
        assert (printed + said).decode() == output, command
    drawn = re.findall(
        r"build/([\w-]+\.png)", " ".join(command for command, output in shown if not output)
    )
    assert sorted(os.listdir(os.path.join(repository, "build"))) == sorted(
        ["heat", "study"] + drawn
    )


def test_the_commands_of_the_engines_readme(work):
    """Each command in tools/README.md's table runs, PATH.png a picture in the test's folder;
    the refresh and the setter are run above."""
    with open(os.path.join(SOURCE, "tools", "README.md")) as readme:
        shown = [
            line.split("`")[1].replace("\\|", "|")
            for line in readme
            if line.startswith("| `") and ("build/study" in line)
        ]
    started = []
    for command in shown:
        if " refresh" in command or " set " in command:
            continue
        # The path through the environment, so that no quote in it can reach the shell's syntax.
        picture = dict(os.environ, PICTURE=os.path.join(work, "%d.png" % len(started)))
        started.append(
            (
                command,
                subprocess.Popen(
                    [
                        "bash",
                        "-c",
                        command.replace("PATH.png", '"$PICTURE"').replace(
                            "SCHEME [TIME_STEP]", "cn 600"
                        ),
                    ],
                    cwd=SOURCE,
                    env=picture,
                    stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                ),
            )
        )
    assert shown and {command for command, _ in started} <= set(shown)
    for command, process in started:
        out, said = process.communicate(timeout=LIMIT)
        assert (process.returncode, said) == (0, b""), command
        assert out or "picture" in command, command


def test_an_interrupted_refresh_and_the_next(repository):
    """A stop while the documents' commands run: every command is ended, no file is changed and
    nothing is left behind; the next refresh does the whole job."""
    edit(
        repository,
        "docs/analysis.md",
        "| `N` | | %d |" % STORED.N,
        "| `N` | | %d |" % (STORED.N + 1),
    )
    # A command that stops the refresh the first time it runs, and waits to be ended.
    edit(
        repository,
        "docs/src/README.md",
        "## Build and run\n",
        "## Build and run\n\n{{ shell('[ -e build/pid ] "
        "|| { echo $$ >build/pid; kill -TERM $PPID; exec sleep 60; }') }}\n",
    )
    before = contents(repository)
    os.makedirs(os.path.join(repository, "tmp"))
    quiet = dict(os.environ, TMPDIR=os.path.join(repository, "tmp"))
    done = run([os.path.join(repository, "build", "study"), "refresh"], cwd=repository, env=quiet)
    assert done.returncode == 128 + signal.SIGTERM and done.stderr.endswith(
        b"study: stopped by SIGTERM\n"
    )
    after = contents(repository)
    assert {k: v for k, v in after.items() if not k.startswith("build/")} == {
        k: v for k, v in before.items() if not k.startswith("build/")
    }
    assert os.listdir(os.path.join(repository, "tmp")) == []
    # The refresh has ended its command and waited for it before it ended itself.
    with open(os.path.join(repository, "build", "pid")) as pid, pytest.raises(ProcessLookupError):
        os.kill(int(pid.read()), 0)
    assert study(repository, "refresh").returncode == 0
    assert study(repository, "refresh", "--check").returncode == 0
