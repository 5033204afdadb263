"""Files written for the user: each replaces its target only once whole, all of them or none, and
never through a link or into anything but a regular file."""

import os
import signal
import stat
import tempfile

from . import Refused

# The signals that stop a command; during the renames they wait until the last one is done.
STOPPING = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}


class Stopped(Exception):
    """A stopping signal arrived; the number is the signal's."""


def stop_on_signals():
    """Makes SIGTERM and SIGHUP raise Stopped, as SIGINT raises KeyboardInterrupt, so that every
    `finally` runs and nothing is left half done."""
    def stopped(number, _frame):
        raise Stopped(number)
    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGHUP, stopped)


def check_target(path):
    """Refused unless PATH is a regular file or nothing yet: a FIFO, a folder or a link there is
    never opened, waited on or followed."""
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        return
    if stat.S_ISLNK(mode):
        raise Refused("%s is a symbolic link" % path)
    if not stat.S_ISREG(mode):
        raise Refused("%s is not a regular file" % path)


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


def held_off():
    """Holds the stopping signals off until the returned mask is set again; one that arrives
    meanwhile is acted on then."""
    return signal.pthread_sigmask(signal.SIG_BLOCK, STOPPING)


def install(changes):
    """Each (PATH, DATA) of CHANGES is written whole beside PATH, with PATH's mode, and only once
    all are written are they renamed over their targets. The stopping signals are held off
    throughout, a few writes and renames, so that none can split them or leave a temporary file;
    any failure before the renames changes nothing and leaves nothing."""
    written = []
    held = held_off()
    try:
        for path, data in changes:
            check_target(path)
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
        # Every target checked again before the first rename, so that none fails after it.
        for path, _ in changes:
            check_target(path)
        for path, _ in changes:
            try:
                os.replace(written[0], path)
            except OSError as error:
                raise Refused("%s could not be replaced: %s" % (path, error.strerror))
            written.pop(0)
    finally:
        for temporary in written:
            os.unlink(temporary)
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
