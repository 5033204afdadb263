"""The heat equation's solution: its two forms agree, and it meets the ends, the start and the
equation itself."""

import numpy as np
import pytest
from conftest import BASE, based

from study import exact

RODS = [BASE, based(N=5, Tstart=50.0), based(Tmin=400, Tmax=100, L=2.0)]


@pytest.mark.parametrize("grid", RODS)
@pytest.mark.parametrize("share", [0.0002, 0.01, 0.3])
def test_series_and_images_agree(grid, share):
    """At times from early, where the series needs hundreds of terms, to late."""
    t = share * grid.length**2 / grid.a
    x = np.linspace(0, grid.length, 41)
    jump = abs(grid.Tmax - grid.Tmin) + abs(grid.Tstart - grid.Tmin)
    np.testing.assert_allclose(
        exact.series(grid, x, t), exact.images(grid, x, t), atol=1e-10 * jump
    )


@pytest.mark.parametrize("grid", RODS)
def test_the_ends_and_the_start(grid):
    t = 1e-6 * grid.length**2 / grid.a
    ends = exact.solution(grid, [0, grid.length], t)
    np.testing.assert_allclose(ends, [grid.Tmin, grid.Tmax], atol=1e-9 * abs(grid.Tmax - grid.Tmin))
    # Far from the ends, early on, nothing has moved yet.
    inside = exact.solution(grid, np.linspace(0.2, 0.8, 7) * grid.length, t)
    np.testing.assert_allclose(inside, grid.Tstart, atol=1e-9 * abs(grid.Tmax - grid.Tmin))
    # In the end the rod is the straight line.
    late = exact.solution(grid, [0.25 * grid.length], 10 * grid.length**2 / grid.a)
    assert late[0] == pytest.approx(grid.Tmin + 0.25 * (grid.Tmax - grid.Tmin))


@pytest.mark.parametrize("grid", RODS)
@pytest.mark.parametrize("share", [0.003, 0.05])
def test_it_satisfies_the_heat_equation(grid, share):
    """u_t = a u_xx, both sides by central differences, whose error falls with h^2."""
    t = share * grid.length**2 / grid.a
    x = np.linspace(0.1, 0.9, 9) * grid.length
    h, tau = 1e-3 * grid.length, 1e-3 * t
    u_t = (exact.solution(grid, x, t + tau) - exact.solution(grid, x, t - tau)) / (2 * tau)
    u_xx = (
        exact.solution(grid, x + h, t)
        - 2 * exact.solution(grid, x, t)
        + exact.solution(grid, x - h, t)
    ) / h**2
    scale = np.abs(u_t).max()
    np.testing.assert_allclose(u_t, grid.a * u_xx, atol=1e-3 * scale)


def test_terms_for_the_first_step_are_enough():
    """Past the terms that one time step needs, the rest of the series changes nothing."""
    x = BASE.L * np.arange(1, BASE.N - 1)
    count = exact.terms_for(BASE, BASE.time)
    np.testing.assert_allclose(
        exact.series(BASE, x, BASE.time, count),
        exact.series(BASE, x, BASE.time, 3 * count),
        atol=1e-12,
        rtol=0,
    )


@pytest.mark.parametrize("grid", RODS)
def test_the_tail_bound(grid):
    """The bound on the terms past those the first line needs holds, and is not loose by more
    than the integral it is."""
    found = exact.figures(grid)
    k = np.arange(found["terms"] + 1, 50 * found["terms"])
    odd, even = exact.numerators(grid)
    tail = (max(abs(odd), abs(even)) / (k * np.pi) * np.exp(-exact.rate(grid, k) * grid.time)).sum()
    assert tail <= found["tail"] <= 10 * tail + 1e-300


@pytest.mark.parametrize("grid", RODS)
def test_a_few_steps_at_a_time(grid):
    """The solution at many steps at once, as images or as the series, is the solution at each."""
    steps = np.arange(1, 200, 7)
    at_once = exact.at_nodes(grid, steps)
    for k, n in enumerate(steps):
        np.testing.assert_allclose(
            at_once[k], exact.solution(grid, grid.x, n * grid.time), atol=1e-9, rtol=0
        )
