"""The study's subjects by what must hold if its mathematics is right: the order of convergence,
the settling against the slowest mode, the difference at each step and the steps shown."""

import numpy as np
import pytest
from conftest import BASE, based, modes

from study import accuracy, exact, refinement, report, scheme, settling, tables


@pytest.mark.parametrize("grid", [BASE, based(N=9, Tstart=300.0)])
def test_the_observed_order_tends_to_2(grid):
    found = refinement.grids(grid)
    orders = refinement.orders(found)
    assert orders[-1] == pytest.approx(2, abs=0.05)
    for (coarse, _, d0), (fine, count, d1), order in zip(found, found[1:], orders):
        assert fine.L == coarse.L / 2 and fine.M == 2 * coarse.M
        assert fine.mnoj == pytest.approx(grid.mnoj) and count * fine.time == pytest.approx(
            grid.steps * grid.time
        )
        assert d0 / d1 == pytest.approx(2**order)


def test_a_grid_unstable_at_mnoj_is_marked():
    # mnoj midway between 1/2 and the rod's own limit is above every finer grid's limit, which
    # falls towards 1/2 a quarter as far from it each time.
    grid = based(time=BASE.step_for((0.5 + BASE.limit) / 2))
    found = refinement.grids(grid)
    assert found[0][2] is not None and all(d is None for _, _, d in found[1:])
    assert refinement.orders(found) == [None] * (refinement.GRIDS - 1)


def test_the_refined_difference_is_the_grids_own():
    """A refined grid's difference, computed anew from its own time stepping."""
    grid, count, difference = refinement.grids(BASE)[1]
    values = scheme.stepped(grid, count, BASE.mnoj)[-1]
    x = grid.L * np.arange(1, grid.N - 1)
    # To the rounding of thousands of steps against the closed form's.
    assert np.abs(values - exact.solution(grid, x, BASE.steps * BASE.time)).max() == pytest.approx(
        difference, rel=1e-7
    )


def crossings(sizes, decays, distance):
    """The step, or the time, at which each mode of SIZES, decaying by DECAYS (a factor a step,
    or a rate), falls below DISTANCE: last the latest, which is when the rod comes within it,
    where that mode is then all that is left: where the next mode's is less than half as late."""
    held = sizes > distance
    found = np.sort(np.log(distance / sizes[held]) / decays[held]) if held.any() else np.array([])
    clear = len(found) > 0 and (len(found) == 1 or found[-2] < 0.5 * found[-1])
    return found[-1] if clear else None


@pytest.mark.parametrize(
    "grid", [BASE, based(N=7, Tstart=150.0), based(N=12, time=100), based(Tstart=250.0)]
)
def test_settling_agrees_with_the_slowest_mode(grid):
    """Late, one mode j is left: its size beta_j g_j^n max|sin| falls below d after
    ln(d / (|beta_j| max|sin|)) / ln|g_j| steps, the latest of all the modes'."""
    g = np.abs(scheme.factors(grid))
    sizes = np.abs(scheme.coefficients(grid)) * np.abs(modes(grid)).max(axis=1)
    for distance in (1, 0.1):
        predicted = crossings(sizes, np.log(g), distance)
        # Where no mode is so clearly the last, the test by stepping below holds all the same.
        if predicted is not None:
            # Within a twentieth: the other modes' remains move the crossing a little later.
            assert settling.scheme_within(grid, distance) == pytest.approx(
                predicted, rel=0.05, abs=2
            )


def test_settling_found_by_stepping():
    n = settling.scheme_within(BASE, 10)
    history = scheme.stepped(BASE, n)
    far = np.abs(history - BASE.line[1:-1]).max(axis=1)
    assert far[n - 1] < 10 <= far[n - 2]


def test_the_heat_equation_settles_at_its_slowest_rate():
    """Late, one term k is left, of size |b_k| sin(k pi x / len) at its largest node: the rod is
    within 1 of the line when the latest term falls below 1."""
    k = np.arange(1, 200)
    sizes = np.abs(exact.coefficient(BASE, k)) * np.abs(
        np.sin(np.outer(k, BASE.x) * np.pi / BASE.length)
    ).max(axis=1)
    predicted = crossings(sizes, -exact.rate(BASE, k), 1)
    assert predicted is not None, "one term is clearly the last to fall below 1"
    assert settling.equation_within(BASE, 1) == pytest.approx(predicted, rel=0.05, abs=1)


def test_the_difference_is_the_report_minus_the_heat_equation_at_its_own_step():
    history = scheme.stepped(BASE)
    found = accuracy.summary(BASE, history)
    x = BASE.L * np.arange(1, BASE.N - 1)
    for n in (1, (BASE.steps + 1) // 2, BASE.steps):
        size = np.abs(history[n - 1] - exact.solution(BASE, x, n * BASE.time))
        assert (found.sizes[n - 1], found.where[n - 1]) == (size.max(), size.argmax() + 1)
    for n, row in zip(found.shown, found.rows):
        np.testing.assert_allclose(row, history[n - 1] - exact.solution(BASE, x, n * BASE.time))
    # The first step by hand: each node next to an end moves by mnoj times that end's jump, a
    # single node by both, and every other node keeps the start.
    first = np.full(BASE.interior, BASE.Tstart)
    first[0] += BASE.mnoj * (BASE.Tmin - BASE.Tstart)
    first[-1] += BASE.mnoj * (BASE.Tmax - BASE.Tstart)
    np.testing.assert_allclose(history[0], first, rtol=1e-15)
    # The heat equation has hardly moved by then, and the difference is the report's own move.
    assert (
        np.abs(exact.solution(BASE, x, BASE.time) - BASE.Tstart).max()
        < 1e-4 * np.abs(first - BASE.Tstart).max()
    )
    assert found.sizes[0] == pytest.approx(np.abs(first - BASE.Tstart).max(), rel=1e-3)


def test_within_the_report_s_rounding():
    """A settled rod's printed report differs from the heat equation by its six digits' rounding
    alone, and the study says so rather than giving the rounding as a figure."""
    grid = based(N=12, steps=6000, time=200, Tstart=320.0)
    found = accuracy.summary(grid, report.printed(scheme.stepped(grid)))
    assert found.resolved[0] and not found.resolved[-1]
    assert found.sizes[-1] <= report.six_digits(400)
    assert "| 6000 | 1.2e+06 | within the report's rounding |" in "\n".join(
        tables.accuracy_table(grid, report.printed(scheme.stepped(grid)))
    )


def test_the_shown_steps():
    assert accuracy.shown_steps(based(steps=90), 7) == [1, 7, 10, 30, 60, 90]
    assert accuracy.shown_steps(based(steps=1), 1) == [1]
    assert accuracy.shown_steps(based(steps=2), 2) == [1, 2]
    # Beyond a hundred steps, evenly on a logarithmic scale.
    assert accuracy.shown_steps(based(steps=6000), 1) == [1, 6, 32, 185, 1053, 6000]
