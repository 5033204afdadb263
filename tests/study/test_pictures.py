"""The pictures by what gnuplot draws: each panel's points, through its own script, against the
program's report, the heat equation, the scheme stepped and the tables; its scales, ranges and
notes. And the picture command: every picture drawn whole, the user's set-up kept out, and the
digest a picture keeps."""

import math
import os
import re
import shutil
import struct
import subprocess
import zlib

import numpy as np
import pytest
from conftest import EDGES, HEAT, LIMIT, SOURCE, STORED, STUDY, based, run, scratch

from study import (
    drawing,
    exact,
    pictures,
    report,
    scheme,
    scheme_pictures,
    schemes,
    stability,
    tables,
)

# The tests' hook in each picture's script, run just before each plot: it has the panel write the
# points it draws to a table, to full precision, and tell its ranges, scales, title and labels.
HOOK = (
    'n = exists("n") ? n + 1 : 1; set table sprintf("panel%d.txt", n); '
    + "".join('set format %s "%%.17g"; ' % axis for axis in ("x", "y", "x2", "cb"))
    + 'print "==== panel"; show xrange; show yrange; show cbrange; show logscale; show title; '
    + "show ylabel; show label"
)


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


def drawn(name, grid, history=None):
    """What gnuplot draws of the picture NAME for GRID, through its own script, from the files
    that the engine writes for it: a dictionary a panel, of its curves, its ranges by axis, its
    logarithmic axes, its title, its y axis's label and its labels."""
    folder = scratch("drawn.")
    try:
        for file, text in pictures.picture_files(name, grid, lambda: history).items():
            with open(os.path.join(folder, file), "w") as out:
                out.write(text)
        script = os.path.join(SOURCE, "tools", name + ".gp")
        done = run(["gnuplot", "-d", "-e", "panel = '%s'" % HOOK, script], cwd=folder)
        assert done.returncode == 0, done.stderr
        panels = []
        for k, said in enumerate(done.stderr.decode().split("==== panel\n")[1:], 1):
            with open(os.path.join(folder, "panel%d.txt" % k)) as out:
                curves = table(out.read())
            number = r"([-+0-9.e]+)"
            ranges = re.findall(r"set (\w+)range \[ %s : %s \]" % (number, number), said)
            panels.append(
                {
                    "curves": curves,
                    "range": {axis: (float(low), float(high)) for axis, low, high in ranges},
                    "log": set(re.search(r"logscaling on (.*)", said).group(1).split()) - {"none"},
                    "title": re.search(r'title is "(.*)", offset', said).group(1),
                    "ylabel": re.search(r'ylabel is "(.*)", offset', said).group(1),
                    "labels": [
                        label for label in re.findall(r'label \d+ "(.*?)" at', said, re.S) if label
                    ],
                }
            )
        return panels
    finally:
        shutil.rmtree(folder)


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


# Rods whose pictures are drawn here, and the close-ups each shows: the stored one's shape and the
# edges where panels change.
RODS = {
    "the tests' own": 0,
    "three nodes": 0,
    "ends below zero": 0,
    "both ends equal": 0,
    "the start on the line": 0,
    "above the limit": 0,
    "grown beyond a double": 0,
    "six thousand steps": 0,
    "eleven hundred nodes": 2,
    "the start at an end, a thousand nodes": 1,
}
EDGES = dict(
    EDGES,
    **{
        "the start at an end, a thousand nodes": dict(N=1000, Tstart=100.0),
        "the start at the other end": dict(Tstart=400.0),
    },
)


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
    held = np.isfinite(true_values)
    assert set(nodes[np.isfinite(points[:, 1])]) == set(np.flatnonzero(held))
    drawn = np.isfinite(points[:, 1])
    close(points[drawn, 1], true_values[nodes[drawn]])


def exits(panel, n):
    """Whether a label of PANEL names step N among those it does not draw."""
    return any(re.search(r"not drawn: .*\b%d\b" % n, label) for label in panel["labels"])


@pytest.mark.parametrize("name", RODS)
def test_the_temperature_picture(name):
    grid = based(**EDGES[name])
    history = report.printed(scheme.stepped(grid))
    panels = drawn("temperature", grid, history)
    top, *closeups, middle, bottom = panels
    legible(panels)
    times = curves(top, r"t = (.*)")
    shown = [round(float(t) / grid.time) for (t,), _ in times]
    assert shown[0] == 1 and shown[-1] == grid.steps
    left = any("leaves this range" in label for label in top["labels"])
    rows = [np.concatenate(([grid.Tmin], history[n - 1], [grid.Tmax])) for n in shown]
    for n, row, (title, points), (_, line), (known, difference) in zip(
        shown, rows, top["curves"], times, middle["curves"]
    ):
        assert title == "step %d" % n or exits(top, n)
        assert known == "step %d" % n or exits(middle, n)
        at_nodes(points, row)
        nodes = (line[:, 0] == np.round(line[:, 0])) & (0 < line[:, 0]) & (line[:, 0] < grid.M)
        assert nodes.sum() == grid.interior, "the nodes are among the samples"
        heat = exact.solution(grid, grid.x, n * grid.time)
        close(line[nodes, 1], heat)
        at_nodes(difference, history[n - 1] - heat, 1)
        assert left or (inside(top, points[:, 1]) and inside(middle, difference[:, 1]))
    ((_, steady),) = curves(top, "steady state")
    close(steady[:, 1], grid.steady(steady[:, 0] * grid.L))
    assert (top["log"], middle["log"]) == (set(), set())
    # Where few nodes move, a close-up of them from each end that has some: the report at its
    # nodes and the heat equation along them, on the first panel's scale.
    moving = 1 + np.flatnonzero(np.abs(history[-1] - grid.Tstart) > report.six_digits(grid.Tstart))
    assert len(closeups) == RODS[name]
    covered = set()
    for panel in closeups:
        low, high = panel["range"]["x"]
        spanned = np.arange(math.ceil(low), math.floor(high) + 1)
        assert {spanned[0], spanned[-1]} & {0, grid.M} and panel["range"]["y"] == top["range"]["y"]
        covered |= set(spanned)
        for n, row, (_, points), (_, line) in zip(
            shown, rows, panel["curves"], panel["curves"][len(shown) :]
        ):
            np.testing.assert_array_equal(points[:, 0], spanned)
            close(points[:, 1], row[spanned])
            at = np.isin(line[:, 0], spanned)
            assert at.sum() == len(spanned), "the nodes are among the samples"
            close(line[at, 1], exact.solution(grid, line[at, 0] * grid.L, n * grid.time))
    assert not closeups or (set(moving) <= covered and len(covered) < grid.N / 10 + 2)
    # Every step at a glance: each cell the signed root of its node's change, its box among
    # boxes that cover the interior and every step without a gap.
    ((_, cells),) = bottom["curves"]
    node, step = cells[:, 0].astype(int), cells[:, 1].astype(int)
    change = history[step - 1, node - 1] - grid.Tstart
    if left:
        reach = grid.range[1] - grid.range[0]
        change = np.nan_to_num(np.clip(change, -reach, reach))
    close(np.sign(cells[:, 6]) * cells[:, 6] ** 2, change)
    for low, high, end in ((2, 3, grid.interior), (4, 5, grid.steps)):
        bounds = np.unique(cells[:, [low, high]], axis=0)
        assert bounds[0, 0] == 0.5 and bounds[-1, 1] == end + 0.5
        np.testing.assert_array_equal(bounds[1:, 0], bounds[:-1, 1])
    assert bottom["log"] == ({"y"} if grid.steps > 100 else set())
    assert ("logarithmic" in bottom["ylabel"]) == (grid.steps > 100)
    assert inside(bottom, cells[:, 6], "cb")
    # The map's title names the colours it shows, and only those.
    assert ("blue" in bottom["title"], "red" in bottom["title"]) == (
        (change < 0).any(),
        (change > 0).any(),
    )
    if not np.abs(change).max():
        assert "no interior node moves from the start" in bottom["labels"]
        assert "no interior node moves from the start" in top["labels"]


def stencil_factors(grid, dt):
    """Each grid mode's factor for one step of time step DT, from the program's own stencil
    applied to the mode: the new value over the old at a node where the mode is largest."""
    i = np.arange(grid.N)
    r = grid.factor_for(dt)
    found = []
    for j in range(1, grid.M):
        mode = np.sin(j * np.pi * i / grid.M)
        new = ((mode[:-2] - 2 * mode[1:-1]) + mode[2:]) * r + mode[1:-1]
        k = np.argmax(np.abs(mode[1:-1]))
        found.append(new[k] / mode[1:-1][k])
    return np.abs(found)


@pytest.mark.parametrize(
    "name",
    [
        "the tests' own",
        "three nodes",
        "above the limit",
        "both ends equal",
        "the start on the line",
        "grown beyond a double",
    ],
)
def test_the_stability_picture(name):
    grid = based(**EDGES[name])
    panels = drawn("stability", grid)
    factors, closeup, profiles, distances = panels
    legible(panels)
    limit = stability.limit_step(grid)
    (((program,), program_mark),) = curves(factors, r"the program's time step, (.*)")
    (((shown_limit,), limit_mark),) = curves(factors, r"this grid's limit, (.*)")
    assert float(program) == grid.time and (program_mark[:, 0] == grid.time).all()
    assert float(shown_limit) <= limit < float(shown_limit) * (1 + 1e-5)
    np.testing.assert_allclose(limit_mark[:, 0], limit, rtol=1e-9)
    # Every line but |g| = 1 is one grid mode's |g| along the time step; the shortest, drawn last,
    # reaches 1 at the limit, and below the limit every mode's is at most 1.
    for panel in (factors, closeup):
        lines = [
            points
            for title, points in panel["curves"]
            if (not title or title.startswith("mode")) and not (points[:, 1] == 1).all()
        ]
        for points in lines:
            some = points[:: len(points) // 7]
            every = np.array([stencil_factors(grid, dt) for dt in some[:, 0]])
            assert np.isclose(every, some[:, 1:2], rtol=1e-8, atol=1e-9).all(axis=0).any()
        shortest = lines[-1]
        assert np.interp(limit, shortest[:, 0], shortest[:, 1]) == pytest.approx(1, abs=1e-3)
        below = np.concatenate([points[points[:, 0] < limit, 1] for points in lines])
        assert (below <= 1 + 1e-9).all() and inside(panel, np.array([limit]), "x")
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
        named = [
            label for label in profiles["labels"] if re.match(r"(.* )?%s\b.*clipped" % dt, label)
        ]
        assert leaves.any() == bool(named)
        close(far[1:, 1], np.abs(stepped - grid.line[1:-1]).max(axis=1)[far[1:, 0].astype(int) - 1])
    if not grid.start_distance:
        assert any(label.startswith("nothing to draw") for label in distances["labels"])


def table_columns(rows, first, second):
    """Two columns of a Markdown table's rows, where the second holds a number."""
    cells = [[cell.strip() for cell in row.split("|")[1:-1]] for row in rows[2:]]
    held = [
        (float(c[first]), float(c[second])) for c in cells if re.fullmatch(r"[-0-9.e+]+", c[second])
    ]
    return np.array(held).reshape(-1, 2)


@pytest.mark.parametrize(
    "name",
    [
        "the tests' own",
        "between 1/2 and the limit",
        "above the limit",
        "the start on the line",
        "grown beyond a double",
    ],
)
def test_the_convergence_picture(name):
    """It plots the refinement tables, with guide lines of slope 2 and 1, on log-log axes, and
    says within each panel how many runs are unstable or below rounding, and where it draws
    nothing, that it has nothing to draw."""
    grid = based(**EDGES[name])
    panels = drawn("convergence", grid)
    legible(panels)
    spacing, timing = panels
    fates = []
    for panel, (_, points), table, slope in (
        (spacing, spacing["curves"][0], tables.refinement_table(grid), 2),
        (spacing, spacing["curves"][1], tables.sixth_table(grid), 2),
        (timing, timing["curves"][0], tables.time_table(grid), 1),
    ):
        column = 4 if slope == 2 else 3
        given = table_columns(table, 0, column)
        rounding = exact.rounding(grid)
        # To the three digits of the table.
        points = points[np.isfinite(points[:, 0])]
        np.testing.assert_allclose(
            points, given[given[:, 1] > rounding].reshape(points.shape), rtol=5e-3
        )
        assert (
            panel["log"] == {"x", "y"}
            and inside(panel, points[:, 1])
            and inside(panel, points[:, 0], "x")
        )
        cells = [row.split("|")[column + 1].strip() for row in table[2:]]
        fates.append((cells.count("unstable"), cells.count("below rounding")))
        for count, word in zip(fates[-1], ("unstable", "below rounding")):
            said = r"\b%d (of 5 )?%s" % (count, word)
            assert not count or any(re.search(said, note) for note in panel["labels"])
        (_, guide) = panel["curves"][-1]
        if len(guide):
            (x0, y0), (x1, y1) = guide
            assert np.log(y1 / y0) / np.log(x1 / x0) == pytest.approx(slope)
    # What both lines of a panel cannot show, it says once.
    if fates[0] == fates[1] != (0, 0):
        assert any("each r" in note for note in spacing["labels"])
    for panel in panels:
        empty = not any(np.isfinite(points).any() for _, points in panel["curves"])
        assert empty == any(note.startswith("nothing to draw") for note in panel["labels"])


def one_step(grid, name, r, j):
    """Grid mode J's factor over one step of NAME at r, from the scheme's own stepping applied to
    the mode alone, its new value over its old where it is largest: FTCS as the program steps it,
    about the straight line; Rannacher's start as the first step of Crank-Nicolson after it."""
    mode = np.sin(j * np.pi * np.arange(1, grid.M) / grid.M)
    if name == "ftcs":
        new = scheme.stepped(grid, 1, r, start=grid.line[1:-1] + mode)[0] - grid.line[1:-1]
    else:
        new = schemes.step(name, r, 0, mode, lambda k: schemes.implicit(grid, k))
    at = np.argmax(np.abs(mode))
    return new[at] / mode[at]


@pytest.mark.parametrize(
    "name", ["the tests' own", "three nodes", "above the limit", "eleven hundred nodes"]
)
def test_the_schemes_factor_picture(name):
    """A panel an r, from the program's to 10: each line at each marked mode, and the mark on it,
    is one step of the scheme applied to that grid mode alone, the heat equation's the decay of
    that sine over the step; FTCS's fall below -1 is said where it is."""
    grid = based(**EDGES[name])
    panels = drawn("schemes-factors", grid)
    legible(panels)
    shown = sorted((grid.mnoj, 0.5, 2, 10))
    assert len(panels) == 4
    for panel, r in zip(panels, shown):
        assert panel["title"].startswith("r = %g" % r) and panel["range"]["y"] == (-1.1, 1.1)
        lines, marks = panel["curves"][:6], panel["curves"][6:]
        j = marks[0][1][:, 0]
        assert {1, grid.M - 1} <= set(j) and len(j) == min(40, grid.M - 1) and (j % 1 == 0).all()
        heat = np.exp(-grid.a * (j * np.pi / grid.length) ** 2 * grid.step_for(r))
        names = ("ftcs", "btcs", "cn", "cn-rannacher", "tr-bdf2")
        stepped = [[one_step(grid, n, r, m) for m in j] for n in names]
        for true, (_, line), (_, mark) in zip([heat, *np.array(stepped)], lines, marks):
            at = np.isin(line[:, 0], j)
            close(line[at], mark)
            close(mark[:, 1], true)
        unstable = one_step(grid, "ftcs", r, grid.M - 1) < -1
        assert unstable == any("FTCS unstable" in label for label in panel["labels"])
    assert [title for title, _ in panels[0]["curves"][:6]] == [
        "the heat equation, exp(-{/Symbol l}_j dt)",
        "FTCS",
        "BTCS",
        "Crank-Nicolson",
        "Rannacher's start, a step of two BTCS half steps",
        "TR-BDF2",
    ]


@pytest.mark.parametrize(
    "name",
    [
        "the tests' own",
        "three nodes",
        "ends below zero",
        "both ends equal",
        "the start on the line",
        "the start at an end",
        "the start at the other end",
        "the start at an end, a thousand nodes",
    ],
)
def test_the_schemes_start_picture(name):
    """At r = 10: the rod after each of the first steps, close up next to an end that jumps where
    the rod is long, and that node's history, each the scheme's own stepping."""
    grid = based(**EDGES[name])
    panels = drawn("schemes-start", grid)
    legible(panels)
    *profiles, history = panels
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
            assert len(nodes) == grid.N or len(nodes) <= 30
            close(points[:, 1], np.concatenate(([grid.Tmin], each[n - 1], [grid.Tmax]))[nodes])
        assert inside(panel, np.array(grid.range))
    for each, (_, points) in zip(steps, history["curves"]):
        np.testing.assert_array_equal(points[:, 0], np.arange(21))
        close(points[:, 1], np.concatenate(([grid.Tstart], each[:, node - 1])))
    assert ("the start is on the straight line" in " ".join(profiles[0]["labels"])) == (
        not grid.start_distance
    )


@pytest.mark.parametrize(
    "name", ["the tests' own", "three nodes", "the start on the line", "both ends equal"]
)
def test_the_schemes_cost_picture(name):
    """On log-log axes, each scheme's runs of the cost table's sweep: its arithmetic a node and
    its difference from the heat equation, the fewest steps' checked by stepping; FTCS's only to
    this grid's limit, and the counts stated."""
    grid = based(**EDGES[name])
    (panel,) = drawn("schemes-cost", grid)
    legible([panel])
    assert panel["log"] == {"x", "y"}
    t = schemes.moments(grid)[-1]
    heat = exact.solution(grid, grid.x, t)
    found = schemes.costs(grid)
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
            assert d == pytest.approx(np.abs(stepped - heat).max(), rel=1e-6)
    # FTCS's runs are the others' step counts within this grid's limit, and stop there.
    within = [n for n, _, _ in found["btcs"] if grid.factor_for(t / n) <= grid.limit]
    assert [n for n, _, _ in found["ftcs"]] == within and len(within) < len(found["btcs"])
    assert (
        not grid.start_distance
        or "limit, r = %g" % stability.shown_limit(grid)[0] in panel["curves"][0][0]
    )
    said = "%d operations for an explicit step, %d for a Thomas solve, %d for TR-BDF2's weighing"
    assert said % (schemes.EXPLICIT, schemes.SOLVE, schemes.WEIGH) in panel["title"]
    assert any("not drawn" in label for label in panel["labels"]) == (
        not all(title for title, _ in panel["curves"])
    )


@pytest.mark.parametrize("name", ["the tests' own", "above the limit", "the start on the line"])
def test_the_transient_picture(name):
    """The largest difference over the nodes and the one next to an end, against t on a log-log
    scale, on the program's grid and the two finer ones with r kept: the scheme's closed form
    against the heat equation at the steps drawn."""
    grid = based(**EDGES[name])
    panels = drawn("transient", grid)
    legible(panels)
    largest, near = panels
    end = 0 if abs(grid.Tstart - grid.Tmin) >= abs(grid.Tstart - grid.Tmax) else -1
    for k, ((_, top), (_, there)) in enumerate(zip(largest["curves"], near["curves"])):
        fine = grid.with_grid(k, grid.time)
        assert largest["log"] == near["log"] == {"x", "y"}
        held = np.isfinite(top).all(axis=1)
        for (t, size), (_, at_end) in list(zip(top[held], there[held]))[:: max(1, len(top) // 5)]:
            n = round(t / fine.time)
            d = scheme.closed_form(fine, [n])[0] - exact.solution(fine, fine.x, n * fine.time)
            assert (size, at_end) == pytest.approx((np.abs(d).max(), abs(d[end])), rel=1e-8)
    if grid.start_distance == 0:
        assert any(note.startswith("nothing to draw") for note in largest["labels"])


def test_every_picture_drawn_whole(work):
    """Every picture at once, each over an earlier file: a whole PNG that keeps, in a text chunk of
    its own, the digest of what it is drawn from, which another rod changes."""
    heat = run([HEAT]).stdout
    started = []
    for name in pictures.PICTURES:
        with open(os.path.join(work, name + ".png"), "wb") as earlier:
            earlier.write(b"earlier")
        started.append(
            subprocess.Popen(
                [STUDY, "picture", name, name + ".png"],
                cwd=work,
                stdin=subprocess.PIPE,
                stderr=subprocess.PIPE,
            )
        )
        started[-1].stdin.write(heat if name == "temperature" else b"")
        started[-1].stdin.close()
    for process in started:
        assert (process.wait(timeout=LIMIT), process.stderr.read()) == (0, b"")
    assert sorted(os.listdir(work)) == sorted(name + ".png" for name in pictures.PICTURES)
    with open(os.path.join(work, "stability.png"), "rb") as png:
        data = png.read()
    chunks, at = [], 8
    while at < len(data):
        (size,) = struct.unpack(">I", data[at : at + 4])
        assert struct.unpack(">I", data[at + 8 + size : at + 12 + size])[0] == zlib.crc32(
            data[at + 4 : at + 8 + size]
        )
        chunks.append(data[at + 4 : at + 8])
        at += 12 + size
    assert chunks[:2] == [b"IHDR", b"tEXt"] and chunks[-1] == b"IEND"
    path = os.path.join(work, "stability.png")
    for grid, same in ((STORED, True), (based(N=STORED.N + 1), False)):
        files = pictures.picture_files("stability", grid, None)
        assert (drawing.drawn_from(path) == drawing.digest("stability", files)) == same


def test_a_refused_report_leaves_the_earlier_picture(work):
    path = os.path.join(work, "t.png")
    with open(path, "wb") as earlier:
        earlier.write(b"earlier")
    cut = b"".join(run([HEAT]).stdout.splitlines(keepends=True)[:-1])
    done = run([STUDY, "picture", "temperature", "t.png"], input=cut, cwd=work)
    assert done.returncode == 1 and done.stderr.count(b"\n") == 1
    with open(path, "rb") as kept:
        assert kept.read() == b"earlier"
    assert os.listdir(work) == ["t.png"]


FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
  <alias binding="strong"><family>DejaVu Sans</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>
"""


def test_the_users_settings_change_no_byte(work):
    """A ~/.gnuplot that would change numbers and drawing alike, a font configuration of the
    user's, found through HOME, XDG_CONFIG_HOME or FONTCONFIG_FILE, and a locale with a decimal
    comma: the picture is the same bytes."""
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config", "fontconfig"))
    with open(os.path.join(home, ".gnuplot"), "w") as settings:
        settings.write(
            "set angles degrees\nset border 0\nset tics scale 4\nset decimalsign locale\n"
        )
    fonts = os.path.join(home, ".config", "fontconfig", "fonts.conf")
    with open(fonts, "w") as out:
        out.write(FONTS)
    users = dict(
        os.environ,
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        FONTCONFIG_FILE=fonts,
        LC_ALL="de_DE.UTF-8",
    )
    started = [
        subprocess.Popen([STUDY, "picture", "convergence", "%d.png" % k], cwd=work, env=environment)
        for k, environment in enumerate((os.environ, users))
    ]
    assert [process.wait(timeout=LIMIT) for process in started] == [0, 0]
    with open(os.path.join(work, "0.png"), "rb") as plain, open(
        os.path.join(work, "1.png"), "rb"
    ) as theirs:
        assert plain.read() == theirs.read()


def test_a_closed_standard_input(work):
    done = subprocess.run(
        [STUDY, "picture", "temperature", "t.png"],
        cwd=work,
        capture_output=True,
        timeout=LIMIT,
        preexec_fn=lambda: os.close(0),
    )
    assert (done.returncode, done.stderr) == (
        1,
        b"study: standard input could not be read: Bad file descriptor\n",
    )
    assert os.listdir(work) == []
