"""The drawing: the ranges and tics a panel shows, which every picture shares; a picture's data
written as files for gnuplot, gnuplot run on its script in tools/ in a temporary folder, several
at once, and the PNG, which keeps a digest of what it is drawn from, put in place whole."""

import hashlib
import math
import os
import re
import secrets
import shutil
import struct
import subprocess
import tempfile
import zlib

import numpy as np

from . import TOOLS, Refused, files, stops


def thinned(count, across):
    """A step between labels that leaves at most about ACROSS of COUNT, in 1, 2, 5, 10, 20 ..."""
    return next(
        unit
        for unit in (10**e * m for e in range(12) for m in (1, 2, 5))
        if unit >= count / across
    )


def span(values, around):
    """The range a panel shows, padded by a twentieth: the values AROUND, which must show, and
    VALUES where none lies further out than the span of AROUND again; else AROUND alone. And
    whether some of VALUES are left out."""
    low, high = min(around), max(around)
    reach = (high - low) or max(abs(low), 1)
    whole = (
        bool(np.isfinite(values).all())
        and low - reach <= values.min()
        and values.max() <= high + reach
    )
    if whole:
        low, high = min(low, values.min()), max(high, values.max())
    pad = (high - low) / 20 or 1
    return low - pad, high + pad, not whole


def decades(values, above=0):
    """The whole powers of ten around the positive finite VALUES, with ABOVE more decades above."""
    values = values[np.isfinite(values) & (values > 0)]
    if not len(values):
        return 0.1, 10.0 ** (1 + above)
    return 10.0 ** math.floor(math.log10(values.min())), 10.0 ** (
        math.ceil(math.log10(values.max())) + above
    )


def gnuplot_value(value):
    if isinstance(value, str):
        return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return "NaN" if math.isnan(value) else "%.10g" % value


def inputs(panels, settings, arrays):
    """What gnuplot draws from: each panel's blocks as a data file, two blank lines between
    blocks, and the settings and arrays as settings.gp; ten digits, far finer than a picture
    shows and coarse enough that another build of numpy gives the same text."""
    found = {
        name
        + ".dat": "\n\n\n".join(
            "\n".join(" ".join("%.10g" % v for v in row) for row in block) for block in blocks
        )
        + "\n"
        for name, blocks in panels.items()
    }
    found["settings.gp"] = "".join(
        "%s = %s\n" % (name, gnuplot_value(value)) for name, value in settings.items()
    ) + "".join(
        "array %s[%d] = [%s]\n" % (name, len(values), ", ".join(gnuplot_value(v) for v in values))
        for name, values in arrays.items()
    )
    return found


def digest(name, drawn):
    """The digest of what the picture NAME is drawn from: its script and its files DRAWN."""
    whole = hashlib.sha256()
    with open(os.path.join(TOOLS, name + ".gp"), "rb") as script:
        whole.update(script.read())
    for file, text in sorted(drawn.items()):
        whole.update(b"\0%s\0%s" % (file.encode(), text.encode()))
    return whole.hexdigest()


def drawn_from(path):
    """The digest that the picture at PATH keeps of what it was drawn from, or None."""
    try:
        with open(path, "rb") as png:
            found = re.search(rb"tEXtstudy\0([0-9a-f]{64})", png.read())
    except FileNotFoundError:
        return None
    return found and found.group(1).decode()


def tagged(png, text):
    """The PNG with a text chunk "study" holding TEXT, right after its header chunk."""
    chunk = b"tEXtstudy\0" + text.encode()
    header = 8 + 25
    return (
        png[:header]
        + struct.pack(">I", len(chunk) - 4)
        + chunk
        + struct.pack(">I", zlib.crc32(chunk))
        + png[header:]
    )


def start(started, name, drawn, folder, path):
    """gnuplot started on tools/NAME.gp in FOLDER, with the files DRAWN written there, for the
    picture at PATH: without its start-up file, and with a home and a locale of the engine's, so
    that nothing of the user's set-up, fonts included, reaches the picture."""
    try:
        os.mkdir(folder)
        for file, text in drawn.items():
            with open(os.path.join(folder, file), "w") as out:
                out.write(text)
    except OSError as error:
        raise Refused("cannot draw %s: the temporary folder: %s" % (path, error.strerror))
    return stops.start(
        started,
        ["gnuplot", "-d", os.path.join(TOOLS, name + ".gp")],
        cwd=folder,
        env={"PATH": os.environ.get("PATH", os.defpath), "HOME": folder, "LC_ALL": "C.UTF-8"},
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )


def drawn_picture(drawer, folder, path):
    """The PNG that DRAWER drew in FOLDER for PATH, or Refused."""
    said = drawer.communicate()[1]
    if drawer.returncode != 0:
        last = [line for line in said.decode(errors="replace").splitlines() if line.strip()]
        raise Refused("gnuplot could not draw %s%s" % (path, ": " + last[-1] if last else ""))
    try:
        with open(os.path.join(folder, "picture.png"), "rb") as png:
            return png.read()
    except FileNotFoundError:
        raise Refused("gnuplot drew no picture for %s" % path)


def draw(jobs, told=lambda name: None):
    """Draws each of JOBS, (name, files, path), all at once, in folders of their own within one
    temporary folder that goes afterwards whatever happens, a stop during its removal too; then replaces each earlier picture,
    only once every new one is whole, and tells its NAME. Each picture keeps the digest of what it
    is drawn from."""
    if jobs and shutil.which("gnuplot") is None:
        raise Refused("gnuplot is needed to draw, and it is not installed")
    paths = [path for _, _, path in jobs]
    # Named before it is made, so that the removal below knows it however early a stop comes.
    private = os.path.join(tempfile.gettempdir(), "study.%s" % secrets.token_hex(4))
    try:
        try:
            os.mkdir(private, 0o700)
        except OSError as error:
            raise Refused(
                "cannot draw %s: no temporary folder: %s" % (", ".join(paths), error.strerror)
            )
        with stops.children() as started:
            folders = [os.path.join(private, str(k)) for k in range(len(jobs))]
            drawers = [start(started, *job[:2], f, job[2]) for job, f in zip(jobs, folders)]
            drawings = [drawn_picture(*job) for job in zip(drawers, folders, paths)]
        for (name, drawn, path), png in zip(jobs, drawings):
            files.replace(path, tagged(png, digest(name, drawn)))
            told(name)
    finally:
        try:
            shutil.rmtree(private, ignore_errors=True)
        finally:
            # Once more where a stop cut the removal short: that stop is on its way out already,
            # and no later one can cut this.
            shutil.rmtree(private, ignore_errors=True)
