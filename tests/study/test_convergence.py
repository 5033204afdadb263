"""The study's subjects by what must hold if its mathematics is right: the refined grids, the
settling against the slowest mode, the difference at each step and the steps shown. The observed
orders themselves are test_conditions' test_the_orders."""

import numpy as np
import pytest
from conftest import BASE, based, modes

from study import accuracy, exact, refinement, report, scheme, settling, tables


@pytest.mark.parametrize("mnoj", [None, refinement.SIXTH], ids=["the program's r", "r = 1/6"])
def test_the_refined_grids(mnoj):
    """Each grid halves the spacing with mnoj the same, all at one time; a refined grid's
    difference is the grid's own, computed anew from its own time stepping."""
    found = refinement.grids(BASE, mnoj)
    # The program's last time, or the nearest that the coarsest grid's steps reach.
    first, t = found[0][0], refinement.moment(found)
    assert abs(t - BASE.steps * BASE.time) <= first.time / 2
    assert first.mnoj == pytest.approx(BASE.mnoj if mnoj is None else mnoj)
    for (coarse, _, _), (fine, count, _) in zip(found, found[1:]):
        assert (fine.L, fine.M) == (coarse.L / 2, 2 * coarse.M)
        assert fine.mnoj == pytest.approx(first.mnoj) and count * fine.time == pytest.approx(t)
    grid, count, difference = found[1]
    far = np.abs(scheme.stepped(grid, count)[-1] - exact.solution(grid, grid.x, t)).max()
    # To the rounding of thousands of steps against the closed form's.
    assert far == pytest.approx(difference, rel=1e-7)


def test_a_grid_unstable_at_mnoj_is_marked():
    # mnoj midway between 1/2 and the rod's own limit is above every finer grid's limit, which
    # falls towards 1/2 a quarter as far from it each time.
    found = refinement.grids(based(time=BASE.step_for((0.5 + BASE.limit) / 2)))
    assert found[0][2] is not None and all(d is None for _, _, d in found[1:])
    assert refinement.orders(found) == [None] * (refinement.GRIDS - 1)


@pytest.mark.parametrize(
    "grid", [BASE, based(N=7, Tstart=150.0), based(N=12, time=100), based(Tstart=250.0)]
)
def test_settling_agrees_with_the_slowest_mode(grid):
    """Late, one mode j is left: its size beta_j g_j^n max|sin| falls below d after
    ln(d / (|beta_j| max|sin|)) / ln|g_j| steps, the latest of all the modes'; where the next
    mode's is less than half as late, that mode is then all that is left."""
    g = np.abs(scheme.factors(grid))
    sizes = np.abs(scheme.coefficients(grid)) * np.abs(modes(grid)).max(axis=1)
    for distance in (1, 0.1):
        held = sizes > distance
        crossings = np.sort(np.log(distance / sizes[held]) / np.log(g[held]))
        assert len(crossings) == 1 or crossings[-2] < 0.5 * crossings[-1], "one mode is the last"
        # Within a twentieth: the other modes' remains move the crossing a little later.
        within = settling.scheme_within(grid, distance)
        assert within == pytest.approx(crossings[-1], rel=0.05, abs=2)


@pytest.mark.parametrize("grid", [BASE, based(N=3)], ids=["twenty nodes", "three nodes"])
def test_the_difference_is_the_report_minus_the_heat_equation_at_its_own_step(grid):
    history = scheme.stepped(grid)
    found = accuracy.summary(grid, history)
    # The heat equation at each step on its own.
    heat = [exact.solution(grid, grid.x, n * grid.time) for n in range(1, grid.steps + 1)]
    size = np.abs(history - heat)
    np.testing.assert_allclose(found.sizes, size.max(axis=1), rtol=1e-9)
    np.testing.assert_array_equal(found.where, size.argmax(axis=1) + 1)
    np.testing.assert_allclose(found.rows, (history - heat)[np.array(found.shown) - 1])
    # The first step by hand: each node next to an end moves by mnoj times that end's jump, a
    # single node by both, and every other node keeps the start.
    first = np.full(grid.interior, grid.Tstart)
    first[0] += grid.mnoj * (grid.Tmin - grid.Tstart)
    first[-1] += grid.mnoj * (grid.Tmax - grid.Tstart)
    np.testing.assert_allclose(history[0], first, rtol=1e-15)
    # The heat equation has hardly moved by then, and the difference is the report's own move.
    move = np.abs(first - grid.Tstart).max()
    assert np.abs(exact.solution(grid, grid.x, grid.time) - grid.Tstart).max() < 1e-4 * move
    assert found.sizes[0] == pytest.approx(move, rel=1e-3)


def test_within_the_report_s_rounding():
    """A settled rod's printed report differs from the heat equation by its six digits' rounding
    alone, and the study says so rather than giving the rounding as a figure."""
    grid = based(N=12, steps=6000, time=200, Tstart=320.0)
    printed = report.printed(scheme.stepped(grid))
    found = accuracy.summary(grid, printed)
    assert found.resolved[0] and not found.resolved[-1]
    assert found.sizes[-1] <= report.six_digits(400)
    table = "\n".join(tables.accuracy_table(grid, printed))
    assert "| 6000 | 1.2e+06 | within the report's rounding |" in table


def test_the_shown_steps():
    assert accuracy.shown_steps(based(steps=90), 7) == [1, 7, 10, 30, 60, 90]
    assert accuracy.shown_steps(based(steps=1), 1) == [1]
    assert accuracy.shown_steps(based(steps=2), 2) == [1, 2]
    # Beyond a hundred steps, evenly on a logarithmic scale.
    assert accuracy.shown_steps(based(steps=6000), 1) == [1, 6, 32, 185, 1053, 6000]
