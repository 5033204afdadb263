"""The pictures by what gnuplot draws: each panel's points, through its own script, against the
program's report, the heat equation, the scheme stepped and the tables; its scales, ranges and
notes. And the picture command: every picture drawn whole, the user's set-up kept out, and the
digest a picture keeps."""

import functools
import math
import os
import pathlib
import re
import shutil
import struct
import subprocess
import zlib
from subprocess import PIPE

import numpy as np
import pytest
from conftest import EDGES, HEAT, LIMIT, SOURCE, STORED, STUDY, based, cells, run, scratch

from study import drawing, exact, pictures, report, scheme, scheme_pictures, schemes, stability
from study import tables

# The tests' hook in each picture's script, run just before each plot: it has the panel write the
# points it draws to a table, to full precision, and tell its ranges, scales, title and labels.
HOOK = (
    'n = exists("n") ? n + 1 : 1; set table sprintf("panel%d.txt", n); set format x "%.17g"; '
    'set format y "%.17g"; set format x2 "%.17g"; set format cb "%.17g"; print "==== panel"; '
    "show xrange; show yrange; show cbrange; show logscale; show title; show ylabel; show label"
)

# Rods of this file's own: a long rod whose few moving nodes are shown close up from both ends,
# and one whose start is at an end, so that only the far end jumps; and one whose moving nodes
# are a little more than a tenth of its interior, which is shown whole.
EDGES = {**EDGES, "250 nodes": dict(N=250), "250 nodes, start at an end": dict(N=250, Tstart=100.0)}
EDGES["150 nodes"] = dict(N=150)
# The pictures drawn for each rod, a rod a branch of what a picture draws: the general case, the
# fewest nodes, a log map of many steps, a start on the line that moves nothing, runs above the
# limit that leave the range or grow beyond a double, marks of some of many modes, close-ups.
DRAWN_FOR = {
    "the tests' own": "temperature stability convergence schemes-start schemes-cost transient",
    "three nodes": "temperature stability schemes-factors schemes-start",
    "both ends equal": "temperature schemes-factors",
    "the start on the line": "temperature stability convergence schemes-start schemes-cost transient",
    "above the limit": "stability schemes-factors",
    "between 1/2 and the limit": "convergence transient",
    "grown beyond a double": "temperature stability convergence",
    "250 nodes": "temperature schemes-start",
    "250 nodes, start at an end": "schemes-start",
    "150 nodes": "temperature",
}


def rods(name):
    """The rods the picture NAME is drawn for."""
    return [rod for rod, names in DRAWN_FOR.items() if name in names.split()]


def table(text):
    """The curves of a panel's table: each its title, or None, and its points, NaN where
    undefined."""
    curves = []
    for block in re.split(r"^# Curve \d+ of \d+, \d+ points$", text, flags=re.M)[1:]:
        title = re.search(r'^# Curve title: "(.*)"$', block, re.M)
        columns = len(re.search(r"^# (.*) type$", block, re.M).group(1).split())
        rows = [line.split()[:-1] for line in block.splitlines() if line and line[0] != "#"]
        curves.append((title and title.group(1), np.array(rows, dtype=float).reshape(-1, columns)))
    return curves


def panels(folder, process):
    """What gnuplot draws in FOLDER: a dictionary a panel, of its curves, its ranges by axis, its
    logarithmic axes, its title, its y axis's label and its labels; each panel legible."""
    said = process.communicate(timeout=LIMIT)[1].decode()
    assert process.returncode == 0, said
    found, number = [], r"([-+0-9.e]+)"
    for k, told in enumerate(said.split("==== panel\n")[1:], 1):
        ranges = re.findall(r"set (\w+)range \[ %s : %s \]" % (number, number), told)
        found.append(
            {
                "curves": table(pathlib.Path(folder, "panel%d.txt" % k).read_text()),
                "range": {axis: (float(low), float(high)) for axis, low, high in ranges},
                "log": set(re.search(r"logscaling on (.*)", told).group(1).split()) - {"none"},
                "title": re.search(r'title is "(.*)", offset', told).group(1),
                "ylabel": re.search(r'ylabel is "(.*)", offset', told).group(1),
                "labels": [t for t in re.findall(r'label \d+ "(.*?)" at', told, re.S) if t],
            }
        )
    legible(found)
    return found


@functools.cache
def drawn(name):
    """What gnuplot draws of the picture NAME for each of its rods, by rod, through the picture's
    own script with the hook, from the files that the engine writes for it: every rod's drawn at
    once, each by a gnuplot of its own in a folder of its own."""
    started = {}
    try:
        for rod in rods(name):
            grid, folder = based(**EDGES[rod]), scratch("drawn.")
            history = lambda: report.printed(scheme.stepped(grid))
            for file, text in pictures.picture_files(name, grid, history).items():
                pathlib.Path(folder, file).write_text(text)
            script = os.path.join(SOURCE, "tools", name + ".gp")
            command = ["gnuplot", "-d", "-e", "panel = '%s'" % HOOK, script]
            started[rod] = folder, subprocess.Popen(command, cwd=folder, stderr=PIPE)
        return {key: panels(*job) for key, job in started.items()}
    finally:
        for folder, drawer in started.values():
            drawer.kill()
            drawer.wait()
            shutil.rmtree(folder)


def picture(name, rod):
    """The rod named ROD, and what gnuplot draws of the picture NAME for it."""
    return based(**EDGES[rod]), drawn(name)[rod]


def legible(panels):
    """Checks that every panel keys only what it draws, each titled curve with a point within its
    ranges, and says no line of its labels twice."""
    for panel in panels:
        for title, points in panel["curves"]:
            within = np.ones(len(points), bool)
            for column, axis in enumerate("xy"):
                low, high = panel["range"][axis]
                values, slack = points[:, column], 1e-6 * (high - low)
                within &= (low - slack <= values) & (values <= high + slack)
                within &= values > 0 if axis in panel["log"] else True
            assert not title or within.any(), "%s is keyed, and not drawn" % title
        lines = [line for label in panel["labels"] for line in label.split("\\n")]
        assert len(lines) == len(set(lines)), "a line said twice: %s" % lines


def curves(panel, pattern):
    """The curves of PANEL whose titles match PATTERN, each with the pattern's groups."""
    found = [(re.fullmatch(pattern, title or ""), points) for title, points in panel["curves"]]
    return [(match.groups(), points) for match, points in found if match]


def inside(panel, points, axis="y"):
    """Whether the finite POINTS lie within PANEL's range along AXIS, as gnuplot tells it, to
    six digits."""
    low, high = panel["range"][axis]
    values, slack = points[np.isfinite(points)], 1e-5 * (high - low)
    return bool(((low - slack <= values) & (values <= high + slack)).all())


def close(drawn_values, true_values):
    """The values gnuplot draws against the true ones, to the ten digits of the engine's files,
    where the true ones are numbers."""
    held = np.isfinite(true_values)
    np.testing.assert_array_equal(np.isfinite(drawn_values), held)
    scale = np.abs(true_values[held]).max(initial=1)
    np.testing.assert_allclose(drawn_values[held], true_values[held], rtol=1e-9, atol=1e-9 * scale)


def at_nodes(points, true_values, first=0):
    """The points gnuplot draws at the nodes, against the true values at the nodes from FIRST
    on: a value that is not a number is drawn as no point, or as an undefined one."""
    nodes = points[:, 0].astype(int) - first
    drawn = np.isfinite(points[:, 1])
    assert set(nodes[drawn]) == set(np.flatnonzero(np.isfinite(true_values)))
    close(points[drawn, 1], true_values[nodes[drawn]])


def labelled(panel, pattern):
    """Whether a label of PANEL matches PATTERN somewhere."""
    return any(re.search(pattern, label) for label in panel["labels"])


@pytest.mark.parametrize("name", rods("temperature"))
def test_the_temperature_picture(name):
    grid, (top, *closeups, middle, bottom) = picture("temperature", name)
    history = report.printed(scheme.stepped(grid))
    times = curves(top, r"t = (.*)")
    shown = [round(float(t) / grid.time) for (t,), _ in times]
    assert shown[0] == 1 and shown[-1] == grid.steps
    left = labelled(top, "leaves this range")
    for n, (title, points), (known, difference) in zip(shown, top["curves"], middle["curves"]):
        # A step left out of a key is named among those not drawn.
        assert title == "step %d" % n or labelled(top, r"not drawn: .*\b%d\b" % n)
        assert known == "step %d" % n or labelled(middle, r"not drawn: .*\b%d\b" % n)
        at_nodes(difference, history[n - 1] - exact.solution(grid, grid.x, n * grid.time), 1)
        assert left or (inside(top, points[:, 1]) and inside(middle, difference[:, 1]))
    ((_, steady),) = curves(top, "steady state")
    close(steady[:, 1], grid.steady(steady[:, 0] * grid.L))
    assert top["log"] == middle["log"] == set()
    # The report at the nodes the first panel spans, and the heat equation along them; and where
    # few nodes move, a close-up of them from each end that has some, on the first panel's scale.
    still = np.abs(history[-1] - grid.Tstart) <= report.six_digits(grid.Tstart)
    moving = 1 + np.flatnonzero(~still)
    assert bool(closeups) == (0 < len(moving) < grid.interior / 10)
    covered = set()
    for k, panel in enumerate([top, *closeups]):
        low, high = panel["range"]["x"]
        spanned = np.arange(math.ceil(low), math.floor(high) + 1)
        assert {spanned[0], spanned[-1]} & {0, grid.M} and panel["range"]["y"] == top["range"]["y"]
        covered |= set(spanned) if k else set()
        lines = panel["curves"][len(shown) :] if k else times
        for n, (_, points), (_, line) in zip(shown, panel["curves"], lines):
            row = np.concatenate(([grid.Tmin], history[n - 1], [grid.Tmax]))
            at_nodes(points, row[spanned], spanned[0])
            at = np.isin(line[:, 0], spanned)
            assert at.sum() == len(spanned), "the nodes are among the samples"
            close(line[at, 1], exact.solution(grid, line[at, 0] * grid.L, n * grid.time))
    assert not closeups or (set(moving) <= covered and len(covered) < grid.N / 10 + 2)
    # Every step at a glance: each cell the signed root of its node's change, its box among
    # boxes that cover the interior and every step without a gap.
    ((_, cells),) = bottom["curves"]
    node, step = cells[:, 0].astype(int), cells[:, 1].astype(int)
    change = history[step - 1, node - 1] - grid.Tstart
    reach = grid.range[1] - grid.range[0]
    change = np.nan_to_num(np.clip(change, -reach, reach)) if left else change
    close(np.sign(cells[:, 6]) * cells[:, 6] ** 2, change)
    for low, high, end in ((2, 3, grid.interior), (4, 5, grid.steps)):
        bounds = np.unique(cells[:, [low, high]], axis=0)
        assert bounds[0, 0] == 0.5 and bounds[-1, 1] == end + 0.5
        np.testing.assert_array_equal(bounds[1:, 0], bounds[:-1, 1])
    many = grid.steps > 100
    assert (bottom["log"], "logarithmic" in bottom["ylabel"]) == ({"y"} if many else set(), many)
    assert inside(bottom, cells[:, 6], "cb")
    # The map's title names the colours it shows, and only those.
    colours = [colour in bottom["title"] for colour in ("blue", "red")]
    assert colours == [(change < 0).any(), (change > 0).any()]
    if not np.abs(change).max():
        assert "no interior node moves from the start" in set(bottom["labels"]) & set(top["labels"])


def stencil_factors(grid, dt):
    """Each grid mode's factor for one step of time step DT, from the program's own stencil
    applied to the mode, by hand: the new value over the old at a node where the mode is
    largest."""
    mode = np.sin(np.pi * np.outer(np.arange(1, grid.M), np.arange(grid.N)) / grid.M)
    new = ((mode[:, :-2] - 2 * mode[:, 1:-1]) + mode[:, 2:]) * grid.factor_for(dt) + mode[:, 1:-1]
    j, k = np.arange(grid.M - 1), np.argmax(np.abs(mode[:, 1:-1]), axis=1)
    return new[j, k] / mode[j, k + 1]


@pytest.mark.parametrize("name", rods("stability"))
def test_the_stability_picture(name):
    grid, (factors, closeup, profiles, distances) = picture("stability", name)
    limit = stability.limit_step(grid)
    (((program,), program_mark),) = curves(factors, r"the program's time step, (.*)")
    (((shown_limit,), limit_mark),) = curves(factors, r"this grid's limit, (.*)")
    assert float(program) == grid.time and (program_mark[:, 0] == grid.time).all()
    assert float(shown_limit) <= limit < float(shown_limit) * (1 + 1e-5)
    np.testing.assert_allclose(limit_mark[:, 0], limit, rtol=1e-9)
    # Every line but |g| = 1 is one grid mode's |g| along the time step; the shortest, drawn last,
    # reaches 1 at the limit, and below the limit every mode's is at most 1.
    for panel in (factors, closeup):
        lines = [points for _, points in curves(panel, "(mode .*)?") if (points[:, 1] != 1).any()]
        for points in lines:
            some = points[:: len(points) // 7]
            every = np.abs([stencil_factors(grid, dt) for dt in some[:, 0]])
            assert np.isclose(every, some[:, 1:2], rtol=1e-8, atol=1e-9).all(axis=0).any()
        assert np.interp(limit, lines[-1][:, 0], lines[-1][:, 1]) == pytest.approx(1, abs=1e-3)
        below = np.concatenate([points[points[:, 0] < limit, 1] for points in lines])
        # The panel spans its lines, and the limit among them.
        spanned = np.append(np.concatenate(lines)[:, 0], limit)
        assert (below <= 1 + 1e-9).all() and inside(panel, spanned, "x")
    assert inside(factors, np.concatenate(lines)[:, 1])
    assert "mode %d" % grid.interior in closeup["title"]
    assert "after %d steps" % stability.AFTER in profiles["title"]
    ((_, half),) = curves(closeup, r"r = 1/2, .*")
    assert grid.factor_for(half[0, 0]) == pytest.approx(0.5)
    # The rod under each time step tried, after some steps and over many: the program's stepping,
    # on a scale that holds the ends and the start, and clipped to it where it leaves, named there.
    runs = curves(profiles, r"([0-9.e+]+), .*")
    low, high = profiles["range"]["y"]
    assert low < min(grid.range) and max(grid.range) < high and distances["log"] == {"y"}
    assert len(runs) == 4 and len(distances["curves"]) == 4
    for ((dt,), profile), (_, far) in zip(runs, distances["curves"]):
        mnoj = grid.factor_for(float(dt) if float(dt) != float(shown_limit) else limit)
        stepped = scheme.stepped(grid, stability.RUNS, mnoj)
        after = stepped[stability.AFTER - 1]
        close(profile[1:-1, 1], np.clip(after, low, high))
        assert inside(profiles, profile[:, 1])
        leaves = ~((low <= after) & (after <= high))
        assert leaves.any() == labelled(profiles, r"^(.* )?%s\b.*clipped" % dt)
        close(far[1:, 1], np.abs(stepped - grid.line[1:-1]).max(axis=1)[far[1:, 0].astype(int) - 1])
    assert grid.start_distance or labelled(distances, "^nothing to draw")


NUMBER, FATES = r"[-0-9.e+]+", ("unstable", "below rounding")


@pytest.mark.parametrize("name", rods("convergence"))
def test_the_convergence_picture(name):
    """It plots the refinement tables, with guide lines of slope 2 and 1, on log-log axes, and
    says within each panel how many runs are unstable or below rounding, and where it draws
    nothing, that it has nothing to draw."""
    grid, (spacing, timing) = picture("convergence", name)
    fates = []
    for panel, (_, points), text, slope in (
        (spacing, spacing["curves"][0], tables.refinement_table(grid), 2),
        (spacing, spacing["curves"][1], tables.sixth_table(grid), 2),
        (timing, timing["curves"][0], tables.time_table(grid), 1),
    ):
        # The table's step and difference, where it holds a number, to its three digits.
        rows = cells(text)[1:]
        column = 4 if slope == 2 else 3
        given = [(float(c[0]), float(c[column])) for c in rows if re.fullmatch(NUMBER, c[column])]
        given = np.array(given).reshape(-1, 2)
        points = points[np.isfinite(points[:, 0])]
        held = given[given[:, 1] > exact.rounding(grid)].reshape(points.shape)
        np.testing.assert_allclose(points, held, rtol=5e-3)
        assert panel["log"] == {"x", "y"} and inside(panel, points[:, 1])
        assert inside(panel, points[:, 0], "x")
        fates.append(tuple(sum(c[column] == word for c in rows) for word in FATES))
        for count, word in zip(fates[-1], FATES):
            assert not count or labelled(panel, r"\b%d (of 5 )?%s" % (count, word))
        (_, guide) = panel["curves"][-1]
        if len(guide):
            (x0, y0), (x1, y1) = guide
            assert np.log(y1 / y0) / np.log(x1 / x0) == pytest.approx(slope)
    # What both lines of a panel cannot show, it says once.
    assert fates[0] != fates[1] or fates[0] == (0, 0) or labelled(spacing, "each r")
    for panel in (spacing, timing):
        empty = not any(np.isfinite(points).any() for _, points in panel["curves"])
        assert empty == labelled(panel, "^nothing to draw")


def one_step(grid, name, r, j):
    """Grid mode J's factor over one step of the implicit scheme NAME at r, from the scheme's own
    stepping applied to the mode alone, its new value over its old where it is largest;
    Rannacher's start as the first step of Crank-Nicolson after it."""
    mode = np.sin(j * np.pi * np.arange(1, grid.M) / grid.M)
    new = schemes.step(name, r, 0, mode, lambda k: schemes.implicit(grid, k))
    return new[np.argmax(np.abs(mode))] / mode[np.argmax(np.abs(mode))]


@pytest.mark.parametrize("name", rods("schemes-factors"))
def test_the_schemes_factor_picture(name):
    """A panel an r, from the program's to 10: each line at each marked mode, and the mark on it,
    is one step of the scheme applied to that grid mode alone, the heat equation's the decay of
    that sine over the step; FTCS's fall below -1 is said where it is."""
    grid, panels = picture("schemes-factors", name)
    assert len(panels) == 4
    for panel, r in zip(panels, sorted((grid.mnoj, 0.5, 2, 10))):
        assert panel["title"].startswith("r = %g" % r) and panel["range"]["y"] == (-1.1, 1.1)
        lines, marks = panel["curves"][:6], panel["curves"][6:]
        j = marks[0][1][:, 0]
        assert {1, grid.M - 1} <= set(j) and len(j) == min(40, grid.M - 1) and (j % 1 == 0).all()
        heat = np.exp(-grid.a * (j * np.pi / grid.length) ** 2 * grid.step_for(r))
        # FTCS's the program's stencil by hand, as in the stability picture.
        ftcs = stencil_factors(grid, grid.step_for(r))
        stepped = [[one_step(grid, n, r, m) for m in j] for n in schemes.NAMES[1:]]
        truths = [heat, ftcs[j.astype(int) - 1], *np.array(stepped)]
        for true, (_, line), (_, mark) in zip(truths, lines, marks):
            close(line[np.isin(line[:, 0], j)], mark)
            close(mark[:, 1], true)
        assert (ftcs[-1] < -1) == labelled(panel, "FTCS unstable")
    assert " | ".join(title for title, _ in panels[0]["curves"][:6]) == (
        "the heat equation, exp(-{/Symbol l}_j dt) | FTCS | BTCS | Crank-Nicolson | "
        "Rannacher's start, a step of two BTCS half steps | TR-BDF2"
    )


@pytest.mark.parametrize("name", rods("schemes-start"))
def test_the_schemes_start_picture(name):
    """At r = 10: the rod after each of the first steps, close up next to an end that jumps where
    the rod is long, and that node's history, each the scheme's own stepping."""
    grid, (*profiles, history) = picture("schemes-start", name)
    node = int(re.match(r"Node (\d+)'s temperature at each step", history["title"]).group(1))
    end = grid.Tmin if node == 1 else grid.Tmax
    assert node in (1, grid.M - 1) and (end != grid.Tstart or grid.Tmin == grid.Tmax)
    assert "node %d, held at %g" % (0 if node == 1 else grid.M, end) in dict(history["curves"])
    steps = [schemes.stepped(grid, n, 20, 10) for n in scheme_pictures.STARTED]
    for panel, n in zip(profiles, (1, 2, 3)):
        assert panel["title"].startswith("Temperature after step %d" % n)
        for each, (_, points) in zip(steps, panel["curves"]):
            nodes = points[:, 0].astype(int)
            np.testing.assert_array_equal(np.diff(nodes), 1)
            assert {node, 0 if node == 1 else grid.M} <= set(nodes)
            assert (len(nodes) == grid.N or len(nodes) <= 30) and inside(panel, nodes, "x")
            close(points[:, 1], np.concatenate(([grid.Tmin], each[n - 1], [grid.Tmax]))[nodes])
        assert inside(panel, np.array(grid.range))
    for each, (_, points) in zip(steps, history["curves"]):
        np.testing.assert_array_equal(points[:, 0], np.arange(21))
        assert inside(history, points[:, 0], "x")
        close(points[:, 1], np.concatenate(([grid.Tstart], each[:, node - 1])))
    assert labelled(profiles[0], "the start is on the straight line") == (not grid.start_distance)


@pytest.mark.parametrize("name", rods("schemes-cost"))
def test_the_schemes_cost_picture(name):
    """On log-log axes, each scheme's runs of the cost table's sweep: its arithmetic a node and
    its difference from the heat equation, the fewest steps' checked by stepping; FTCS's only to
    this grid's limit, and the counts stated."""
    grid, (panel,) = picture("schemes-cost", name)
    assert panel["log"] == {"x", "y"}
    t, found = schemes.moments(grid)[-1], schemes.costs(grid)
    for scheme_name, (title, points) in zip(schemes.NAMES, panel["curves"]):
        runs = [(n, ops, d) for n, ops, d in found[scheme_name] if d > exact.rounding(grid)]
        given = np.array([(ops, d) for _, ops, d in runs]).reshape(-1, 2)
        close(points[np.isfinite(points[:, 0])], given)
        assert bool(title) == bool(runs) and inside(panel, given[:, 1])
        assert inside(panel, given[:, 0], "x")
        # The run of fewest steps, where they are few, stepped, against the heat equation.
        if runs and runs[0][0] <= 1000:
            n, _, d = runs[0]
            stepped = schemes.stepped(grid, scheme_name, n, grid.factor_for(t / n))[-1]
            heat = exact.solution(grid, grid.x, t)
            assert d == pytest.approx(np.abs(stepped - heat).max(), rel=1e-6)
    # FTCS's runs are the others' step counts within this grid's limit, and stop there.
    within = [n for n, _, _ in found["btcs"] if grid.factor_for(t / n) <= grid.limit]
    assert [n for n, _, _ in found["ftcs"]] == within and len(within) < len(found["btcs"])
    limit = "limit, r = %g" % stability.shown_limit(grid)[0]
    assert not grid.start_distance or limit in panel["curves"][0][0]
    said = "%d operations for an explicit step, %d for a Thomas solve, %d for TR-BDF2's weighing"
    assert said % (schemes.EXPLICIT, schemes.SOLVE, schemes.WEIGH) in panel["title"]
    assert labelled(panel, "not drawn") == (not all(title for title, _ in panel["curves"]))


@pytest.mark.parametrize("name", rods("transient"))
def test_the_transient_picture(name):
    """The largest difference over the nodes and the one next to an end, against t on a log-log
    scale, on the program's grid and the two finer ones with r kept: the scheme's closed form
    against the heat equation at the steps drawn; a grid that is unstable named, not drawn."""
    grid, (largest, near) = picture("transient", name)
    assert largest["log"] == near["log"] == {"x", "y"}
    assert "largest over the nodes" in largest["title"] and "next to the end" in near["title"]
    end = 0 if abs(grid.Tstart - grid.Tmin) >= abs(grid.Tstart - grid.Tmax) else -1
    for k, ((_, top), (_, there)) in enumerate(zip(largest["curves"], near["curves"])):
        fine = grid.with_grid(k, grid.time)
        held = np.isfinite(top).all(axis=1)
        assert inside(largest, top[:, 0], "x") and inside(largest, top[:, 1])
        assert held.any() or fine.mnoj > fine.limit or not fine.start_distance
        assert labelled(largest, r"unstable: [^:]*\b%d\b" % fine.N) == (fine.mnoj > fine.limit)
        for (t, size), (_, at_end) in list(zip(top[held], there[held]))[:: max(1, len(top) // 5)]:
            n = round(t / fine.time)
            d = scheme.closed_form(fine, [n])[0] - exact.solution(fine, fine.x, n * fine.time)
            assert (size, at_end) == pytest.approx((np.abs(d).max(), abs(d[end])), rel=1e-8)
    assert grid.start_distance or labelled(largest, "^nothing to draw")


SETTINGS = "set angles degrees\nset border 0\nset tics scale 4\nset decimalsign locale\n"
FONTS = """<?xml version="1.0"?>
<fontconfig>
  <match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
  <alias binding="strong"><family>DejaVu Sans</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>
"""


def test_every_picture_drawn_whole_whatever_the_users_settings(work):
    """Every picture at once, each over an earlier file, under a ~/.gnuplot that would change
    numbers and drawing alike, a font configuration of the user's, found through HOME,
    XDG_CONFIG_HOME or FONTCONFIG_FILE, and a locale with a decimal comma: a whole PNG that keeps,
    in a text chunk of its own, the digest of what it is drawn from, which another rod changes;
    and the same bytes as one drawn without them."""
    home = os.path.join(work, "home")
    fonts = os.path.join(home, ".config", "fontconfig", "fonts.conf")
    os.makedirs(os.path.dirname(fonts))
    pathlib.Path(home, ".gnuplot").write_text(SETTINGS)
    pathlib.Path(fonts).write_text(FONTS)
    config = os.path.join(home, ".config")
    users = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, FONTCONFIG_FILE=fonts)
    users["LC_ALL"] = "de_DE.UTF-8"
    jobs = [(name, name, users) for name in pictures.PICTURES] + [("plain", "convergence", None)]
    started = []
    for path, name, environment in jobs:
        pathlib.Path(work, path + ".png").write_bytes(b"earlier")
        command = [STUDY, "picture", name, path + ".png"]
        started.append(
            subprocess.Popen(command, cwd=work, env=environment, stdin=PIPE, stderr=PIPE)
        )
    heat = run([HEAT]).stdout
    for (_, name, _), process in zip(jobs, started):
        said = process.communicate(heat if name == "temperature" else b"", timeout=LIMIT)[1]
        assert (process.returncode, said) == (0, b"")
    assert sorted(os.listdir(work)) == sorted(["home"] + [path + ".png" for path, _, _ in jobs])
    for name in pictures.PICTURES:
        data = pathlib.Path(work, name + ".png").read_bytes()
        chunks, at = [], 8
        while at < len(data):
            size, kind = struct.unpack_from(">I4s", data, at)
            assert struct.unpack_from(">I", data, at + 8 + size)[0] == zlib.crc32(
                data[at + 4 : at + 8 + size]
            )
            chunks, at = chunks + [kind], at + 12 + size
        assert data[:8] == b"\x89PNG\r\n\x1a\n"
        assert chunks[:2] + chunks[-1:] == [b"IHDR", b"tEXt", b"IEND"]
        kept = drawing.drawn_from(os.path.join(work, name + ".png"))
        for grid, same in ((STORED, True), (based(N=STORED.N + 1), False)):
            files = pictures.picture_files(name, grid, lambda: report.printed(scheme.stepped(grid)))
            assert (kept == drawing.digest(name, files)) == same
    plain = pathlib.Path(work, "plain.png").read_bytes()
    assert plain == pathlib.Path(work, "convergence.png").read_bytes()


@pytest.mark.parametrize("closed", [False, True])
def test_a_report_that_cannot_be_read_leaves_the_earlier_picture(work, closed):
    """A report cut short within its last line, or a standard input that is closed: one line
    that says so, status 1, and the earlier picture as it was, nothing beside it."""
    path = pathlib.Path(work, "t.png")
    path.write_bytes(b"earlier")
    options = (
        dict(preexec_fn=lambda: os.close(0)) if closed else dict(input=run([HEAT]).stdout[:-2])
    )
    done = run([STUDY, "picture", "temperature", "t.png"], cwd=work, **options)
    said = b"standard input could not be read: Bad file descriptor"
    said = said if closed else b"the report is cut short within its last line"
    assert (done.returncode, done.stderr) == (1, b"study: %s\n" % said)
    assert path.read_bytes() == b"earlier" and os.listdir(work) == ["t.png"]
