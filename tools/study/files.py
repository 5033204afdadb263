"""Files written for the user: each replaces its old self only once it is whole."""

import contextlib
import os
import secrets
import shutil

from . import Refused


def replace(path, data):
    """DATA written whole beside PATH, then moved over it in one rename, so that PATH is always
    its old self or its new self. A link at PATH is followed: the file it names gets DATA and the
    link stays. A replaced file keeps its mode; a new one gets the mode the umask gives."""
    target = os.path.realpath(path)
    # A short name, so that any name the file system takes for PATH is taken.
    temporary = os.path.join(os.path.dirname(target), ".study-%s" % secrets.token_hex(3))
    try:
        with open(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666), "wb") as out:
            out.write(data)
        with contextlib.suppress(FileNotFoundError):
            shutil.copymode(target, temporary)
        os.replace(temporary, target)
    except OSError as error:
        raise Refused("cannot write %s: %s" % (path, error.strerror))
    finally:
        # Gone where it was renamed, and never made where its folder cannot hold it.
        with contextlib.suppress(OSError):
            os.unlink(temporary)
