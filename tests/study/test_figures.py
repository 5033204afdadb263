"""The documents' figures held to what they mean, each by a property of the program's report,
the heat equation or the scheme stepped, not by the formula that gives it: a fault in the
mathematics fails here even after a refresh has taken it into the documents."""

import dataclasses
import math

import numpy as np
import pytest
from conftest import BASE, based

from study import exact, figures, report, scheme, stability

# Rods whose start holds the slowest mode, which the time constants follow.
RODS = [BASE, based(N=9, Tstart=320.0, steps=40), based(N=30, time=10, steps=60, Tstart=240.0)]


@pytest.fixture(scope="module", params=RODS, ids=["twenty nodes", "nine nodes", "thirty nodes"])
def case(request):
    return request.param, figures.study(request.param), scheme.stepped(request.param)


def test_the_first_step_next_to_the_ends(case):
    """The largest move of the report's first line, and the heat equation's next to the ends."""
    grid, found, history = case
    assert found["first_move"] == pytest.approx(np.abs(history[0] - grid.Tstart).max(), rel=1e-12)
    moved = np.abs(exact.solution(grid, grid.x[[0, -1]], grid.time) - grid.Tstart).max()
    assert moved <= found["exact_moved"] <= max(moved, 1e-12 * grid.Tstart)


def test_the_layer_width(case):
    """A jump spread by the heat equation for one step has, one width in, erfc(1/2) of its size
    left: the other end is far away."""
    grid, found, _ = case
    width = found["layer_first"]
    # At the end whose jump is the larger.
    left = abs(grid.Tmin - grid.Tstart) >= abs(grid.Tmax - grid.Tstart)
    x, end = (width, grid.Tmin) if left else (grid.length - width, grid.Tmax)
    u = exact.solution(grid, [x], grid.time)[0]
    assert (u - grid.Tstart) / (end - grid.Tstart) == pytest.approx(math.erfc(0.5), rel=1e-6)


def projection(grid, u):
    """The part of U, the interior less the line, along the slowest sine of the rod."""
    return (u - grid.line[1:-1]) @ np.sin(np.pi * grid.x / grid.length)


def test_the_time_constants(case):
    """The heat equation's slowest mode falls by e in tau, the scheme's in scheme_tau steps:
    measured on the heat equation and on the report stepped, late, where the slower modes lead."""
    # Measured on the same rod started at its cold end, or a hundred above it where the ends
    # are one temperature, so that the slowest mode is there: the time constants are the rod's
    # and the grid's, whatever the start.
    rod, found, _ = case
    grid = dataclasses.replace(rod, Tstart=float(rod.Tmin + 100 * (rod.Tmin == rod.Tmax)))
    late = [projection(grid, exact.solution(grid, grid.x, k * found["tau"])) for k in (2, 3)]
    assert late[1] / late[0] == pytest.approx(1 / math.e, rel=1e-6)
    n, steps = round(found["scheme_tau"]), round(2 * found["scheme_tau"])
    stepped = scheme.stepped(grid, steps + n)
    ratio = projection(grid, stepped[steps + n - 1]) / projection(grid, stepped[steps - 1])
    assert math.log(ratio) == pytest.approx(-n / found["scheme_tau"], rel=1e-6)


def test_the_report_and_its_steps(case):
    grid, found, history = case
    sizes = np.abs(history - exact.at_nodes(grid, range(1, grid.steps + 1))).max(axis=1)
    assert found["largest_step"] == np.argmax(sizes) + 1
    assert (found["lowest"], found["highest"]) == (history.min(), history.max())


def test_the_limits(case):
    """At this grid's limit the shortest mode's factor is -1; the limit's r and time step given
    to six digits rounded down, so that no mode grows under either."""
    grid, found, _ = case
    step, shown = stability.limit_step(grid), float(found["limit_step"])
    assert scheme.factors(grid, grid.factor_for(step))[-1] == pytest.approx(-1)
    for given, limit in ((shown, step), (float(found["limit_mnoj"]), grid.limit)):
        assert given <= limit < given * (1 + 1e-5)
    assert found["cos2"] == pytest.approx(math.cos(math.pi / (2 * grid.M)) ** 2, abs=1e-6)


def test_settling(case):
    """The first step after which the report stepped on is within a tenth of the start's largest
    distance from the line everywhere, and the heat equation's time, to a hundredth."""
    grid, found, _ = case
    start = np.abs(grid.Tstart - grid.line[1:-1]).max()
    assert found["start_distance"] == start
    n = found["tenth_steps"]
    far = np.abs(scheme.stepped(grid, n) - grid.line[1:-1]).max(axis=1)
    assert far[-1] < 0.1 * start <= far[-2]
    t = found["tenth_time"]
    for moment, within in ((t, True), (t - 0.01, False)):
        far = np.abs(exact.solution(grid, grid.x, moment) - grid.steady(grid.x)).max()
        assert (far < 0.1 * start) == within


def test_what_the_documents_say_of_the_report(case):
    """The report's size and range; how far the closed form lies from the stepping; the value of
    it nearest a boundary of six printed digits, which a nudge of just less than its gap leaves
    printed as it is and one of just more carries across; and b_k k pi for odd and even k."""
    grid, found, history = case
    closed = scheme.closed_form(grid, np.arange(1, grid.steps + 1))
    assert found["report_bytes"] == len(report.format_report(history))
    ends = (grid.Tmin, grid.Tmax, grid.Tstart)
    assert (found["low"], found["high"]) == (min(ends), max(ends))
    assert found["apart"] == np.abs(closed - history).max()
    value, gap = found["nearest_value"], found["nearest_gap"]
    assert value == closed[found["nearest_step"] - 1, found["nearest_node"] - 1]
    assert all("%g" % (value + s * 0.999 * gap) == "%g" % value for s in (1, -1))
    assert any("%g" % (value + s * 1.001 * gap) != "%g" % value for s in (1, -1))
    numerators = exact.coefficient(grid, np.array([1, 2])) * np.pi * np.array([1, 2])
    np.testing.assert_allclose([found["odd_numerator"], found["even_numerator"]], numerators)
