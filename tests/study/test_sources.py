"""The difference split into its sources, and the refinements that show its orders."""

import numpy as np
import pytest
from conftest import BASE, based, cells, modes

from study import exact, rod, scheme, sources, tables


@pytest.mark.parametrize("grid", [BASE, based(N=9, Tstart=320.0, steps=40), based(N=4, steps=5)])
def test_the_time_stepping_part_against_the_grid_integrated_exactly(grid):
    """The forward step against the grid's own equation solved exactly in time, a matrix
    exponential through the matrix's eigenvalues, for the heat equation's coefficients on the
    grid's modes: the part is their difference."""
    steps = [1, (grid.steps + 1) // 2, grid.steps]
    start = exact.coefficient(grid, np.arange(1, grid.M)) @ modes(grid)
    # a dt / dx^2 (T[i-1] - 2 T[i] + T[i+1]) / dt on the interior, the ends held at zero.
    n = grid.interior
    A = grid.a / grid.L**2 * (np.eye(n, k=-1) - 2 * np.eye(n) + np.eye(n, k=1))
    rates, vectors = np.linalg.eigh(A)
    stepped = [np.linalg.matrix_power(np.eye(n) + grid.time * A, k) @ start for k in steps]
    continuous = [vectors @ (np.exp(rates * k * grid.time) * (vectors.T @ start)) for k in steps]
    scale = abs(grid.Tmax - grid.Tmin) + abs(grid.Tstart - grid.Tmin)
    np.testing.assert_allclose(
        sources.split(grid, steps)[1], np.array(stepped) - continuous, atol=1e-9 * scale
    )


def test_the_spacing_parts_shrink_with_the_square_of_the_spacing():
    """At one time, on the same rod with the spacing halved twice, from at least 16 intervals on,
    where the orders show: the grid's own decay comes a quarter nearer the heat equation's each
    time, and beta_j - b_j, the grid's sampling of the start against the series', shrinks with
    dx^2 for the slowest modes."""
    assert BASE.M >= 16
    # Late enough that the layers are a spacing wide, where the solution is smooth on the grid.
    t = max(BASE.steps * BASE.time, BASE.L**2 / BASE.a)
    sizes, gaps = [], []
    for grid in (BASE.with_grid(k, BASE.time) for k in range(3)):
        sizes.append(np.abs(sources.split(grid, [t / grid.time])[2]).max())
        gaps.append(
            np.abs(scheme.coefficients(grid)[:2] - exact.coefficient(grid, np.arange(1, 3)))
        )
    # Ever nearer four, as the finer grids resolve the jumps at the ends.
    ratios = np.array(sizes[:-1]) / sizes[1:]
    assert ratios[0] == pytest.approx(4, rel=0.2) and ratios[1] == pytest.approx(4, rel=0.05)
    held = np.abs(exact.coefficient(BASE, np.arange(1, 3))) > 0
    np.testing.assert_allclose((np.array(gaps[:-1]) / gaps[1:])[:, held], 4, rtol=0.05)


def test_the_time_stepping_part_shrinks_like_the_time_step():
    # From a time step of mnoj at most 1/4 on, where the forward step's own order shows.
    assert BASE.mnoj <= 0.25
    sizes = [
        np.abs(
            sources.split(BASE.with_time_step(BASE.time / 2**k), [BASE.steps * 2**k])[1]
        ).max()
        for k in range(4)
    ]
    np.testing.assert_allclose(np.array(sizes[:-1]) / sizes[1:], 2, rtol=0.02)


# A rod of its own whose start is the line plus grid mode 2: on the grid and in the series it is
# the same sine, so the coefficients agree and nothing lies beyond the grid.
SINE = rod.Rod(Tmin=0, Tmax=60, Tstart=0.0, N=7, L=1.0, C=1.0, K=0.1, time=1, steps=20)


def test_no_coefficient_part_for_a_start_that_is_a_grid_mode():
    mode = 50 * modes(SINE)[1]
    n = np.arange(1, SINE.steps + 1)
    parts = sources.split(SINE, n, start=SINE.line[1:-1] + mode, series=[0, 50])
    np.testing.assert_allclose(parts[[0, 3]], 0, atol=1e-12)
    # What is left is the rate: 50 sin(2 pi i / M) (g_2^n - exp(-lambda_2 t)).
    g = 1 - 4 * SINE.mnoj * np.sin(np.pi / SINE.M) ** 2
    lam = SINE.a * (2 * np.pi / SINE.length) ** 2
    rate = mode * (g ** n[:, None] - np.exp(-lam * n[:, None]))
    np.testing.assert_allclose(parts[1] + parts[2], rate, atol=1e-12)


def test_the_modes_table():
    """Each column of the longest modes' table, by a sum written out: beta_j the start's sum
    against the grid mode, b_j the integral against the sine, g_j^n the mode's share left by the
    stepping, exp(-mu_j t) the grid's equation solved by its eigenvectors, exp(-lambda_j t) the
    share of the sine left in the heat equation's solution."""
    grid, t = BASE, BASE.steps * BASE.time
    table = tables.modes_table(grid)
    header, *rows = cells(table)
    column = dict(zip(header, np.array(rows, dtype=float).T))
    j = column["mode j"].astype(int)
    mode = modes(grid)[j - 1]
    beta = 2 / grid.M * mode @ (grid.Tstart - grid.line[1:-1])
    x = np.linspace(0, grid.length, 100001)
    sine = np.sin(np.pi * np.outer(j, x) / grid.length)
    b = 2 / grid.length * np.trapz((grid.Tstart - grid.steady(x)) * sine, x)
    left = 2 / grid.length * np.trapz((exact.solution(grid, x, t) - grid.steady(x)) * sine, x)
    n = grid.interior
    A = grid.a / grid.L**2 * (np.eye(n, k=-1) - 2 * np.eye(n) + np.eye(n, k=1))
    rates, vectors = np.linalg.eigh(A)
    grids = np.einsum("ji,ik,k,lk,jl->j", mode, vectors, np.exp(rates * t), vectors, mode)
    shares = {
        "beta_j": beta,
        "b_j": b,
        "g_j^n": 2 / grid.M * mode @ (scheme.report(grid)[-1] - grid.line[1:-1]) / beta,
        "exp(-mu_j t)": grids / (mode**2).sum(axis=1),
        "exp(-lambda_j t)": left / b,
    }
    assert list(shares) == header[1:]
    for name, share in shares.items():
        np.testing.assert_allclose(column[name], share, rtol=1e-5, err_msg=name)
