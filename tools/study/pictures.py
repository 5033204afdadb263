"""The two pictures: what each panel plots, computed here and written as data files, and the
drawing, left to gnuplot's scripts in tools/, which read those files and compute nothing. A
picture replaces the earlier one only once whole."""

import hashlib
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

import numpy as np

from . import TOOLS, Refused, accuracy, exact, files, refinement, scheme, stability


def decades(values, above=0):
    """The whole powers of ten around the positive VALUES, with ABOVE more decades above."""
    return 10.0 ** math.floor(math.log10(values.min())), 10.0 ** (math.ceil(math.log10(values.max())) + above)


def padded(low, high):
    """LOW to HIGH widened by a twentieth of their span either way, or by one where they meet."""
    pad = (high - low) / 20 or 1
    return low - pad, high + pad


def thinned(count, across):
    """A step between labels that leaves at most about ACROSS of COUNT, in 1, 2, 5, 10, 20 ..."""
    wanted = count / across
    for unit in (10 ** e * m for e in range(12) for m in (1, 2, 5)):
        if unit >= wanted:
            return unit


def temperature(rod, history):
    """The temperature picture's panels for the report HISTORY (row n - 1 is step n): the
    report and the heat equation after the shown steps, their difference, and every step."""
    difference, _, _, shown = accuracy.summary(rod, history)
    nodes = np.arange(rod.N)
    # At least 400 samples along the rod, the nodes among them.
    samples = np.linspace(0, rod.M, rod.M * max(20, math.ceil(400 / rod.M)) + 1)
    change = history - rod.Tstart
    spread = float(np.abs(change).max()) or 1.0
    # A margin round every range, so that no point sits on a frame.
    low, high = padded(min(rod.range[0], history.min()), max(rod.range[1], history.max()))
    shown_difference = difference[np.array(shown) - 1]
    difference_low, difference_high = padded(min(0, shown_difference.min()), max(0, shown_difference.max()))
    # The colour scale labelled at the start and at changes either way of about a tenth, a half
    # and the whole of the largest round size the spread reaches, each at the nearest whole tenth
    # of that size, so that its label stays short however far the interior goes; where the
    # interior reaches them.
    unit = max(u for u in (10.0 ** e * m for e in range(-3, 30) for m in (1, 2, 5)) if u <= spread)
    tenth = unit / 10
    near = [rod.Tstart] + [round((rod.Tstart + d * unit) / tenth) * tenth for d in (-1, -0.5, -0.1, 0.1, 0.5, 1)]
    labels = [t - rod.Tstart for t in sorted(near) if history.min() <= t <= history.max()] or \
        [change.min(), change.max()]
    squeezed = np.sign(change) * np.sqrt(np.abs(change))
    panels = {
        "points": [np.column_stack((nodes, np.concatenate(([rod.Tmin], history[n - 1], [rod.Tmax]))))
                   for n in shown],
        "exact": [np.column_stack((samples, exact.solution(rod, samples * rod.L, n * rod.time)))
                  for n in shown],
        "steady": [np.column_stack((samples, rod.steady(samples * rod.L)))],
        "difference": [np.column_stack((nodes[1:-1], difference[n - 1])) for n in shown],
        # A cell a node and step, drawn as a box: any count of either, a single one included.
        "map": [np.column_stack((np.tile(nodes[1:-1], rod.steps), np.repeat(np.arange(1, rod.steps + 1),
                                 rod.interior), squeezed.ravel()))],
    }
    settings = {
        "title": "Heat conduction along a rod of %d nodes, ends held at %g and %g\n{/*0.8 spacing "
                 "L = %g, time step %g, mnoj = time step * K / (C L^2) = %g}" % (
                     rod.N, rod.Tmin, rod.Tmax, rod.L, rod.time, rod.mnoj),
        "map_title": "Every step at a glance, the interior nodes: cooler than the starting %g in "
                     "blue, warmer in red" % rod.Tstart,
        "shown": len(shown), "last_node": rod.M, "length": rod.length, "spacing": rod.L,
        "node_tics": thinned(rod.N, 20), "position_tics": 2 * thinned(rod.N, 20) * rod.L,
        "low": low, "high": high, "difference_low": difference_low, "difference_high": difference_high,
        "steps": rod.steps, "step_tics": thinned(rod.steps, 10),
        "spread": math.sqrt(spread),
    }
    arrays = {"shown_step": shown, "shown_time": [n * rod.time for n in shown],
              "colour_label": ["%g" % (rod.Tstart + d) for d in labels],
              "colour_at": [math.copysign(math.sqrt(abs(d)), d) for d in labels]}
    return panels, settings, arrays


def stability_picture(rod):
    """The stability picture's panels: every mode's |g_j| against the time step, a close-up of
    the limit, and the rod under the time steps tried, after some steps and over many."""
    modes = rod.interior
    half, limit = rod.step_for(0.5), stability.limit_step(rod)
    below, above, _ = stability.tried(rod)
    unit = 10 ** math.floor(math.log10(above))
    end = math.ceil(1.06 * above / unit) * unit
    near_from = 0.976 * half
    near_to = max(1.04 * half, limit + 0.016 * half, limit + 0.05 * (limit - near_from))
    closest = max(1, modes - 2)

    def factors(dt, first):
        g = np.array([scheme.factors(rod, rod.factor_for(d)) for d in dt])
        return np.column_stack((dt, np.abs(g[:, first - 1:])))
    dt = np.linspace(0, end, 701)
    near = np.linspace(near_from, near_to, 701)
    runs = stability.runs(rod)
    far = np.concatenate([distance for _, _, _, distance in runs])
    # The panel spans the runs below and at the limit and the ends, and the run above where it
    # stays within as much again either way; further out, which it may grow to without end, it
    # is clipped, so that it cannot flatten the others.
    profiles = np.concatenate([runs[0][1], runs[2][1]])
    low, high = min(profiles.min(), rod.Tmin, rod.Tmax), max(profiles.max(), rod.Tmin, rod.Tmax)
    sawtooth, span = runs[1][1], high - low or 1
    clipped = not (low - span <= sawtooth.min() and sawtooth.max() <= high + span)
    if not clipped:
        low, high = min(low, sawtooth.min()), max(high, sawtooth.max())
    pad = 0.08 * (high - low or 1)
    labels = closeup_labels(rod, closest, near_from, near_to)
    unnamed = [(math.nan, math.nan)] * (modes - closest + 1)
    panels = {
        "factors": [factors(dt, 1)],
        "closeup": [factors(near, closest)],
        "profiles": [np.column_stack((np.arange(rod.N), profile)) for _, profile, _, _ in runs],
        "distance": [np.column_stack((every, distance)) for _, _, every, distance in runs],
    }
    # Where every run lies on the straight line, the distance panel says so on its decade.
    shown_far = far[far > 0] if (far > 0).any() else np.array([0.1, 10])
    settings = {
        "title": "Where the scheme stops being stable on a rod of %d nodes\n{/*0.8 spacing L = %g; "
                 "each step multiplies grid mode j by g_j = 1 - 4 mnoj sin^2(j {/Symbol p} / %d), "
                 "mnoj = time step * K / (C L^2)}" % (rod.N, rod.L, 2 * rod.M),
        "modes": modes, "closest": closest, "mode_tics": 1 if modes <= 20 else thinned(modes, 10),
        "time_step": rod.time, "half_step": half, "limit_step": limit, "axis_end": end,
        "axis_unit": unit, "near_from": near_from, "near_to": near_to,
        "time_step_near": int(near_from < rod.time < near_to), "closeup_key": int(labels is None),
        "time_step_left": int(rod.time < 0.5 * end),
        "after": stability.AFTER, "runs": stability.RUNS, "last_node": rod.M,
        "node_tics": 2 * thinned(rod.N, 20), "low": low - pad, "high": high + pad,
        "far_low": decades(shown_far)[0], "far_high": decades(shown_far)[1],
        "far_note": "" if (far > 0).any() else "every run lies on the straight line",
        "Tmin": rod.Tmin, "Tmax": rod.Tmax,
        "palette": palette(modes),
    }
    shown_step = stability.shown_limit(rod)[1]
    tried = ["%g, below the limit" % below, "%g, above the limit" % above, "%g, the limit" % shown_step]
    arrays = {"profile_label": [tried[0], tried[1] + (", clipped" if clipped else ""), tried[2]],
              "tried_label": tried,
              "label_x": [x for x, _ in labels or unnamed], "label_y": [y for _, y in labels or unnamed]}
    settings["limit_label"] = "this grid's limit: %g" % shown_step
    # The label of mnoj = 1/2, about a sixth of the close-up's width, fits to the left of its
    # line, or goes the other way; the limit's, about a quarter, always has room on its left.
    settings["half_label_left"] = int(half - near_from > 0.17 * (near_to - near_from))
    return panels, settings, arrays


def closeup_labels(rod, closest, near_from, near_to):
    """Where each close-up line is named on itself: inside the close-up, the shorter modes, which
    are steeper, further left, and clear of the other lines and labels; NaN for a line outside
    the close-up. A label is about an eighth of the panel wide and a twelfth of |g| = 0.1 high.
    None, so that a key names the lines, where a line inside has no such place."""
    modes, half = rod.interior, rod.step_for(0.5)
    width, height = (near_to - near_from) / 8, 0.012
    x = np.concatenate(([half * (1 - 0.0192 + 0.0192 * (modes - j)) for j in range(closest, modes + 1)],
                        near_from + (near_to - near_from) * np.arange(1, 100) / 100))
    g = np.abs([scheme.factors(rod, rod.factor_for(d))[closest - 1:] for d in x])
    inside = (near_from + width / 2 < x) & (x < near_to - width / 2)
    spots = []
    for k in range(modes - closest + 1):
        shown = inside & (0.905 < g[:, k]) & (g[:, k] < 1.035)
        clear = shown & np.all((np.abs(g - g[:, [k]]) > height) | (np.arange(g.shape[1]) == k), axis=1)
        for spot_x, spot_y in filter(lambda spot: not math.isnan(spot[0]), spots):
            clear &= (np.abs(x - spot_x) > width) | (np.abs(g[:, k] - spot_y) > height)
        # The line's own place first, then from left to right.
        found = [i for i in [k] + list(range(modes - closest + 1, len(x))) if clear[i]]
        if shown.any() and not found:
            return None
        spots.append((x[found[0]], g[found[0], k]) if found else (math.nan, math.nan))
    return spots


def convergence(rod):
    """The convergence picture's lines: the largest difference against the spacing, mnoj kept
    at the program's and at 1/6, and against the time step alone, with guide lines of slope 2
    and 1 through each panel's finest point."""
    def line(found, spacing):
        return np.array([(grid.L if spacing else grid.time, d) for grid, _, d in found
                         if d is not None and d > 0]).reshape(-1, 2)

    def guide(points, slope):
        """A line of SLOPE a third below the finest point, beside the data rather than on it."""
        if not len(points):
            return [np.array([(math.nan, math.nan)])]
        (x0, y0), x1 = points[np.argmin(points[:, 0])], points[:, 0].max()
        return [np.array([(x0, y0 / 3), (x1, y0 / 3 * (x1 / x0) ** slope)])]
    sixths = refinement.grids(rod, refinement.SIXTH)
    program, sixth = line(refinement.grids(rod), True), line(sixths, True)
    time = line(refinement.in_time(rod), False)
    # A start on the straight line, or a rod settled long before the time compared, differs from
    # the heat equation nowhere: each panel says so.
    nothing = "no difference to show: each is nothing to a double's precision"
    flat = not len(sixth) or not len(time)
    if flat:
        sixth = time = np.array([(math.nan, math.nan)])
    # A line with no stable grid is left out, and the slope-2 guide follows the other where the
    # program's has fewer than two points to span.
    panels = {"sixth": [sixth], "time": [time], "time_guide": guide(time, 1),
              "spacing_guide": guide(program if len(program) > 1 else sixth, 2)}
    if len(program):
        panels["program"] = [program]
    # One decade more above the lines, for the key.
    spacing_low, spacing_high = decades(np.concatenate(
        (program[:, 1], sixth[:, 1], panels["spacing_guide"][0][:, 1])), 1) if not flat else (1e-3, 10)
    time_low, time_high = decades(np.concatenate((time[:, 1], panels["time_guide"][0][:, 1])), 1) \
        if not flat else (1e-3, 10)
    # The whole decades round the grids' spacings and time steps, as gnuplot would take them.
    spacing_left, spacing_right = decades(np.array([grid.L for grid, _, _ in sixths]))
    time_left, time_right = decades(np.array([run.time for run, _, _ in refinement.in_time(rod)]))
    settings = {"title": "How the difference from the heat equation shrinks as the grid is refined, "
                         "at t = %g\n{/*0.8 a rod of %d nodes at first, spacing L = %g, time step %g, "
                         "mnoj = %g}" % (rod.steps * rod.time, rod.N, rod.L, rod.time, rod.mnoj),
                "program_label": "mnoj = %g kept, the program's" % rod.mnoj,
                "spacing_note": nothing if flat else unstable_on(refinement.grids(rod), "grids at the program's mnoj"),
                "time_note": nothing if flat else unstable_on(refinement.in_time(rod), "time steps"),
                "sixth_label": "mnoj = 1/6 kept, at t = %g" % refinement.moment(sixths),
                "time_label": "spacing %g kept, time step halved" % rod.L,
                "program_shown": int(len(program) > 0),
                "spacing_low": spacing_low, "spacing_high": spacing_high,
                "spacing_left": spacing_left, "spacing_right": spacing_right,
                "time_left": time_left, "time_right": time_right,
                "time_low": time_low, "time_high": time_high}
    return panels, settings, {}


def unstable_on(found, what):
    """A word of the runs of FOUND that are unstable, and so have no point: "N of the WHAT"."""
    unstable = sum(difference is None for _, _, difference in found)
    return "%d of the %d %s are unstable" % (unstable, len(found), what) if unstable else ""


def palette(modes):
    """One colour a mode: light to dark for the long modes, and one of its own for each of the
    four shortest, which meet the limit first."""
    own = min(modes, 4)
    colours = ["#1b9e77", "#7570b3", "#e7298a", "#000000"][4 - own:]
    parts = ['0.5 "#fee8c8", %g "#b30000"' % (modes - own + 0.5)] if modes > own else []
    for k, colour in enumerate(colours, 1):
        parts.append('%g "%s", %g "%s"' % (modes - own + k - 0.5, colour, modes - own + k + 0.5, colour))
    return ", ".join(parts)


def gnuplot_value(value):
    if isinstance(value, str):
        return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return "NaN" if math.isnan(value) else "%.10g" % value


def inputs(panels, settings, arrays):
    """What gnuplot draws from: each panel's blocks as a data file, two blank lines between
    blocks, and the settings and arrays as settings.gp; ten digits, far finer than a picture
    shows and coarse enough that another build of numpy gives the same text."""
    found = {name + ".dat": "\n\n\n".join("\n".join(" ".join("%.10g" % v for v in row) for row in block)
                                          for block in blocks) + "\n" for name, blocks in panels.items()}
    found["settings.gp"] = "".join("%s = %s\n" % (name, gnuplot_value(value)) for name, value in settings.items()) + \
        "".join("array %s[%d] = [%s]\n" % (name, len(values), ", ".join(gnuplot_value(v) for v in values))
                for name, values in arrays.items())
    return found


def digest(name, data):
    """The digest of what the picture NAME is drawn from: its script and its data."""
    whole = hashlib.sha256()
    with open(os.path.join(TOOLS, name + ".gp"), "rb") as script:
        whole.update(script.read())
    for file, text in sorted(inputs(*data).items()):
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
    return png[:header] + struct.pack(">I", len(chunk) - 4) + chunk + struct.pack(">I", zlib.crc32(chunk)) + png[header:]


def draw(name, data, picture):
    """Draws the picture NAME (tools/NAME.gp) from DATA, (panels, settings, arrays), at PICTURE,
    in a folder of its own, removed afterwards whatever happens, and replaces an earlier picture
    only once the new one is whole; the picture keeps the digest of what it is drawn from.
    gnuplot runs without its start-up file, and with a home and a locale of the engine's, so that
    nothing of the user's set-up, fonts included, reaches the picture."""
    if shutil.which("gnuplot") is None:
        raise Refused("gnuplot is needed to draw, and it is not installed")
    with tempfile.TemporaryDirectory(prefix="study.") as private:
        for file, text in inputs(*data).items():
            with open(os.path.join(private, file), "w") as out:
                out.write(text)
        drawn = subprocess.run(["gnuplot", "-d", os.path.join(TOOLS, name + ".gp")], cwd=private,
                               env={"PATH": os.environ.get("PATH", os.defpath), "HOME": private, "LC_ALL": "C.UTF-8"},
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if drawn.returncode != 0:
            last = [line for line in drawn.stderr.decode(errors="replace").splitlines() if line.strip()]
            raise Refused("gnuplot could not draw %s%s" % (picture, ": " + last[-1] if last else ""))
        with open(os.path.join(private, "picture.png"), "rb") as png:
            files.replace(picture, tagged(png.read(), digest(name, data)))


# The pictures by name, and whether each reads the report on standard input.
PICTURES = {"temperature": (temperature, True), "stability": (stability_picture, False),
            "convergence": (convergence, False)}
