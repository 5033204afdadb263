"""The files the commands write, as a user sees them: each replaced whole, its mode kept, a link
followed; and Ctrl-C, SIGTERM and SIGHUP, which end any command with one line, leaving every file
its old or its new self and nothing behind."""

import os
import resource
import shlex
import signal
import stat
import subprocess
import time

import pytest
from conftest import LIMIT, STUDY, run


STOPS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE]


def picture(folder, path, **options):
    return run([STUDY, "picture", "stability", path], cwd=folder, **options)


def fake_gnuplot(work, script):
    """The environment with a gnuplot of the test's own, the shell SCRIPT, first on PATH, and
    the temporary files in a folder of the test's own, tmp."""
    fake = os.path.join(work, "bin")
    os.makedirs(fake, exist_ok=True)
    os.makedirs(os.path.join(work, "tmp"), exist_ok=True)
    with open(os.path.join(fake, "gnuplot"), "w") as out:
        out.write("#!/bin/sh\n" + script)
    os.chmod(os.path.join(fake, "gnuplot"), 0o755)
    return dict(
        os.environ, PATH=fake + os.pathsep + os.environ["PATH"], TMPDIR=os.path.join(work, "tmp")
    )


def test_modes(work):
    """A new picture gets the mode the umask gives; a replaced one keeps its own."""
    kept = os.path.join(work, "kept.png")
    with open(kept, "wb") as earlier:
        earlier.write(b"earlier")
    os.chmod(kept, 0o600)
    for path in ("new.png", "kept.png"):
        assert picture(work, path, preexec_fn=lambda: os.umask(0o027)).returncode == 0
    assert stat.S_IMODE(os.stat(os.path.join(work, "new.png")).st_mode) == 0o640
    assert stat.S_IMODE(os.stat(kept).st_mode) == 0o600
    assert sorted(os.listdir(work)) == ["kept.png", "new.png"]


def test_a_link_is_followed_and_stays(work):
    os.symlink("target.png", os.path.join(work, "link.png"))
    assert picture(work, "link.png").returncode == 0
    assert os.readlink(os.path.join(work, "link.png")) == "target.png"
    with open(os.path.join(work, "target.png"), "rb") as drawn:
        assert drawn.read().startswith(b"\x89PNG")


LONG = "a" * 251 + ".png"


@pytest.mark.parametrize(
    "path, limit, said",
    [
        ("s.png", None, "cannot write s.png: Is a directory"),
        ("file/s.png", None, "cannot write file/s.png: Not a directory"),
        ("t.png", 1000, "cannot draw t.png: the temporary folder: File too large"),
        (LONG, None, None),
    ],
    ids=["a folder in the way", "a file as a folder", "a file-size limit", "the longest name"],
)
def test_a_picture_that_cannot_be_written(work, path, limit, said):
    """One line naming the path the user gave, and status 1, leaving what was there; and a name
    the file system takes is taken."""
    os.makedirs(os.path.join(work, "s.png", "inside"))
    open(os.path.join(work, "file"), "w").close()
    size = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))  # noqa: E731
    done = picture(work, path, preexec_fn=size if limit else None)
    if said is None:
        assert (done.returncode, done.stderr) == (0, b"") and LONG in os.listdir(work)
        os.unlink(os.path.join(work, LONG))
    else:
        assert (done.returncode, done.stderr) == (1, b"study: %s\n" % said.encode())
    assert sorted(os.listdir(work)) == ["file", "s.png"] and os.listdir(
        os.path.join(work, "s.png")
    ) == ["inside"]


@pytest.mark.parametrize("number", STOPS)
def test_a_stop_while_gnuplot_draws(work, number):
    """A gnuplot that stops the command as soon as it starts, and waits: the command ends
    gnuplot and waits for it, removes its folder, says so in one line (none for SIGPIPE) and ends
    with 128 + n; the earlier picture stays."""
    drawer = shlex.quote(os.path.join(work, "drawer"))
    environment = fake_gnuplot(
        work, "echo $$ >%s\nkill -%d $PPID\nexec sleep 60\n" % (drawer, number)
    )
    with open(os.path.join(work, "s.png"), "wb") as earlier:
        earlier.write(b"earlier")
    # As from a terminal, the signal at its default however the tests are run: a background job's
    # ignored SIGINT would stay ignored, as it should.
    done = picture(
        work,
        "s.png",
        env=environment,
        start_new_session=True,
        preexec_fn=lambda: signal.signal(number, signal.SIG_DFL),
    )
    said = b"" if number == signal.SIGPIPE else b"study: stopped by %s\n" % number.name.encode()
    assert (done.returncode, done.stderr) == (128 + number, said)
    with open(os.path.join(work, "s.png"), "rb") as kept:
        assert kept.read() == b"earlier"
    assert (
        sorted(os.listdir(work)) == ["bin", "drawer", "s.png", "tmp"]
        and os.listdir(os.path.join(work, "tmp")) == []
    )
    with open(os.path.join(work, "drawer")) as drawer, pytest.raises(ProcessLookupError):
        os.kill(int(drawer.read()), 0)


def test_a_gnuplot_that_draws_nothing(work):
    with open(os.path.join(work, "s.png"), "wb") as earlier:
        earlier.write(b"earlier")
    done = picture(work, "s.png", env=fake_gnuplot(work, "exit 0\n"))
    assert (done.returncode, done.stderr) == (1, b"study: gnuplot drew no picture for s.png\n")
    with open(os.path.join(work, "s.png"), "rb") as kept:
        assert kept.read() == b"earlier"


def test_a_hangup_ignored_stays_ignored(work):
    """As under nohup: the command draws on and ends as done."""
    environment = fake_gnuplot(work, "kill -HUP $PPID\nprintf drawn >picture.png\n")
    done = picture(
        work,
        "s.png",
        env=environment,
        preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN),
    )
    assert (done.returncode, done.stderr) == (0, b"")
    with open(os.path.join(work, "s.png"), "rb") as drawn:
        assert drawn.read().startswith(b"drawn")


def test_a_stop_while_the_setter_reads(repository):
    """A main.cpp that is a pipe holds the setter in its read, the moment the test's own open of
    the pipe tells: the stop ends it with one line and 128 + n, and leaves nothing behind."""
    path = os.path.join(repository, "main.cpp")
    os.unlink(path)
    os.mkfifo(path)
    setter = subprocess.Popen(
        [os.path.join(repository, "build", "study"), "set", "N", "30"],
        stderr=subprocess.PIPE,
        preexec_fn=lambda: signal.signal(signal.SIGTERM, signal.SIG_DFL),
    )
    with open(path, "wb"):
        setter.send_signal(signal.SIGTERM)
        said = setter.communicate(timeout=LIMIT)[1]
    assert (setter.returncode, said) == (128 + signal.SIGTERM, b"study: stopped by SIGTERM\n")
    assert not [name for name in os.listdir(repository) if name.startswith(".")]


def test_a_stop_at_any_moment_of_a_picture(work):
    """Stops at moments spread over the command's run, gnuplot's start among them: each command
    ends every gnuplot it started and waits for it, and leaves nothing behind; one stopped before
    the engine's first line is Python's own."""
    environment = fake_gnuplot(
        work, "echo $$ >>%s\nexec sleep 60\n" % shlex.quote(os.path.join(work, "drawers"))
    )
    started = []
    for k in range(12):
        folder = os.path.join(work, str(k))
        os.makedirs(folder)
        started.append(
            subprocess.Popen(
                [STUDY, "picture", "stability", "s.png"],
                cwd=folder,
                env=environment,
                stderr=subprocess.PIPE,
                preexec_fn=lambda: signal.signal(signal.SIGTERM, signal.SIG_DFL),
            )
        )
    begun = time.monotonic()
    for k, picture in enumerate(started):
        # Spread over the first second, when the engine starts and gnuplot with it.
        time.sleep(max(0, begun + k / 12 - time.monotonic()))
        picture.send_signal(signal.SIGTERM)
    for picture in started:
        said = picture.communicate(timeout=LIMIT)[1]
        assert (picture.returncode, said) in (
            (-signal.SIGTERM, b""),
            (128 + signal.SIGTERM, b"study: stopped by SIGTERM\n"),
        )
    drawers = os.path.join(work, "drawers")
    for pid in open(drawers).read().split() if os.path.exists(drawers) else []:
        with pytest.raises(ProcessLookupError):
            os.kill(int(pid), 0)
    assert os.listdir(os.path.join(work, "tmp")) == [] and all(
        os.listdir(os.path.join(work, str(k))) == [] for k in range(12)
    )
