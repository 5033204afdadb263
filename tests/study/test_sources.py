"""The difference split into its sources, and the refinements that show its orders."""

import math

import numpy as np
import pytest
from conftest import BASE, based, modes

from study import exact, refinement, rod, scheme, sources


def second_difference(grid):
    """The matrix of a dt / dx^2 (T[i-1] - 2 T[i] + T[i+1]) / dt on the interior, ends held."""
    return (
        grid.a
        / grid.L**2
        * (
            np.diag(np.full(grid.interior - 1, 1.0), -1)
            - 2 * np.eye(grid.interior)
            + np.diag(np.full(grid.interior - 1, 1.0), 1)
        )
    )


@pytest.mark.parametrize("grid", [BASE, based(N=9, Tstart=320.0, steps=40), based(N=4, steps=5)])
def test_the_time_stepping_part_against_the_grid_integrated_exactly(grid):
    """The forward step against the grid's own equation solved exactly in time, a matrix
    exponential through the matrix's eigenvalues, for the heat equation's coefficients on the
    grid's modes: the part is their difference."""
    steps = [1, (grid.steps + 1) // 2, grid.steps]
    j = np.arange(1, grid.M)
    start = exact.coefficient(grid, j) @ modes(grid)
    A = second_difference(grid)
    rates, vectors = np.linalg.eigh(A)
    stepped = [
        np.linalg.matrix_power(np.eye(grid.interior) + grid.time * A, n) @ start for n in steps
    ]
    continuous = [vectors @ (np.exp(rates * n * grid.time) * (vectors.T @ start)) for n in steps]
    scale = abs(grid.Tmax - grid.Tmin) + abs(grid.Tstart - grid.Tmin)
    np.testing.assert_allclose(
        sources.split(grid, steps)[1], np.array(stepped) - continuous, atol=1e-9 * scale
    )


# The halvings of the spacing after which the grid has at least 16 intervals, where the orders
# show, whatever the stored rod.
FINE = max(0, math.ceil(math.log2(16 / BASE.M)))


def test_the_spacing_part_shrinks_with_the_square_of_the_spacing():
    """At one time, on the same rod with the spacing halved twice: the grid's own decay comes a
    quarter nearer the heat equation's each time."""
    # Late enough that the layers are a spacing wide, where the solution is smooth on the grid.
    t = max(BASE.steps * BASE.time, BASE.L**2 / BASE.a)
    sizes = []
    for k in range(FINE, FINE + 3):
        grid = BASE.with_grid(k, BASE.time)
        sizes.append(np.abs(sources.split(grid, [t / grid.time])[2]).max())
    # Ever nearer four, as the finer grids resolve the jumps at the ends.
    ratios = np.array(sizes[:-1]) / sizes[1:]
    assert ratios[0] == pytest.approx(4, rel=0.2) and ratios[1] == pytest.approx(4, rel=0.05)


def test_the_coefficients_differ_like_the_square_of_the_spacing():
    """beta_j - b_j, the grid's sampling of the start against the series', shrinks with dx^2 for
    the slowest modes."""
    gaps = [
        np.abs(scheme.coefficients(grid)[:2] - exact.coefficient(grid, np.arange(1, 3)))
        for grid in (BASE.with_grid(k, BASE.time) for k in range(FINE, FINE + 3))
    ]
    held = np.abs(exact.coefficient(BASE, np.arange(1, 3))) > 0
    np.testing.assert_allclose((np.array(gaps[:-1]) / gaps[1:])[:, held], 4, rtol=0.05)


# A rod of its own whose start is the line plus grid mode 2: on the grid and in the series it is
# the same sine, so the coefficients agree and nothing lies beyond the grid.
SINE = rod.Rod(Tmin=0, Tmax=60, Tstart=0.0, N=7, L=1.0, C=1.0, K=0.1, time=1, steps=20)


def test_no_coefficient_part_for_a_start_that_is_a_grid_mode():
    i = np.arange(1, SINE.N - 1)
    start = SINE.line[1:-1] + 50 * np.sin(2 * np.pi * i / SINE.M)
    parts = sources.split(SINE, np.arange(1, SINE.steps + 1), start=start, series=[0, 50])
    np.testing.assert_allclose(parts[0], 0, atol=1e-12)
    np.testing.assert_allclose(parts[3], 0, atol=1e-12)
    # What is left is the rate: 50 sin(2 pi i / M) (g_2^n - exp(-lambda_2 t)).
    n = np.arange(1, SINE.steps + 1)[:, None]
    g = 1 - 4 * SINE.mnoj * np.sin(np.pi / SINE.M) ** 2
    rate = (
        50
        * np.sin(2 * np.pi * i / SINE.M)
        * (g**n - np.exp(-SINE.a * (2 * np.pi / SINE.length) ** 2 * n))
    )
    np.testing.assert_allclose(parts[1] + parts[2], rate, atol=1e-12)


def test_the_time_stepping_part_shrinks_like_the_time_step():
    # From a time step of mnoj at most 1/4 on, where the forward step's own order shows.
    first = max(0, math.ceil(math.log2(BASE.mnoj / 0.25)))
    sizes = []
    for k in range(first, first + 4):
        run = BASE.with_time_step(BASE.time / 2**k)
        sizes.append(np.abs(sources.split(run, [BASE.steps * 2**k])[1]).max())
    ratios = np.array(sizes[:-1]) / np.array(sizes[1:])
    np.testing.assert_allclose(ratios, 2, rtol=0.02)


def test_the_orders_tend_to_1_and_2():
    assert refinement.orders(refinement.in_time(BASE))[-1] == pytest.approx(1, abs=0.02)
    assert refinement.orders(refinement.grids(BASE, refinement.SIXTH))[-1] == pytest.approx(
        2, abs=0.05
    )
    for grid, count, _ in refinement.grids(BASE, refinement.SIXTH):
        assert grid.mnoj == pytest.approx(1 / 6)
    times = {count * grid.time for grid, count, _ in refinement.grids(BASE, refinement.SIXTH)}
    assert max(times) - min(times) < 1e-9 * max(times), "every grid at one time"
