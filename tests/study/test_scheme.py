"""The scheme: its time stepping and its closed form, against the program and against values
worked out by hand."""

import numpy as np
import pytest
from conftest import BASE, HEAT, STORED, based, modes, run

from study import figures, report, rod, scheme

# A rod of four nodes and mnoj = 1 * 0.25 / (1 * 1 * 1) = 1/4, small enough to step by hand:
# T = 100 200 200 400; step 1: ((100 - 400) + 200) / 4 + 200 = 175, ((200 - 400) + 400) / 4 + 200
# = 250; step 2: ((100 - 350) + 250) / 4 + 175 = 175, ((175 - 500) + 400) / 4 + 250 = 268.75.
SMALL = rod.Rod(Tmin=100, Tmax=400, Tstart=200.0, N=4, L=1.0, C=1.0, K=0.25, time=1, steps=2)
BY_HAND = [[175, 250], [175, 268.75]]


def test_small_rod_by_hand():
    assert SMALL.mnoj == 0.25
    np.testing.assert_array_equal(scheme.stepped(SMALL), BY_HAND)
    np.testing.assert_allclose(scheme.closed_form(SMALL, [1, 2]), BY_HAND, rtol=1e-14)
    # M = 3: the start's difference from the line is 0 at node 1 and -100 at node 2, so
    # beta_j = 2/3 (-100) sin(2 j pi / 3), and g_j = 1 - sin^2(j pi / 6).
    np.testing.assert_allclose(scheme.coefficients(SMALL), [-100 / np.sqrt(3), 100 / np.sqrt(3)])
    np.testing.assert_allclose(scheme.factors(SMALL), [0.75, 0.25])


def test_closed_form_prints_the_programs_report():
    """Where the run stays within a double and no value lies on a rounding boundary; where it does
    not, the study says so, and which line differs first."""
    closed = report.format_report(scheme.closed_form(STORED, np.arange(1, STORED.steps + 1)))
    closed, printed, found = closed.encode(), run([HEAT]).stdout, figures.study(STORED)
    assert (closed == printed) == found["same_bytes"]
    if not found["same_bytes"]:
        lines = enumerate(zip(closed.split(b"\n"), printed.split(b"\n")), 1)
        assert found["first_differing"] == next(k for k, (a, b) in lines if a != b)
        assert found["overflows"] or not found["margin"]


@pytest.mark.parametrize("grid", [BASE, based(N=7, Tstart=350.0), based(N=3)])
def test_each_mode_shrinks_by_its_factor(grid):
    history = np.vstack((np.full(grid.interior, grid.Tstart), scheme.stepped(grid, steps=5)))
    # The modes are orthogonal: sum_i sin(j pi i / M) sin(k pi i / M) = M / 2 when j = k.
    amplitudes = (history - grid.line[1:-1]) @ modes(grid).T * 2 / grid.M
    np.testing.assert_allclose(amplitudes[0], scheme.coefficients(grid), atol=1e-9)
    np.testing.assert_allclose(
        amplitudes[1:],
        amplitudes[:-1] * scheme.factors(grid),
        atol=1e-9 * abs(grid.Tmax - grid.Tmin),
    )


@pytest.mark.parametrize("nodes", [3, 4, 20, 101])
def test_the_limit(nodes):
    """The grid's shortest mode, stepped a little below the limit, decays, and a little above it
    grows; test_theory holds the limits falling towards 1/2 as the grid is refined."""
    grid = based(N=nodes)
    shortest = grid.line[1:-1] + modes(grid)[-1]
    for share, grows in ((1 - 1e-3, False), (1 + 1e-3, True)):
        far = np.abs(scheme.stepped(grid, 3000, grid.limit * share, shortest) - grid.line[1:-1])
        assert (far[-1].max() > far[0].max()) == grows


def test_swapping_the_ends_mirrors_the_report():
    swapped = based(Tmin=BASE.Tmax, Tmax=BASE.Tmin)
    np.testing.assert_allclose(scheme.stepped(swapped), scheme.stepped(BASE)[:, ::-1], atol=1e-9)
    np.testing.assert_allclose(
        scheme.closed_form(swapped, [1, 40]), scheme.closed_form(BASE, [1, 40])[:, ::-1], atol=1e-9
    )
