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
    process and the command's own pid, once it has started."""
    tracer = subprocess.Popen(["strace", "-f", "--seccomp-bpf", "-qq", "-o", os.devnull, "-e", "trace=" + call,
                               "-e", "inject=%s:delay_enter=%d" % (call, delay * 1e6)] + command,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              **options)
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)) as children:
                found = children.read().split()
        except FileNotFoundError:
            found = []
        if found:
            return tracer, int(found[0])
        time.sleep(0.01)
    raise AssertionError("the command under strace did not start")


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


@traceable
def test_a_stop_during_the_start_up():
    """The imports slowed, and each stopping signal to a command of its own, all at once: the
    stop waits for the engine's handlers, then ends the command with one line and 128 + n,
    never a traceback."""
    started = [(number,) + traced("openat", 0.002, [STUDY, "shape"]) for number in sorted(files.STOPPING)]
    try:
        for number, _, pid in started:
            wait_for(lambda: signal.SIGTERM in blocked(pid))
            os.kill(pid, number)
        for number, tracer, _ in started:
            out, said = tracer.communicate(timeout=LIMIT)
            assert (tracer.returncode, out) == (128 + number, b"")
            assert said.count(b"\n") == 1 and said.startswith(b"study: ") and \
                b"nothing was changed" in said, said
    finally:
        for _, tracer, _ in started:
            tracer.kill()


def temporary_in(folder):
    return lambda: any(name.startswith(".study.") for name in os.listdir(folder))


@traceable
def test_a_stop_during_the_last_rename_of_the_setter(repository):
    """Once the last file is replaced the change is done: the setter ends as done, silent, with
    status 0, and main.cpp holds the new value."""
    study = os.path.join(repository, "build", "study")
    tracer, pid = traced("rename", 0.3, [study, "set", "N", str(STORED.N + 1)])
    try:
        wait_for(temporary_in(repository))
        os.kill(pid, signal.SIGINT)
        out, said = tracer.communicate(timeout=LIMIT)
    finally:
        tracer.kill()
    assert (tracer.returncode, out, said) == (0, b"", b"")
    assert rod.read(repository).N == STORED.N + 1


@traceable
def test_a_stop_during_the_rename_of_a_picture(work):
    tracer, pid = traced("rename", 0.3, [STUDY, "picture", "stability", "s.png"], cwd=work)
    try:
        wait_for(temporary_in(work))
        os.kill(pid, signal.SIGTERM)
        out, said = tracer.communicate(timeout=LIMIT)
    finally:
        tracer.kill()
    assert (tracer.returncode, out, said) == (0, b"", b"")
    with open(os.path.join(work, "s.png"), "rb") as png:
        assert png.read(4) == b"\x89PNG"
    assert os.listdir(work) == ["s.png"]

