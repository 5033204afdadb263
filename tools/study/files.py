"""Files written for the user: each replaces its target only once whole, all of them or none,
never through a link or into anything but a regular file, never over a read-only one or an edit
made since it was read; and the stopping signals, which wait while that is done."""

import contextlib
import fcntl
import os
import signal
import stat
import tempfile

from . import Refused

# The signals that stop a command; during the renames they wait until the last one is done.
STOPPING = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}
# Whether the last file of this command is replaced: a stop then has nothing left to stop.
replaced = False


class Stopped(Exception):
    """A stopping signal arrived before anything was changed; the number is the signal's."""


def stop_on_signals():
    """Makes the first stopping signal raise Stopped, so that every `finally` runs and nothing is
    left half done. A further one, or one after the last file is replaced, is let pass: the
    clean-up runs to its end, and a finished change is told as one."""
    global replaced
    replaced = False
    taken = []

    def stopped(number, _frame):
        if not taken and not replaced:
            taken.append(number)
            raise Stopped(number)
    for number in STOPPING:
        signal.signal(number, stopped)


def held_off():
    """Holds the stopping signals off until the returned mask is set again; one that arrives
    meanwhile is acted on then."""
    return signal.pthread_sigmask(signal.SIG_BLOCK, STOPPING)


def let_in():
    """For a child started while they are held off: the stopping signals, given back."""
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOPPING)


@contextlib.contextmanager
def exclusive(top):
    """The repository TOP held for one refresh or setter at a time. The top folder is never
    replaced, so a lock on it holds throughout."""
    lock = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    try:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise Refused("another refresh or setter is running in this repository")
        yield
    finally:
        os.close(lock)


def check_target(path):
    """Refused unless PATH is a regular file or nothing yet: a FIFO, a folder or a link there is
    never opened, waited on or followed. Its mode, or None where there is nothing."""
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        return None
    if stat.S_ISLNK(mode):
        raise Refused("%s is a symbolic link" % path)
    if not stat.S_ISREG(mode):
        raise Refused("%s is not a regular file" % path)
    return mode


def check_writable(path):
    """As check_target, and Refused where its owner has made PATH read-only."""
    mode = check_target(path)
    if mode is not None and not mode & stat.S_IWUSR:
        raise Refused("%s is read-only" % path)


def read_target(path):
    """The bytes of PATH, or None where there is no file; checked as check_target does, and
    opened so that nothing that appears there meanwhile can be waited on or followed."""
    check_target(path)
    try:
        handle = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except FileNotFoundError:
        return None
    except OSError as error:
        raise Refused("cannot read %s: %s" % (path, error.strerror))
    with os.fdopen(handle, "rb") as target:
        if not stat.S_ISREG(os.fstat(target.fileno()).st_mode):
            raise Refused("%s is not a regular file" % path)
        return target.read()


def install(changes):
    """Each (PATH, READ, DATA) of CHANGES: DATA is written whole beside PATH, with PATH's mode,
    and only once all are written, and every PATH still holds READ, the bytes read before it was
    worked out (None for no file), are they renamed over their targets. The stopping signals are
    held off throughout, a few writes and renames, so that none can split them or leave a
    temporary file; any failure before the renames changes nothing and leaves nothing."""
    global replaced
    written = []
    held = held_off()
    try:
        for path, _, data in changes:
            check_writable(path)
            try:
                mode = os.stat(path).st_mode & 0o7777
            except FileNotFoundError:
                umask = os.umask(0)
                os.umask(umask)
                mode = 0o666 & ~umask
            try:
                handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path) or ".", prefix=".study.")
                written.append(temporary)
                with os.fdopen(handle, "wb") as out:
                    out.write(data)
                os.chmod(temporary, mode)
            except OSError as error:
                raise Refused("cannot write beside %s: %s" % (path, error.strerror))
        # Every target checked again before the first rename, so that none fails after it and
        # none is replaced over an edit made meanwhile.
        for path, read, _ in changes:
            check_writable(path)
            if read_target(path) != read:
                raise Refused("%s was changed meanwhile: nothing was replaced" % path)
        for path, _, _ in changes:
            try:
                os.replace(written[0], path)
            except OSError as error:
                raise Refused("%s could not be replaced: %s" % (path, error.strerror))
            written.pop(0)
        replaced = True
    finally:
        for temporary in written:
            os.unlink(temporary)
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
