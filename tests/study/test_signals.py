"""The stopping signals as processes, at the moments that chance seldom hits, held there by
strace slowing one system call: while the engine is imported, and during the last rename."""

import os
import signal
import subprocess
import time

import pytest
from conftest import LIMIT, STORED, STUDY

from study import files, rod

traceable = pytest.mark.skipif(
    subprocess.run(["sh", "-c", "strace -qq -o /dev/null true"], stderr=subprocess.DEVNULL).returncode != 0,
    reason="strace is missing or may not trace here")


def traced(call, delay, command, **options):
    """COMMAND under strace, each CALL (a system call) slowed by DELAY seconds; the strace
    process and the command's own pid, once it has started: the child that has left strace's
    program, since strace first forks children of its own to try what the kernel can do."""
    tracer = subprocess.Popen(["strace", "-f", "--seccomp-bpf", "-qq", "-o", os.devnull, "-e", "trace=" + call,
                               "-e", "inject=%s:delay_enter=%d" % (call, delay * 1e6)] + command,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              **options)
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)) as children:
                found = [int(pid) for pid in children.read().split()]
        except FileNotFoundError:
            found = []
        for pid in found:
            if program(pid) not in (b"", b"strace"):
                return tracer, pid
        time.sleep(0.01)
    raise AssertionError("the command under strace did not start")


def program(pid):
    """The first word of process PID's command line; empty once it has ended."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as line:
            return os.path.basename(line.read().split(b"\0")[0])
    except (FileNotFoundError, ProcessLookupError):
        return b""


def blocked(pid):
    """The signals that process PID holds off, from /proc."""
    try:
        with open("/proc/%d/status" % pid) as status:
            mask = int(next(line for line in status if line.startswith("SigBlk:")).split()[1], 16)
    except (FileNotFoundError, StopIteration):
        return set()
    return {n for n in range(1, 65) if mask >> (n - 1) & 1}


def wait_for(ready):
    deadline = time.monotonic() + LIMIT
    while not ready():
        assert time.monotonic() < deadline, "the moment never came"
        time.sleep(0.005)


def temporary_in(folder):
    return lambda: any(name.startswith(".study.") for name in os.listdir(folder))


def stopped(commands):
    """COMMANDS, each (strace process, pid, READY, signal number), all running at once: each is
    sent its signal once its READY() is true. Each one's status, standard output and error."""
    pending = list(commands)
    try:
        deadline = time.monotonic() + LIMIT
        while pending:
            assert time.monotonic() < deadline, "the moment never came"
            ended = [command[0] for command in pending if command[0].poll() is not None]
            assert not ended, "%s ended before its moment: %s" % (ended[0].args, ended[0].communicate())
            for command in [command for command in pending if command[2]()]:
                os.kill(command[1], command[3])
                pending.remove(command)
            time.sleep(0.002)
        return [tracer.communicate(timeout=LIMIT) + (tracer.returncode,) for tracer, _, _, _ in commands]
    finally:
        for tracer, _, _, _ in commands:
            tracer.kill()


def held_by(pid):
    """Whether PID, the engine once the wrapper's shell has made way for Python, holds the
    stops off, as it does while it imports."""
    def ready():
        return b"python" in program(pid) and signal.SIGTERM in blocked(pid)
    return ready


@traceable
def test_a_stop_at_the_start_up_and_during_the_last_rename(repository):
    """All at once. The imports slowed, and each stopping signal to a command of its own: the
    stop waits for the engine's handlers, then ends the command with one line and 128 + n, never
    a traceback. The renames slowed, and a stop once the setter's or a picture's last file is
    being replaced: the change is done, and the command ends as done, silent, with status 0."""
    pictures = os.path.join(repository, "pictures")
    os.mkdir(pictures)
    # figures, which works on a while after the imports, so that a test slowed by a loaded
    # machine still finds the command running when it sends the stop.
    starting = [traced("openat", 0.002, [STUDY, "figures"]) + (number,) for number in sorted(files.STOPPING)]
    setter = traced("rename", 0.6, [os.path.join(repository, "build", "study"), "set", "N", str(STORED.N + 1)])
    drawing = traced("rename", 0.6, [STUDY, "picture", "stability", "s.png"], cwd=pictures)
    ended = stopped([(tracer, pid, held_by(pid), number) for tracer, pid, number in starting] +
                    [setter + (temporary_in(repository), signal.SIGINT),
                     drawing + (temporary_in(pictures), signal.SIGTERM)])
    for (out, said, status), (_, _, number) in zip(ended, starting):
        assert (status, out) == (128 + number, b"")
        assert said.count(b"\n") == 1 and said.startswith(b"study: ") and b"nothing was changed" in said, said
    assert ended[3:] == [(b"", b"", 0)] * 2
    assert rod.read(repository).N == STORED.N + 1
    with open(os.path.join(pictures, "s.png"), "rb") as png:
        assert png.read(4) == b"\x89PNG"
    assert os.listdir(pictures) == ["s.png"]
