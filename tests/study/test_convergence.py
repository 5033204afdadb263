"""The study's subjects by what must hold if its mathematics is right: the order of convergence,
the settling against the slowest mode, the difference's turns and peaks."""

import math

import numpy as np
import pytest
from conftest import STORED, shaped

from study import accuracy, exact, refinement, scheme, settling


# Ninety steps, so that the finest grids are well inside the order's range whatever is stored.
@pytest.mark.parametrize("grid", [shaped(steps=90), shaped(N=9, Tstart=300.0, steps=90)])
def test_the_observed_order_tends_to_2(grid):
    found = refinement.grids(grid)
    orders = refinement.orders(found)
    assert orders[-1] == pytest.approx(2, abs=0.05)
    for (coarse, _, d0), (fine, count, d1), order in zip(found, found[1:], orders):
        assert fine.L == coarse.L / 2 and fine.M == 2 * coarse.M
        assert fine.mnoj == pytest.approx(grid.mnoj) and count * fine.time == pytest.approx(grid.steps * grid.time)
        assert d0 / d1 == pytest.approx(2 ** order)


def test_a_grid_unstable_at_mnoj_is_marked():
    # mnoj just under the rod's own limit is above the finer grids' limits, which fall towards 1/2.
    grid = shaped(time=int(STORED.step_for(STORED.limit)))
    found = refinement.grids(grid)
    assert found[0][2] is not None and all(d is None for _, _, d in found[2:])
    assert refinement.orders(found)[1:] == [None] * (refinement.GRIDS - 2)


def test_the_refined_difference_is_the_grids_own():
    """A refined grid's difference, computed anew from its own time stepping."""
    grid, count, difference = refinement.grids(STORED)[1]
    values = scheme.stepped(grid, count, STORED.mnoj)[-1]
    x = grid.L * np.arange(1, grid.N - 1)
    assert np.abs(values - exact.solution(grid, x, STORED.steps * STORED.time)).max() == \
        pytest.approx(difference, rel=1e-9)


def slowest_held(grid):
    """The slowest mode that the start holds, j from 1."""
    beta = np.abs(scheme.coefficients(grid))
    return int(np.argmax(beta > 1e-9 * beta.max())) + 1


@pytest.mark.parametrize("grid", [STORED, shaped(N=7, Tstart=150.0), shaped(N=12, time=100),
                                  shaped(Tstart=250.0)])
def test_settling_agrees_with_the_slowest_mode(grid):
    """Late, only the slowest mode j is left: its size beta_j g_j^n max|sin| falls below d
    after ln(d / (|beta_j| max|sin|)) / ln(g_j) steps."""
    j = slowest_held(grid)
    size = abs(scheme.coefficients(grid)[j - 1]) * np.abs(scheme.modes(grid)[j - 1]).max()
    for distance in (1, 0.1):
        predicted = math.log(distance / size) / math.log(scheme.factors(grid)[j - 1])
        assert settling.scheme_within(grid, distance) == pytest.approx(predicted, abs=2)


def test_settling_found_by_stepping():
    n = settling.scheme_within(STORED, 10)
    history = scheme.stepped(STORED, n)
    far = np.abs(history - STORED.line[1:-1]).max(axis=1)
    assert far[n - 1] < 10 <= far[n - 2]


def test_the_heat_equation_settles_at_its_slowest_rate():
    t = settling.equation_within(STORED, 1)
    # Late, only the slowest term k is left, of size |b_k| sin(k pi x / len) at its largest node.
    k = slowest_held(STORED)
    x = STORED.L * np.arange(1, STORED.N - 1)
    size = abs(exact.coefficient(STORED, k)) * np.abs(np.sin(k * np.pi * x / STORED.length)).max()
    assert t == pytest.approx(math.log(size) / exact.rate(STORED, k), abs=1)


def test_turns_of_a_made_up_difference():
    sizes = np.array([1, 3, 5, 4, 2, 2.5, 3, 1])
    assert accuracy.turns(sizes) == [3, 5, 7]
    assert accuracy.turns(np.array([5.0, 4, 3])) == [1, 3, 3]
    assert accuracy.turns(np.array([2.0])) == [1, 1, 1]


def test_the_difference_is_the_report_minus_the_heat_equation_at_its_own_step():
    history = scheme.stepped(STORED)
    difference = accuracy.differences(STORED, history)
    x = STORED.L * np.arange(1, STORED.N - 1)
    for n in (1, (STORED.steps + 1) // 2, STORED.steps):
        np.testing.assert_allclose(difference[n - 1],
                                   history[n - 1] - exact.solution(STORED, x, n * STORED.time))
    sizes, where = accuracy.largest(difference)
    jumps = abs(STORED.Tmax - STORED.Tstart), abs(STORED.Tstart - STORED.Tmin)
    assert sizes[0] == pytest.approx(STORED.mnoj * max(jumps), rel=1e-5)
    assert where[0] == (STORED.interior if jumps[0] > jumps[1] else 1) or jumps[0] == jumps[1]


def test_the_shown_steps():
    assert accuracy.shown_steps(shaped(steps=90), 7) == [1, 7, 10, 30, 60, 90]
    assert accuracy.shown_steps(shaped(steps=1), 1) == [1]
    assert accuracy.shown_steps(shaped(steps=2), 2) == [1, 2]
