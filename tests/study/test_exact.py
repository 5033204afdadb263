"""The heat equation's solution: its two forms agree, and it meets the ends, the start and the
equation itself."""

import numpy as np
import pytest
from conftest import BASE, based

from study import exact

RODS = [BASE, based(N=5, Tstart=50.0), based(Tmin=400, Tmax=100, L=2.0)]


def at(grid, share):
    """The time at which SHARE of len^2 / a has passed."""
    return share * grid.length**2 / grid.a


@pytest.mark.parametrize("grid", RODS)
@pytest.mark.parametrize("share", [0.0002, 0.01, 0.3])
def test_series_and_images_agree(grid, share):
    """At times from early, where the series needs hundreds of terms, to late."""
    x, t = np.linspace(0, grid.length, 41), at(grid, share)
    jump = abs(grid.Tmax - grid.Tmin) + abs(grid.Tstart - grid.Tmin)
    np.testing.assert_allclose(
        exact.series(grid, x, t), exact.images(grid, x, t), atol=1e-10 * jump
    )


@pytest.mark.parametrize("grid", RODS)
def test_the_ends_the_start_and_the_line(grid):
    """Early on the ends hold and, far from them, nothing has moved; in the end the rod is the
    straight line."""
    atol = 1e-9 * abs(grid.Tmax - grid.Tmin)
    early = exact.solution(grid, np.array([0, 0.2, 0.5, 0.8, 1]) * grid.length, at(grid, 1e-6))
    np.testing.assert_allclose(early, [grid.Tmin, *[grid.Tstart] * 3, grid.Tmax], atol=atol)
    late = exact.solution(grid, [0.25 * grid.length], at(grid, 10))
    assert late[0] == pytest.approx(grid.Tmin + 0.25 * (grid.Tmax - grid.Tmin))


@pytest.mark.parametrize("grid", RODS)
@pytest.mark.parametrize("share", [0.003, 0.05])
def test_it_satisfies_the_heat_equation(grid, share):
    """u_t = a u_xx, both sides by central differences, whose error falls with h^2."""
    x, t = np.linspace(0.1, 0.9, 9) * grid.length, at(grid, share)
    h, tau = 1e-3 * grid.length, 1e-3 * t

    def u(dx, dt):
        return exact.solution(grid, x + dx, t + dt)

    u_t = (u(0, tau) - u(0, -tau)) / (2 * tau)
    u_xx = (u(h, 0) - 2 * u(0, 0) + u(-h, 0)) / h**2
    np.testing.assert_allclose(u_t, grid.a * u_xx, atol=1e-3 * np.abs(u_t).max())


@pytest.mark.parametrize("grid", RODS)
def test_the_terms_the_first_step_needs(grid):
    """Past the terms that one time step needs, the rest of the series changes nothing; and the
    bound on the terms past those the first line needs holds, and is not loose by more than the
    integral it is."""
    count = exact.terms_for(grid, grid.time)
    first, more = (exact.series(grid, grid.x, grid.time, n) for n in (count, 3 * count))
    np.testing.assert_allclose(first, more, atol=1e-12, rtol=0)
    found = exact.figures(grid)
    k = np.arange(found["terms"] + 1, 50 * found["terms"])
    largest = np.abs(exact.numerators(grid)).max()
    tail = (largest / (k * np.pi) * np.exp(-exact.rate(grid, k) * grid.time)).sum()
    assert tail <= found["tail"] <= 10 * tail + 1e-300


@pytest.mark.parametrize("grid", RODS)
def test_a_few_steps_at_a_time(grid):
    """The solution at many steps at once, as images or as the series, is the solution at each."""
    steps = np.arange(1, 200, 7)
    each = [exact.solution(grid, grid.x, n * grid.time) for n in steps]
    np.testing.assert_allclose(exact.at_nodes(grid, steps), each, atol=1e-9, rtol=0)
