"""The pictures: the data each panel plots, against the program's report, the heat equation and
the scheme time-stepped; and the picture command's files, failures and interrupts."""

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


@pytest.mark.parametrize("grid", [STORED, OTHER])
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
        # To the rounding of a difference from a report that may have grown without bound.
        np.testing.assert_allclose(at_nodes, history[n - 1] - difference[:, 1],
                                   atol=1e-9 * max(1, np.abs(history[n - 1]).max()))
        x = grid.L * np.arange(1, grid.N - 1)
        np.testing.assert_allclose(difference[:, 1], history[n - 1] - exact.solution(grid, x, n * grid.time))
        assert arrays["shown_time"][k] == n * grid.time
    steady = panels["steady"][0]
    np.testing.assert_allclose(steady[[0, -1], 1], [grid.Tmin, grid.Tmax])
    (cells,) = panels["map"]
    matrix = cells[:, 2].reshape(grid.steps, grid.interior)
    np.testing.assert_array_equal(cells[:, 0].reshape(matrix.shape), [range(1, grid.N - 1)] * grid.steps)
    np.testing.assert_array_equal(cells[:, 1].reshape(matrix.shape)[:, 0], np.arange(1, grid.steps + 1))
    change = history - grid.Tstart
    np.testing.assert_allclose(matrix ** 2 * np.sign(matrix), change, atol=1e-9)
    assert settings["spread"] ** 2 == pytest.approx(np.abs(change).max())


@pytest.mark.parametrize("grid", [STORED, OTHER])
def test_stability_panels(grid):
    panels, settings, arrays = pictures.stability_picture(grid)
    (factors,) = panels["factors"]
    assert factors.shape[1] == grid.interior + 1
    # The shortest mode reaches |g| = 1 at the limit, and every mode is below 1 before it.
    crossing = np.interp(1, factors[factors[:, 0] > grid.step_for(0.25), -1],
                         factors[factors[:, 0] > grid.step_for(0.25), 0])
    assert crossing == pytest.approx(stability.limit_step(grid), rel=1e-3)
    below = factors[:, 0] < stability.limit_step(grid)
    assert (factors[below, 1:] <= 1 + 1e-12).all()
    (closeup,) = panels["closeup"]
    assert closeup[0, 0] < grid.step_for(0.5) < stability.limit_step(grid) < closeup[-1, 0]
    np.testing.assert_allclose(closeup[:, -1], np.interp(closeup[:, 0], factors[:, 0], factors[:, -1]),
                               atol=0.01)
    for k, dt in enumerate(stability.tried(grid)):
        stepped = scheme.stepped(grid, stability.RUNS, grid.factor_for(dt))
        profile, distance = panels["profiles"][k], panels["distance"][k]
        scale = 1e-9 * max(1, np.abs(stepped).max())
        np.testing.assert_allclose(profile[1:-1, 1], stepped[stability.AFTER - 1], atol=scale)
        far = np.abs(stepped - grid.line[1:-1]).max(axis=1)
        np.testing.assert_array_equal(distance[:, 0], np.arange(0, stability.RUNS + 1, 4))
        np.testing.assert_allclose(distance[1:, 1], far[distance[1:, 0].astype(int) - 1], rtol=1e-6, atol=scale)
    assert arrays["tried_label"][2].endswith("the limit")


@pytest.mark.parametrize("grid", [BASE, based(time=700), based(N=11, L=2.7, C=0.83, K=0.0137, time=37, Tstart=250.3)],
                         ids=["twenty nodes", "unstable, to 1e8", "a start of 250.3"])
def test_the_colour_bar_is_labelled_where_the_interior_reaches(grid):
    """The start and round temperatures either way, in short labels however far an unstable
    run goes, each where its temperature's colour is, within the interior's range."""
    history = scheme.stepped(grid)
    _, _, arrays = pictures.temperature(grid, history)
    labels, at = arrays["colour_label"], np.array(arrays["colour_at"])
    assert "%g" % grid.Tstart in labels and len(labels) >= 3 and (np.diff(at) > 0).all()
    for label, position in zip(labels, at):
        assert len(label) <= 6, label
        assert float(label) == pytest.approx(grid.Tstart + np.sign(position) * position ** 2, rel=1e-9)
        assert history.min() <= float(label) <= history.max()


@pytest.mark.parametrize("grid, key", [(BASE, 0), (based(N=3), 0), (based(N=6), 0), (based(N=80), 1)],
                         ids=["twenty nodes", "three nodes", "six nodes", "eighty nodes"])
def test_the_closeup_names_each_line_clear_of_the_others(grid, key):
    """Each close-up line inside the panel named on itself, a label's height clear of every
    other line and label; where the lines lie closer together than that, named in a key."""
    panels, settings, arrays = pictures.stability_picture(grid)
    (closeup,) = panels["closeup"]
    assert settings["closeup_key"] == key
    spots = [(x, y, k) for k, (x, y) in enumerate(zip(arrays["label_x"], arrays["label_y"])) if x == x]
    assert key or spots
    for x, y, k in spots:
        lines = [np.interp(x, closeup[:, 0], closeup[:, 1 + j]) for j in range(closeup.shape[1] - 1)]
        assert lines[k] == pytest.approx(y, abs=1e-3) and 0.9 < y < 1.04
        assert all(abs(line - y) > 0.012 for j, line in enumerate(lines) if j != k)
        assert all(abs(x - other_x) > (closeup[-1, 0] - closeup[0, 0]) / 8 or abs(y - other_y) > 0.012
                   for other_x, other_y, j in spots if j != k)


@pytest.mark.parametrize("grid", [based(Tmin=200, Tmax=200, Tstart=200.0), based(N=3, Tmin=100, Tmax=400, Tstart=250.0)],
                         ids=["one temperature throughout", "three nodes started on the line"])
def test_a_panel_with_nothing_to_show_says_so(grid):
    """A rod whose start is its straight line: every panel is drawn, and those with nothing to
    show say so within them."""
    _, settings, _ = pictures.stability_picture(grid)
    assert settings["far_note"] == "every run lies on the straight line"
    panels, settings, _ = pictures.convergence(grid)
    assert settings["spacing_note"] == settings["time_note"] == "no difference to show: each is nothing to a double's precision"
    assert np.isnan(panels["sixth"][0]).all() and np.isnan(panels["time"][0]).all()
    assert settings["spacing_left"] < grid.L / 2 ** (refinement.GRIDS - 1) and grid.L < settings["spacing_right"]


@pytest.mark.parametrize("nodes, steps", [(20, 90), (60, 300), (5, 1000)])
def test_labels_are_thinned(nodes, steps):
    """At most about ten step labels along the colour map, and twenty node labels."""
    grid = based(steps=steps, N=nodes)
    _, settings, _ = pictures.temperature(grid, scheme.stepped(grid))
    assert 5 <= steps / settings["step_tics"] <= 10
    assert nodes / settings["node_tics"] <= 20


def draw(arguments, folder, report_bytes=None, **options):
    return run([STUDY, "picture"] + arguments, input=report_bytes, cwd=folder, **options)


def test_every_picture_drawn_whole(work):
    """All three at once, each over an earlier file."""
    heat = run([HEAT]).stdout
    started = []
    for name, given in (("temperature", heat), ("stability", None), ("convergence", None)):
        with open(os.path.join(work, name + ".png"), "wb") as earlier:
            earlier.write(b"earlier")
        started.append(subprocess.Popen([STUDY, "picture", name, name + ".png"], cwd=work,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE))
        started[-1].stdin.write(heat if given else b"")
        started[-1].stdin.close()
    for process in started:
        assert (process.wait(timeout=LIMIT), process.stdout.read(), process.stderr.read()) == (0, b"", b"")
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
    assert done.stderr == (b"study: it ends after %d lines, not %d\n" % (STORED.steps - 1, STORED.steps)
                           if STORED.steps > 1 else b"study: no report on standard input\n")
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
    for environment in (os.environ, dict(os.environ, HOME=home),
                        dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, ".config")),
                        dict(os.environ, FONTCONFIG_FILE=fonts, LC_ALL="de_DE.UTF-8")):
        name = os.path.join(work, "%d.png" % len(drawn))
        drawn.append((name, subprocess.Popen([STUDY, "picture", "convergence", name], env=environment)))
    pictures_drawn = []
    for name, process in drawn:
        assert process.wait(timeout=LIMIT) == 0
        with open(name, "rb") as png:
            pictures_drawn.append(png.read())
    assert pictures_drawn[1:] == pictures_drawn[:1] * 3


def test_a_closed_standard_input(work):
    done = subprocess.run([STUDY, "picture", "temperature", "t.png"], cwd=work, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=LIMIT, preexec_fn=lambda: os.close(0))
    assert (done.returncode, done.stderr) == (1, b"study: standard input could not be read: Bad file descriptor\n")
    assert os.listdir(work) == []


@pytest.mark.parametrize("grid", [STORED, based(N=3, steps=1), based(Tstart=500.0), based(N=3, time=1000)],
                         ids=["stored", "three nodes, one step", "a start above the ends", "three nodes, unstable"])
def test_no_point_on_a_frame(grid):
    """Every point of the temperature picture's top and middle panels, and of the runs below
    and at the limit and the ends, lies inside its panel's range; a run above it that leaves
    the range is marked clipped."""
    history = scheme.stepped(grid)
    panels, settings, _ = pictures.temperature(grid, history)
    points = np.concatenate([block[:, 1] for block in panels["points"]])
    assert settings["low"] < points.min() and points.max() < settings["high"]
    differences = np.concatenate([block[:, 1] for block in panels["difference"]])
    assert settings["difference_low"] < min(0, differences.min()) and max(0, differences.max()) < settings["difference_high"]
    panels, settings, arrays = pictures.stability_picture(grid)
    for k in (0, 2):
        assert settings["low"] < panels["profiles"][k][:, 1].min() and panels["profiles"][k][:, 1].max() < settings["high"]
    above = panels["profiles"][1][:, 1]
    leaves = above.min() < settings["low"] or above.max() > settings["high"]
    assert arrays["profile_label"][1].endswith(", clipped") == leaves


# Five steps, so that a short rod has not settled beyond a double's precision by then.
@pytest.mark.parametrize("grid", [based(time=int(1.1 * BASE.step_for(BASE.limit)) + 1, steps=5),
                                  based(time=BASE.step_for((0.5 + BASE.limit) / 2), steps=5)],
                         ids=["above the limit", "between 1/2 and the limit"])
def test_unstable_runs_are_told_in_the_convergence_picture(grid):
    """A series with runs that have no point says within its panel how many are unstable, and
    draws its slope-2 guide from a series of two points or more."""
    panels, settings, _ = pictures.convergence(grid)
    unstable = sum(d is None for _, _, d in refinement.grids(grid))
    assert unstable and settings["spacing_note"] == "%d of the %d grids at the program's mnoj are unstable" % (
        unstable, refinement.GRIDS)
    timed = sum(d is None for _, _, d in refinement.in_time(grid))
    assert settings["time_note"] == ("%d of the %d time steps are unstable" % (timed, refinement.GRIDS) if timed else "")
    (x0, _), (x1, _) = panels["spacing_guide"][0]
    assert x0 != x1


def test_a_picture_keeps_what_it_is_drawn_from(work):
    """The digest of its script and data, in a text chunk of its own, the PNG whole around it."""
    path = os.path.join(work, "s.png")
    assert run([STUDY, "picture", "stability", path]).returncode == 0
    with open(path, "rb") as png:
        data = png.read()
    chunks, at = [], 8
    while at < len(data):
        (size,) = struct.unpack(">I", data[at:at + 4])
        assert struct.unpack(">I", data[at + 8 + size:at + 12 + size])[0] == zlib.crc32(data[at + 4:at + 8 + size])
        chunks.append(data[at + 4:at + 8])
        at += 12 + size
    assert chunks[:2] == [b"IHDR", b"tEXt"] and chunks[-1] == b"IEND"
    assert pictures.drawn_from(path) == pictures.digest("stability", pictures.stability_picture(STORED))
    assert pictures.digest("stability", pictures.stability_picture(based(N=STORED.N + 1))) != pictures.drawn_from(path)
