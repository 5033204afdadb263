"""The files the commands write, as a user sees them: each replaced whole, its mode kept, a link
followed; and Ctrl-C, SIGTERM, SIGHUP, Ctrl-\\ and SIGPIPE, which end any command with one line
(none for SIGPIPE), leaving every file its old or its new self and nothing behind."""

import io
import os
import resource
import shlex
import signal
import subprocess
import time

import pytest
from conftest import LIMIT, STUDY

from study import files

STOPS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE]
# What each folder of started holds, and holds afterwards where nothing is drawn.
LAYOUT = ["bin", "d.png", "file", "s.png", "tmp"]
LONG = "a" * 251 + ".png"


def started(work, name, gnuplot="", path="s.png", **options):
    """`picture stability PATH` started in a folder NAME of WORK that holds an earlier picture
    s.png, a folder d.png with a folder in it and a file: its temporary files in the folder's
    tmp, and where GNUPLOT is given, a gnuplot of the test's own, that shell script, in its bin
    first on PATH. The folder, and the process."""
    folder = os.path.join(work, name)
    for inner in ("bin", "tmp", "d.png/inside"):
        os.makedirs(os.path.join(folder, inner))
    texts = {"s.png": "earlier", "file": "", "bin/gnuplot": "#!/bin/sh\n" + gnuplot}
    for inner, text in texts.items():
        with open(os.path.join(folder, inner), "w") as out:
            out.write(text)
    os.chmod(os.path.join(folder, "bin", "gnuplot"), 0o755)
    fake = os.path.join(folder, "bin") + os.pathsep if gnuplot else ""
    temporary = os.path.join(folder, "tmp")
    environment = dict(os.environ, PATH=fake + os.environ["PATH"], TMPDIR=temporary)
    # A session of its own, so that no stop its gnuplot sends reaches the tests.
    options.update(cwd=folder, env=environment, stderr=subprocess.PIPE, start_new_session=True)
    return folder, subprocess.Popen([STUDY, "picture", "stability", path], **options)


def left(folder):
    """What FOLDER holds afterwards: its names, those in its folder d.png and in its tmp, and the
    first bytes of its picture s.png."""
    with open(os.path.join(folder, "s.png"), "rb") as picture:
        inner = [os.listdir(os.path.join(folder, name)) for name in ("d.png", "tmp")]
        return sorted(os.listdir(folder)), *inner, picture.read(7)


def ended(drawers):
    """How many pids the file DRAWERS lists, a gnuplot of the test's own each, where it is there;
    none of them is left, since each was ended and waited for."""
    with open(drawers) if os.path.exists(drawers) else io.StringIO() as listed:
        pids = [int(pid) for pid in listed.read().split()]
    for pid in pids:
        with pytest.raises(ProcessLookupError):
            os.kill(pid, 0)
    return len(pids)


def test_a_file_replaced_whole(work):
    """A new file gets the mode the umask gives and a replaced one keeps its own; a link is
    followed: the file it names is replaced, and the link stays."""
    kept, link = os.path.join(work, "kept.png"), os.path.join(work, "link.png")
    with open(kept, "wb") as earlier:
        earlier.write(b"earlier")
    os.chmod(kept, 0o600)
    os.symlink("target.png", link)
    umask = os.umask(0o002)
    try:
        for path in (os.path.join(work, "new.png"), kept, link):
            files.replace(path, b"drawn")
    finally:
        os.umask(umask)
    assert sorted(os.listdir(work)) == ["kept.png", "link.png", "new.png", "target.png"]
    assert os.readlink(link) == "target.png"
    for name, mode in (("new.png", 0o664), ("kept.png", 0o600), ("target.png", 0o664)):
        with open(os.path.join(work, name), "rb") as written:
            assert written.read() == b"drawn" and os.fstat(written.fileno()).st_mode & 0o777 == mode


def test_a_picture_that_fails_or_is_stopped(work):
    """All at once, each in a folder of its own, with a gnuplot of the test's own or the real one:
    - one that cannot be drawn or written, one line naming the path the user gave and status 1,
      what was there left as it was and nothing behind; a name the file system takes is taken;
    - a hangup ignored when the command started, as under nohup, stays ignored: the command
      draws on and ends as done;
    - for each stop, a gnuplot that stops the command as soon as it starts, and waits: the
      command ends gnuplot and waits for it, removes its folder, says so in one line (none for
      SIGPIPE) and ends with 128 + n; the earlier picture stays."""
    size = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))  # noqa: E731
    ignored = lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)  # noqa: E731
    cases = [
        # A folder in the way, a file as a folder, a file-size limit, the longest name.
        ("d.png", "", None, 1, "cannot write d.png: Is a directory"),
        ("file/s.png", "", None, 1, "cannot write file/s.png: Not a directory"),
        ("s.png", "", size, 1, "cannot draw s.png: the temporary folder: File too large"),
        (LONG, "", None, 0, None),
        # A gnuplot that draws nothing, and one that hangs the command up as it draws.
        ("s.png", "exit 0\n", None, 1, "gnuplot drew no picture for s.png"),
        ("s.png", "kill -HUP $PPID\nprintf drawing >picture.png\n", ignored, 0, None),
    ]
    drawers = os.path.join(work, "drawers")
    for number in STOPS:
        # Asleep for longer than the time limit, so that a gnuplot left to run fails the test.
        script = "echo $$ >>%s\nkill -%d $PPID\nexec sleep 300\n" % (shlex.quote(drawers), number)
        # As from a terminal, the signal at its default however the tests are run: a background
        # job's ignored SIGINT would stay ignored, as it should.
        default = lambda number=number: signal.signal(number, signal.SIG_DFL)  # noqa: E731
        said = None if number == signal.SIGPIPE else "stopped by %s" % number.name
        cases.append(("s.png", script, default, 128 + number, said))
    pictures = []
    for k, (path, gnuplot, before, _, _) in enumerate(cases):
        pictures.append(started(work, str(k), gnuplot, path, preexec_fn=before))
    for (path, gnuplot, _, status, why), (folder, process) in zip(cases, pictures):
        said = b"study: %s\n" % why.encode() if why else b""
        assert (process.communicate(timeout=LIMIT)[1], process.returncode) == (said, status), path
        kept = b"drawing" if gnuplot and status == 0 else b"earlier"
        names = sorted(LAYOUT + [LONG] if path == LONG else LAYOUT)
        assert left(folder) == (names, ["inside"], [], kept), path
    assert ended(drawers) == len(STOPS)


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
    """Stops at moments spread over the command's start, the engine's imports and its first
    lines, and gnuplot's start: each command ends every gnuplot it started and waits for it, and
    leaves nothing behind; one stopped before the engine's first line is Python's own."""
    drawers = os.path.join(work, "drawers")
    # Asleep for longer than the time limit, so that a gnuplot left to run fails the test.
    script = "echo $$ >>%s\nexec sleep 300\n" % shlex.quote(drawers)
    default = lambda: signal.signal(signal.SIGTERM, signal.SIG_DFL)  # noqa: E731
    pictures = [started(work, str(k), script, preexec_fn=default) for k in range(8)]
    begun = time.monotonic()
    for k, (_, process) in enumerate(pictures):
        # Every 25 ms: gnuplot starts some 90 ms after the command, later under load.
        time.sleep(max(0, begun + k / 40 - time.monotonic()))
        process.send_signal(signal.SIGTERM)
    for folder, process in pictures:
        said = process.communicate(timeout=LIMIT)[1]
        assert (process.returncode, said) in (
            (-signal.SIGTERM, b""),
            (128 + signal.SIGTERM, b"study: stopped by SIGTERM\n"),
        )
        assert left(folder) == (LAYOUT, ["inside"], [], b"earlier")
    ended(drawers)
