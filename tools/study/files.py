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
    temporary = os.path.join(
        os.path.dirname(target), ".%s.%s" % (os.path.basename(target), secrets.token_hex(4))
    )
    try:
        with open(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666), "wb") as out:
            out.write(data)
        with contextlib.suppress(FileNotFoundError):
            shutil.copymode(target, temporary)
        os.replace(temporary, target)
    except OSError as error:
        raise Refused("cannot write %s: %s" % (path, error.strerror))
    finally:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
