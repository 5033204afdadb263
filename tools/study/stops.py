"""What a stop does. Ctrl-C, SIGTERM, SIGHUP and Ctrl-\\ (SIGQUIT) stop a command, and so does
SIGPIPE, from a reader that leaves early or from outside: the first of them is raised as
KeyboardInterrupt, once, so that every `finally` on the way out runs to its end; the children
are ended and waited for; the command ends with one line, none for SIGPIPE, and 128 + n. A
signal ignored when the command started, as under nohup, stays ignored. This module needs
nothing but the standard library, so that a stop during the engine's imports is handled too."""

import contextlib
import os
import signal
import subprocess

STOPS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE)
# The signal that stopped the command, once one has.
caught = []


def stop(number, _frame=None):
    """Raises the first stop as KeyboardInterrupt; a later one finds it already on its way out."""
    if not caught:
        caught.append(number)
        raise KeyboardInterrupt(number)


def install():
    for number in STOPS:
        # SIGPIPE is ignored by Python itself at start-up; a SIGPIPE ignored by the caller
        # cannot be told from it, and is taken as a stop too.
        if number == signal.SIGPIPE or signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, stop)


def status(interrupt):
    """The status of a command stopped by INTERRUPT, its line said on standard error first."""
    number = caught[0] if caught else signal.SIGINT
    if number != signal.SIGPIPE:
        with contextlib.suppress(OSError):
            os.write(2, b"study: stopped by %s\n" % signal.Signals(number).name.encode())
    return 128 + number


@contextlib.contextmanager
def children():
    """A list for the children a command starts with `start`: on the way out, however it comes,
    each still running is ended, with its process group, and each is waited for."""
    started = []
    try:
        yield started
    finally:
        for child in started:
            if child.poll() is None:
                # SIGTERM, so that a child that is itself the engine removes what it made.
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(child.pid, signal.SIGTERM)
            child.wait()


def start(started, command, **options):
    """COMMAND started in a session of its own and added to STARTED, the stops held off for that
    instant alone, so that a stop comes either before the child exists or once it is in STARTED.
    The child starts with the signals as the command found them."""
    held = signal.pthread_sigmask(signal.SIG_BLOCK, STOPS)
    try:
        started.append(
            subprocess.Popen(
                command,
                start_new_session=True,
                preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_SETMASK, held),
                **options,
            )
        )
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
    return started[-1]
