"""The pictures: the data each panel plots, against the program's report, the heat equation and
the scheme time-stepped, and what a panel says where it cannot show its data; and the picture
command's failures, the user's set-up and the digest a picture keeps."""

import os
import struct
import subprocess
import zlib

import numpy as np
import pytest
from conftest import BASE, HEAT, LIMIT, STORED, STUDY, based, run

from study import exact, pictures, refinement, report, scheme, stability

OTHER = based(N=7, steps=30, Tstart=350.0)


def program_report(grid):
    """The report, from the program where it is the stored rod, else time-stepped."""
    if grid == STORED:
        return report.read(grid, run([HEAT]).stdout)
    return scheme.stepped(grid)


@pytest.mark.parametrize("grid", [STORED, OTHER], ids=["stored", "seven nodes"])
def test_temperature_panels(grid):
    history = program_report(grid)
    panels, settings, arrays = pictures.temperature(grid, history)
    shown = arrays["shown_step"]
    assert shown[0] == 1 and shown[-1] == grid.steps and len(panels["points"]) == len(shown)
    for k, n in enumerate(shown):
        points, curve, difference = panels["points"][k], panels["exact"][k], panels["difference"][k]
        np.testing.assert_array_equal(points[:, 0], np.arange(grid.N))
        np.testing.assert_array_equal(points[1:-1, 1], history[n - 1])
        assert (points[0, 1], points[-1, 1]) == (grid.Tmin, grid.Tmax)
        # The curve at the nodes is the heat equation at the same step's time: the report minus
        # the difference drawn below it.
        at_nodes = np.interp(np.arange(1, grid.N - 1), curve[:, 0], curve[:, 1])
        assert np.isin(np.arange(grid.N), np.round(curve[:, 0], 12)).all(), "the nodes are samples"
        # To the rounding of a difference from a report that may have grown without bound, where
        # the report still holds a number.
        held = np.isfinite(history[n - 1])
        np.testing.assert_allclose(
            at_nodes[held],
            (history[n - 1] - difference[:, 1])[held],
            atol=1e-9 * max(1, np.abs(history[n - 1][held]).max(initial=0)),
        )
        x = grid.L * np.arange(1, grid.N - 1)
        np.testing.assert_allclose(
            difference[:, 1],
            history[n - 1] - exact.solution(grid, x, n * grid.time),
            atol=1e-12 * max(abs(grid.Tmin), abs(grid.Tmax), abs(grid.Tstart)),
        )
        assert float(arrays["shown_time"][k]) == pytest.approx(n * grid.time)
    steady = panels["steady"][0]
    np.testing.assert_allclose(steady[[0, -1], 1], [grid.Tmin, grid.Tmax])
    # Each cell the colour of its own node and step, the signed root of its change, within the
    # range of the ends and the start where the report leaves it; every cell where there are few.
    (cells,) = panels["map"]
    reach = grid.range[1] - grid.range[0]
    change = history[cells[:, 1].astype(int) - 1, cells[:, 0].astype(int) - 1] - grid.Tstart
    if settings["clipped_note"].startswith("the report leaves"):
        change = np.nan_to_num(np.clip(change, -reach, reach))
    np.testing.assert_allclose(cells[:, 6] ** 2 * np.sign(cells[:, 6]), change, atol=1e-9)
    if grid.interior <= 200 and grid.steps <= 100:
        assert len(cells) == grid.interior * grid.steps
        np.testing.assert_array_equal(cells[:, 3] - cells[:, 2], 1)
        np.testing.assert_array_equal(cells[:, 5] - cells[:, 4], 1)


def test_a_large_map_is_drawn_in_as_many_cells_as_the_picture_shows():
    """Five hundred nodes and a thousand steps: a few hundred cells each way, evenly spread, steps
    on a logarithmic scale, that cover the map without a gap, each the colour of its own node and
    step."""
    grid = based(N=500, steps=1000, time=2000, L=50.0)
    history = scheme.stepped(grid)
    panels, settings, _ = pictures.temperature(grid, history)
    (cells,) = panels["map"]
    columns, rows = np.unique(cells[:, 0]), np.unique(cells[:, 1])
    assert len(columns) <= 200 and len(rows) <= 300 and len(cells) == len(columns) * len(rows)
    assert (
        settings["logarithmic"]
        and rows[0] == 1
        and rows[-1] == grid.steps
        and columns[-1] == grid.interior
    )
    for low, high, places in ((2, 3, columns), (4, 5, rows)):
        bounds = np.unique(cells[:, [low, high]], axis=0)
        assert bounds[0, 0] == places[0] - 0.5 and bounds[-1, 1] == places[-1] + 0.5
        np.testing.assert_array_equal(bounds[1:, 0], bounds[:-1, 1])
    chosen = history[cells[:, 1].astype(int) - 1, cells[:, 0].astype(int) - 1] - grid.Tstart
    np.testing.assert_allclose(cells[:, 6] ** 2 * np.sign(cells[:, 6]), chosen, atol=1e-9)


@pytest.mark.parametrize(
    "grid",
    [STORED, OTHER, based(N=3, time=700), based(N=300)],
    ids=["stored", "seven nodes", "three nodes, unstable", "three hundred nodes"],
)
def test_stability_panels(grid):
    panels, settings, arrays = pictures.stability_picture(grid)
    (factors,) = panels["factors"]
    drawn = arrays["drawn_mode"]
    assert factors.shape[1] == len(drawn) + 1 and len(drawn) <= 43 and drawn[0] == 1
    assert (
        list(drawn[-3:])
        == list(range(grid.interior - 2, grid.interior + 1))[-min(3, grid.interior) :]
    )
    some = factors[::100]
    np.testing.assert_allclose(
        some[:, 1:],
        np.abs(
            [scheme.factors(grid, grid.factor_for(dt))[np.array(drawn) - 1] for dt in some[:, 0]]
        ),
    )
    # The shortest mode reaches |g| = 1 at the limit, and every mode is below 1 before it.
    later = factors[:, 0] > grid.step_for(0.25)
    assert np.interp(1, factors[later, -1], factors[later, 0]) == pytest.approx(
        stability.limit_step(grid), rel=1e-3
    )
    below = factors[:, 0] < stability.limit_step(grid)
    assert (factors[below, 1:] <= 1 + 1e-12).all()
    assert factors[0, 0] == 0 and factors[-1, 0] > max(grid.time, stability.limit_step(grid))
    (closeup,) = panels["closeup"]
    assert closeup[0, 0] < grid.step_for(0.5) < stability.limit_step(grid) < closeup[-1, 0]
    np.testing.assert_allclose(
        closeup[:, -1], np.interp(closeup[:, 0], factors[:, 0], factors[:, -1]), atol=0.01
    )
    # The runs below, above and at the limit, and the program's own, which is its report.
    for k, dt in enumerate(stability.tried(grid) + (grid.time,)):
        stepped = scheme.stepped(grid, stability.RUNS, grid.factor_for(dt))
        profile, distance = panels["profiles"][k], panels["distance"][k]
        assert arrays["run_label"][k].startswith(
            "%g, " % (stability.shown_limit(grid)[1] if k == 2 else dt)
        )
        if np.isnan(profile[:, 1]).all():
            assert arrays["run_label"][k].split(",")[0] in settings["profile_note"]
        else:
            np.testing.assert_allclose(
                profile[1:-1, 1], stepped[stability.AFTER - 1], rtol=1e-9, atol=1e-9
            )
            assert settings["low"] < profile[:, 1].min() and profile[:, 1].max() < settings["high"]
        far = np.abs(stepped - grid.line[1:-1]).max(axis=1)[distance[1:, 0].astype(int) - 1]
        np.testing.assert_array_equal(distance[:, 0], np.arange(0, stability.RUNS + 1, 4))
        # Grown beyond a double at the same steps, as inf or nan, each its own way; alike before.
        finite = np.isfinite(far)
        np.testing.assert_array_equal(np.isfinite(distance[1:, 1]), finite)
        np.testing.assert_allclose(distance[1:, 1][finite], far[finite], rtol=1e-6, atol=1e-9)
    if not np.isnan(panels["profiles"][3][:, 1]).all():
        np.testing.assert_allclose(
            panels["profiles"][3][1:-1, 1], scheme.stepped(grid, stability.AFTER)[-1], rtol=1e-9
        )


@pytest.mark.parametrize(
    "grid",
    [
        BASE,
        based(Tstart=100.0),
        based(N=3),
        based(time=700),
        based(N=11, L=2.7, C=0.83, K=0.0137, time=37, Tstart=250.3),
    ],
    ids=["twenty nodes", "warming only", "three nodes", "unstable", "a start of 250.3"],
)
def test_the_colour_map(grid):
    """Its scale spans the changes reached and at most a quarter more, white at the start; its
    labels are temperatures the interior reaches, in order, each where its colour is."""
    history = scheme.stepped(grid)
    panels, settings, arrays = pictures.temperature(grid, history)
    colours = panels["map"][0][:, 6]
    low, high = settings["colour_low"], settings["colour_high"]
    assert low <= colours.min() and colours.max() <= high
    assert colours.max() - colours.min() >= 0.5 * (high - low)
    # The stops at even places, white the fifth colour of nine, at no change.
    stops = [int(stop.split()[0]) for stop in settings["palette"].split(", ")]
    assert stops == list(range(stops[0], stops[-1] + 1)) and stops[0] * high == pytest.approx(
        stops[-1] * low
    )
    assert ('0 "%s"' % pictures.STOPS[4] in settings["palette"]) == (low <= 0 <= high)
    labels, at = np.array(arrays["colour_label"], dtype=float), np.array(arrays["colour_at"])
    assert len(set(labels)) >= 3 and (np.diff(at) > 0).all()
    np.testing.assert_allclose(labels, grid.Tstart + np.sign(at) * at**2, rtol=1e-9)
    if not settings["clipped_note"]:
        assert history.min() <= labels.min() and labels.max() <= history.max()


@pytest.mark.parametrize(
    "grid, note",
    [(BASE, ""), (based(N=300), "modes 296 to 298 lie within")],
    ids=["twenty nodes", "three hundred nodes"],
)
def test_the_closeup_says_where_its_lines_meet(grid, note):
    _, settings, _ = pictures.stability_picture(grid)
    assert settings["closeup_note"].startswith(note) and bool(note) == bool(
        settings["closeup_note"]
    )


@pytest.mark.parametrize(
    "grid, empty",
    [
        (based(Tmin=200, Tmax=200, Tstart=200.0), "5 of the 5 are"),
        (based(N=3, Tmin=100, Tmax=400, Tstart=250.0), "1 of the 5 is"),
    ],
    ids=["one temperature throughout", "three nodes started on the line"],
)
def test_a_panel_with_nothing_to_show_says_so(grid, empty):
    """A rod whose start is its straight line: every panel is drawn, and those with nothing to
    show say so within them. The finer grids of three nodes started on the line are not."""
    _, _, arrays = pictures.stability_picture(grid)
    assert all(label.endswith("on the line from step 0") for label in arrays["run_label"])
    _, settings, _ = pictures.convergence(grid)
    assert empty + " below rounding" in settings["spacing_note"]
    assert settings["time_note"] == "5 of the 5 are below rounding"


def test_a_run_that_leaves_its_range_says_so():
    """Above the limit the report grows beyond the range of its ends and start: its panels keep
    that range and say how far it goes, and the colour map that its colours saturate."""
    grid = based(time=700)
    history = scheme.stepped(grid)
    _, settings, _ = pictures.temperature(grid, history)
    assert settings[
        "clipped_note"
    ] == "the report leaves this range, reaching %g to %g: it is unstable" % (
        history.min(),
        history.max(),
    )
    assert (
        settings["low"] < 100
        and settings["high"] > 400
        and settings["high"] - settings["low"] < 400
    )
    assert settings["map_note"]
    assert not pictures.temperature(BASE, scheme.stepped(BASE))[1]["clipped_note"]


@pytest.mark.parametrize("nodes, steps", [(20, 90), (60, 300), (5, 1000)])
def test_labels_are_thinned(nodes, steps):
    """At most about ten step labels along the colour map, and twenty node labels."""
    grid = based(steps=steps, N=nodes)
    _, settings, _ = pictures.temperature(grid, scheme.stepped(grid))
    assert 5 <= steps / settings["step_tics"] <= 10 and settings["logarithmic"] == (steps > 100)
    assert nodes / settings["node_tics"] <= 20


# Five steps, so that a short rod has not settled beyond a double's precision by then.
@pytest.mark.parametrize(
    "grid",
    [
        based(time=int(1.1 * BASE.step_for(BASE.limit)) + 1, steps=5),
        based(time=BASE.step_for((0.5 + BASE.limit) / 2), steps=5),
    ],
    ids=["above the limit", "between 1/2 and the limit"],
)
def test_unstable_runs_are_told_in_the_convergence_picture(grid):
    """A series with runs that have no point says within its panel how many are unstable, and
    draws its slope-2 guide from a series of two points or more."""
    panels, settings, _ = pictures.convergence(grid)
    unstable = sum(d is None for _, _, d in refinement.grids(grid))
    assert unstable and settings["spacing_note"].startswith(
        "%d of the %d grids at the program's mnoj %s unstable"
        % (unstable, refinement.GRIDS, "is" if unstable == 1 else "are")
    )
    timed = sum(d is None for _, _, d in refinement.in_time(grid))
    assert settings["time_note"] == (
        "%d of the %d time steps %s unstable"
        % (timed, refinement.GRIDS, "is" if timed == 1 else "are")
        if timed
        else ""
    )
    (x0, _), (x1, _) = panels["spacing_guide"][0]
    assert x0 != x1


def draw(arguments, folder, report_bytes=None, **options):
    return run([STUDY, "picture"] + arguments, input=report_bytes, cwd=folder, **options)


def test_every_picture_drawn_whole(work):
    """All three at once, each over an earlier file."""
    heat = run([HEAT]).stdout
    started = []
    for name, given in (("temperature", heat), ("stability", None), ("convergence", None)):
        with open(os.path.join(work, name + ".png"), "wb") as earlier:
            earlier.write(b"earlier")
        started.append(
            subprocess.Popen(
                [STUDY, "picture", name, name + ".png"],
                cwd=work,
                stdin=subprocess.PIPE,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
            )
        )
        started[-1].stdin.write(heat if given else b"")
        started[-1].stdin.close()
    for process in started:
        assert (process.wait(timeout=LIMIT), process.stdout.read(), process.stderr.read()) == (
            0,
            b"",
            b"",
        )
    for name in ("temperature", "stability", "convergence"):
        with open(os.path.join(work, name + ".png"), "rb") as png:
            data = png.read()
        assert data.startswith(b"\x89PNG") and data.endswith(bytes.fromhex("49454e44ae426082"))
    assert sorted(os.listdir(work)) == ["convergence.png", "stability.png", "temperature.png"]


def test_a_refused_report_leaves_the_earlier_picture(work):
    path = os.path.join(work, "t.png")
    with open(path, "wb") as earlier:
        earlier.write(b"earlier")
    cut = b"".join(run([HEAT]).stdout.splitlines(keepends=True)[:-1])
    done = draw(["temperature", "t.png"], work, cut)
    assert done.returncode == 1
    assert done.stderr == (
        b"study: it ends after %d lines, not %d\n" % (STORED.steps - 1, STORED.steps)
        if STORED.steps > 1
        else b"study: no report on standard input\n"
    )
    with open(path, "rb") as kept:
        assert kept.read() == b"earlier"
    assert os.listdir(work) == ["t.png"]


FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
  <match target="font"><edit name="hintstyle" mode="assign"><const>hintfull</const></edit></match>
  <alias binding="strong"><family>DejaVu Sans</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>
"""


def test_the_users_settings_change_no_byte(work):
    """A ~/.gnuplot that would change numbers and drawing alike, and a font configuration of the
    user's, found through HOME, XDG_CONFIG_HOME or FONTCONFIG_FILE, that would change the
    fonts and their rendering: the picture is the same bytes."""
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config", "fontconfig"))
    with open(os.path.join(home, ".gnuplot"), "w") as settings:
        settings.write("set angles degrees\nset border 0\nset tics scale 4\nset pointsize 5\n")
    fonts = os.path.join(home, ".config", "fontconfig", "fonts.conf")
    with open(fonts, "w") as out:
        out.write(FONTS)
    drawn = []
    for environment in (
        os.environ,
        dict(os.environ, HOME=home),
        dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, ".config")),
        dict(os.environ, FONTCONFIG_FILE=fonts, LC_ALL="de_DE.UTF-8"),
    ):
        name = os.path.join(work, "%d.png" % len(drawn))
        drawn.append(
            (name, subprocess.Popen([STUDY, "picture", "convergence", name], env=environment))
        )
    pictures_drawn = []
    for name, process in drawn:
        assert process.wait(timeout=LIMIT) == 0
        with open(name, "rb") as png:
            pictures_drawn.append(png.read())
    assert pictures_drawn[1:] == pictures_drawn[:1] * 3


def test_a_closed_standard_input(work):
    done = subprocess.run(
        [STUDY, "picture", "temperature", "t.png"],
        cwd=work,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=LIMIT,
        preexec_fn=lambda: os.close(0),
    )
    assert (done.returncode, done.stderr) == (
        1,
        b"study: standard input could not be read: Bad file descriptor\n",
    )
    assert os.listdir(work) == []


def test_a_picture_keeps_what_it_is_drawn_from(work):
    """The digest of its script and data, in a text chunk of its own, the PNG whole around it."""
    path = os.path.join(work, "s.png")
    assert run([STUDY, "picture", "stability", path]).returncode == 0
    with open(path, "rb") as png:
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
    for grid, same in ((STORED, True), (based(N=STORED.N + 1), False)):
        drawn = pictures.inputs(*pictures.stability_picture(grid))
        assert (pictures.drawn_from(path) == pictures.digest("stability", drawn)) == same
