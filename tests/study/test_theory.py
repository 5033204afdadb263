"""The course's theory held to what must be true: the family's limit and its cost, and the
modified equation; each by the scheme stepped here, the heat equation, or a sum written out, not
by the formula that gives it."""

import dataclasses

import numpy as np
import pytest
from conftest import BASE, based, modes

from study import exact, family, modified, refinement, scheme, settling


def once(values, mnoj):
    """One step of the update on the interior VALUES, the ends held at zero."""
    T = np.concatenate(([0.0], values, [0.0]))
    return T[1:-1] + mnoj * (T[:-2] - 2 * T[1:-1] + T[2:])


def shortest(grid):
    """The grid's shortest mode, sin((M - 1) pi i / M), at its interior nodes."""
    return np.sin((grid.M - 1) * np.pi * np.arange(1, grid.M) / grid.M)


@pytest.mark.parametrize("grid", [BASE, based(N=3), based(N=9, time=300)])
def test_the_family_limit_tends_to_a_half(grid):
    """Each grid's limit is where its shortest mode is turned over unchanged in size, and no mode
    grows; the limits fall toward 1/2, a quarter as far from it on each halving."""
    limits = np.array(family.figures(grid)["family_limits"])
    gaps = limits - 0.5
    assert (gaps > 0).all() and (np.diff(gaps) < 0).all()
    assert gaps[-1] / gaps[-2] == pytest.approx(0.25, rel=0.05)
    for refined, limit in zip(family.family(grid), limits):
        mode = shortest(refined)
        np.testing.assert_allclose(once(mode, limit), -mode, atol=1e-12)
        each = np.array([once(row, limit) for row in modes(refined)])
        assert np.abs(each).max(axis=1).max() <= np.abs(modes(refined)).max() * (1 + 1e-12)


@pytest.mark.parametrize(
    "grid, only, first",
    [(BASE, False, None), (based(time=627), True, 39), (based(time=660), False, 20)],
    ids=["r = 0.016", "between 1/2 and the limit", "above the limit"],
)
def test_stable_on_this_grid_but_not_on_the_family(grid, only, first):
    """Between 1/2 and this grid's limit the run is stable here, and the shortest mode grows on
    the first finer grid whose limit lies below r."""
    found = family.figures(grid)
    assert found["grid_only"] == only and found["family_unstable_nodes"] == first
    for refined in family.family(grid):
        mode = shortest(refined)
        grows = np.abs(once(mode, grid.mnoj)).max() > np.abs(mode).max() * (1 + 1e-12)
        assert grows == (first is not None and refined.N >= first)


def test_the_work_grows_eightfold():
    """The node-steps each refined grid takes to the last time are those its run does: four
    times the steps on twice the nodes."""
    found = family.figures(BASE)
    runs = refinement.grids(BASE)
    assert found["work"][:3] == [scheme.stepped(grid, count).size for grid, count, _ in runs[:3]]
    assert found["work_ratios"][-1] == pytest.approx(8, rel=0.01)
    for grid, half in zip(family.family(BASE), found["family_half_steps"]):
        assert grid.factor_for(half) == pytest.approx(0.5) and grid.time < half


def decay_rate(grid):
    """Mode 1's rate of decay in the scheme, from one step of the sine stepped here."""
    mode = np.sin(np.pi * np.arange(1, grid.M) / grid.M)
    middle = grid.M // 2 - 1
    return -np.log1p((once(mode, grid.mnoj) - mode)[middle] / mode[middle]) / grid.time


@pytest.mark.parametrize("mnoj", [BASE.mnoj, 0.1, refinement.SIXTH, 0.3])
def test_the_modified_equation_matches_the_scheme_decay(mnoj):
    """The modified equation's rate for mode 1 meets the scheme's to O(dx^4), sixteenfold nearer
    on each halving, where the heat equation's is only O(dx^2) near, except at r = 1/6, where the
    term cancels; below 1/6 the scheme decays more slowly than the heat equation, above faster."""
    rod = dataclasses.replace(BASE, time=BASE.step_for(mnoj))
    heat, near = [], []
    for grid in family.family(rod):
        scheme_rate, rate = decay_rate(grid), exact.rate(grid, 1)
        heat.append(abs(scheme_rate - rate) / rate)
        near.append(abs(scheme_rate - modified.rate(grid)) / rate)
        assert (scheme_rate < rate) == modified.figures(grid)["modified_slower"]
    near, heat = np.array(near), np.array(heat)
    np.testing.assert_allclose(near[:-1] / near[1:], 16, rtol=0.05)
    np.testing.assert_allclose(
        heat[:-1] / heat[1:], 16 if mnoj == refinement.SIXTH else 4, rtol=0.05
    )
    assert (near < heat).all() or mnoj == refinement.SIXTH


def test_the_modified_equation_predicts_the_decay_factor():
    """The scheme's rate against the heat equation's, -ln(g_1) / (lambda_1 dt), as the modified
    equation predicts it; and g_1 itself, measured by stepping."""
    found = modified.figures(BASE)
    assert found["scheme_ratio"] == pytest.approx(decay_rate(BASE) / exact.rate(BASE, 1), rel=1e-9)
    assert found["modified_ratio"] == pytest.approx(found["scheme_ratio"], abs=1e-5)
    assert found["modified_factor"] == pytest.approx(
        np.exp(-decay_rate(BASE) * BASE.time), abs=1e-8
    )
    assert abs(found["sixth_scheme_ratio"] - 1) < 0.01 * abs(found["scheme_ratio"] - 1)


def test_the_time_in_the_heat_equation_s_own_units():
    """At the last time the heat equation's slowest sine has fallen by exp(-pi^2 a t / len^2)."""
    F = settling.figures(BASE)["fourier_time"]
    grid = BASE.with_grid(2, BASE.time)
    t = BASE.steps * BASE.time
    i = np.arange(1, grid.M)
    left = exact.solution(grid, grid.x, t) - grid.steady(grid.x)
    projected = 2 / grid.M * (left * np.sin(np.pi * i / grid.M)).sum()
    assert projected / exact.coefficient(grid, 1) == pytest.approx(
        np.exp(-np.pi**2 * F), rel=1e-9
    )
