"""The course's theory held to what must be true: the family's limit and its cost, the modified
equation, the split's aliasing, the Euler-Maclaurin term, the compatible start's order, the two
norms, the worst difference of a run and the C dx^2 / t law; each by the scheme stepped here, the
heat equation, or a sum written out, not by the formula that gives it."""

import dataclasses

import numpy as np
import pytest
from conftest import BASE, based, modes

from study import aliasing, exact, family, jumps, modified, norms, refinement, scheme, schemes
from study import settling, sources, tables, transient

# Rods with the start's jumps of other sizes and signs: nine nodes and three, ends below zero.
JUMPS = [BASE, based(N=9, Tstart=320.0), based(N=3, Tmin=-50)]


def l2(grid, d):
    """The L2 norm written out: the root mean square over the rod, along the last axis."""
    return np.sqrt(grid.L * (d**2).sum(axis=-1) / grid.length)


def difference(grid, steps):
    """The program's stepping against the heat equation after each of STEPS steps."""
    return scheme.stepped(grid, steps) - exact.at_nodes(grid, np.arange(1, steps + 1))


# r = 0.016 on twenty nodes and on three, between 1/2 and the grid's limit, above it.
@pytest.mark.parametrize("grid", [BASE, based(N=3), based(time=627), based(time=660)])
def test_the_family_limit_tends_to_a_half(grid):
    """Each grid's limit is where its shortest mode is turned over unchanged in size, and no mode
    grows; the limits fall toward 1/2, a quarter as far from it on each halving. Between 1/2 and
    this grid's limit the run is stable here, and the shortest mode grows on the first finer grid
    whose limit lies below r."""
    found = family.figures(grid)
    gaps = np.array(found["family_limits"]) - 0.5
    assert (gaps > 0).all() and gaps[-1] / gaps[-2] == pytest.approx(0.25, rel=0.05)
    grows = []
    for refined, limit in zip(family.family(grid), gaps + 0.5):
        each = modes(refined)
        stepped = np.array([schemes.explicit(mode, limit) for mode in each])
        np.testing.assert_allclose(stepped[-1], -each[-1], atol=1e-12)
        assert (np.abs(stepped).max(axis=1) <= np.abs(each).max(axis=1) * (1 + 1e-12)).all()
        shortest = np.abs(each[-1]).max() * (1 + 1e-12)
        up = np.abs(schemes.explicit(each[-1], grid.mnoj)).max() > shortest
        grows.append(refined.N if up else None)
    assert found["family_unstable_nodes"] == next(filter(None, grows), None)
    assert found["grid_only"] == (grid.mnoj > 0.5 and not grows[0])


def test_the_work_grows_eightfold():
    """The node-steps each refined grid takes to the last time are those its run does: four
    times the steps on twice the nodes."""
    found = family.figures(BASE)
    runs = refinement.grids(BASE)
    assert found["work"][:3] == [scheme.stepped(grid, count).size for grid, count, _ in runs[:3]]
    assert found["work_ratios"][-1] == pytest.approx(8, rel=0.01)
    for grid, half in zip(family.family(BASE), found["family_half_steps"]):
        assert grid.factor_for(half) == pytest.approx(0.5) and grid.time < half


@pytest.mark.parametrize("mnoj", [BASE.mnoj, refinement.SIXTH, 0.3])
def test_the_modified_equation_matches_the_scheme_decay(mnoj):
    """Mode 1's rate in the scheme, from one step of the sine: the modified equation's meets it to
    O(dx^4), sixteenfold nearer on each halving, where the heat equation's is only O(dx^2) near,
    except at r = 1/6, where the term cancels; below 1/6 the scheme decays more slowly than the
    heat equation, above faster. The figures give the rates against the heat equation's and the
    modified equation's factor a step."""
    heat, near = [], []
    sixth = mnoj == refinement.SIXTH
    for grid in family.family(dataclasses.replace(BASE, time=BASE.step_for(mnoj))):
        mode = np.sin(np.pi * grid.x / grid.length)
        # g_1 - 1, the sine's change in one step, without the rounding of 1 in g_1.
        change = (schemes.explicit(mode, grid.mnoj) - mode) @ mode / (mode @ mode)
        rate = exact.rate(grid, 1)
        ratio = -np.log1p(change) / (rate * grid.time)
        found = modified.figures(grid)
        heat.append(abs(ratio - 1))
        near.append(abs(ratio - found["modified_ratio"]))
        assert (ratio < 1) == found["modified_slower"] == (not found["modified_faster"])
        assert found["scheme_ratio"] == pytest.approx(ratio, rel=1e-9)
        assert found["modified_factor"] == pytest.approx(
            1 + change, abs=2 * near[-1] * rate * grid.time
        )
        assert abs(found["sixth_scheme_ratio"] - 1) < 0.01 * heat[-1] or sixth
    near, heat = np.array(near), np.array(heat)
    np.testing.assert_allclose(near[:-1] / near[1:], 16, rtol=0.05)
    np.testing.assert_allclose(heat[:-1] / heat[1:], 16 if sixth else 4, rtol=0.05)
    assert (near < heat).all() or sixth


def test_the_time_in_the_heat_equation_s_own_units():
    """At the last time the heat equation's slowest sine has fallen by exp(-pi^2 a t / len^2)."""
    grid, t = BASE.with_grid(2, BASE.time), BASE.steps * BASE.time
    left = exact.solution(grid, grid.x, t) - grid.steady(grid.x)
    projected = 2 / grid.M * left @ np.sin(np.pi * grid.x / grid.length)
    F = settling.figures(BASE)["fourier_time"]
    assert projected / exact.coefficient(grid, 1) == pytest.approx(np.exp(-np.pi**2 * F), 1e-9)


@pytest.mark.parametrize("grid", JUMPS)
def test_the_aliasing_parts_cancel_at_the_start(grid):
    """At t = 0 the coefficients' part is the series' modes beyond the grid folded onto the
    grid's, beta_j - b_j = sum over m of b_(2mM+j) - b_(2mM-j), and the part beyond the grid is
    the same with its sign turned: the split just after the start tends to both."""
    found = aliasing.figures(grid)
    M, node, j = grid.M, found["alias_node"], np.arange(1, grid.M)
    m = np.arange(1, 20001)[:, None]
    folded = exact.coefficient(grid, 2 * m * M + j) - exact.coefficient(grid, 2 * m * M - j)
    # The folded sum's tail past m falls like 1 / m.
    at_node = folded.sum(axis=0) @ np.sin(np.pi * j * node / M)
    assert found["alias_coefficients"] == pytest.approx(at_node, rel=1e-4)
    assert abs(found["alias_coefficients"]) > 1
    assert found["alias_beyond"] == pytest.approx(-found["alias_coefficients"], rel=1e-12)
    just = sources.split(grid, [1e-9])[:, 0, node - 1]
    assert just[[0, 3]] == pytest.approx([found["alias_coefficients"], found["alias_beyond"]], 1e-6)
    whole = difference(grid, 1)[0, found["first_alias_node"] - 1]
    assert found["first_whole"] == pytest.approx(whole, abs=1e-9)


@pytest.mark.parametrize("grid", JUMPS + [based(Tstart=250.0)])
def test_the_coefficients_part_follows_euler_maclaurin(grid):
    """beta_1 - b_1, with beta_1 the trapezoidal sum written out, against the end correction: their
    ratio tends to 1, the gap quartering as the next term, of dx^4, does. A start halfway between
    the ends holds no mode 1: nothing to compare, and it says so."""
    found = jumps.figures(grid)
    actual = []
    for refined, _, _ in refinement.grids(grid):
        f = refined.Tstart - refined.steady(refined.x)
        beta = 2 / refined.M * f @ np.sin(np.pi * refined.x / refined.length)
        actual.append(beta - exact.coefficient(refined, 1))
    np.testing.assert_allclose(found["em_actual"], actual, rtol=1e-9, atol=1e-10)
    if grid.Tstart == (grid.Tmin + grid.Tmax) / 2:
        assert np.isnan(found["em_ratios"]).all() and not found["em_follows"]
        return
    np.testing.assert_allclose(np.divide(actual, found["em_ratios"]), found["em_predicted"])
    gaps = np.abs(np.array(found["em_ratios"]) - 1)
    np.testing.assert_allclose(gaps[:-1] / gaps[1:], 4, rtol=0.1)
    assert found["em_follows"]


@pytest.mark.parametrize("mnoj, order, sixth", [(refinement.SIXTH, 4, "sixth_"), (None, 2, "")])
def test_a_compatible_start(mnoj, order, sixth):
    """The line plus one sine, stepped here, against the heat equation's solution, which keeps the
    sine decaying at its rate: order 4 at r = 1/6, where the start has no jumps to sample and the
    rates' leading error cancels, and 2 at the program's r."""
    differences = []
    for grid, count, _ in refinement.grids(BASE, mnoj)[:4]:
        sine = BASE.start_distance * np.sin(np.pi * grid.x / grid.length)
        rate = grid.a * (np.pi / grid.length) ** 2
        u = grid.steady(grid.x) + sine * np.exp(-rate * count * grid.time)
        stepped = scheme.stepped(grid, count, start=grid.steady(grid.x) + sine)[-1]
        differences.append(np.abs(stepped - u).max())
    seen = np.log2(np.array(differences[:-1]) / differences[1:])
    np.testing.assert_allclose(seen, order, atol=0.05)
    found = jumps.figures(BASE)
    np.testing.assert_allclose(found["compatible_%sorders" % sixth][:3], seen, atol=0.01)
    assert found["compatible_%sorder" % sixth]


@pytest.mark.parametrize(
    "grid, measured", [(BASE, 3), (based(N=50), 1), (based(N=3, Tstart=250.0), 0)]
)
def test_the_compatible_order_only_where_rounding_lets_it_be_measured(grid, measured):
    """An order is measured between two grids whose differences are both above the rounding."""
    found = jumps.figures(grid)
    above = [d > exact.rounding(grid) for _, _, d in jumps.compatible_grids(grid, refinement.SIXTH)]
    both = sum(a and b for a, b in zip(above, above[1:]))
    assert found["compatible_sixth_measured"] == both == measured
    assert found["compatible_sixth_order"] == (measured > 0)


def test_both_norms_at_a_fixed_time():
    """At a fixed time the difference is smooth on the finer grids: order 2 in both norms; the L2
    norm is the root mean square over the rod, a temperature, at most the largest."""
    found = norms.figures(BASE)
    for (grid, count, largest), size in zip(refinement.grids(BASE)[:3], found["spacing_l2"]):
        d = difference(grid, count)[-1]
        assert size == pytest.approx(l2(grid, d), rel=1e-6) and size < largest
    np.testing.assert_allclose(found["spacing_l2_orders"] + found["sixth_l2_orders"], 2, atol=0.05)
    column = tables.l2_column(BASE)
    assert len(column) == len(tables.refinement_table(BASE)[2:])
    assert [float(size) for size, _ in column] == [float("%.3g" % d) for d in found["spacing_l2"]]


# One step, from a start whose jump at the cold end is the larger.
@pytest.mark.parametrize("grid, stays", [(BASE, True), (based(steps=1, Tstart=350.0), False)])
def test_the_worst_difference_stays_as_the_grid_is_refined(grid, stays):
    """Every step of each run stepped here, against the heat equation: the largest difference of
    the run is the same on every grid, at the same step next to an end; its L2 norm falls like
    dx^(1/2). One step on the program's grid is the first of each finer grid's many, before the
    peak."""
    found = transient.figures(grid)
    worst, sizes = [], []
    larger = -1 if abs(grid.Tstart - grid.Tmax) > abs(grid.Tstart - grid.Tmin) else 0
    for k, refined in enumerate(family.family(grid)[:3]):
        d = difference(refined, grid.steps * 4**k)
        step, node = np.unravel_index(np.abs(d).argmax(), d.shape)
        worst.append((abs(d[step, node]), step + 1, node + 1))
        sizes.append(l2(refined, d).max())
        assert node in (0, refined.interior - 1) or not stays
        # Next to the end whose jump is the larger, after each measured step.
        measured, _, _, _, near = transient.run(refined, grid.steps * 4**k)
        np.testing.assert_allclose(near, d[measured.astype(int) - 1, larger], rtol=1e-9, atol=1e-12)
    largest, steps, nodes = map(list, zip(*worst))
    np.testing.assert_allclose(found["worst"][:3], largest, rtol=1e-9)
    assert (found["worst_steps"][:3], found["worst_at"][:3]) == (steps, nodes)
    np.testing.assert_allclose(found["worst_l2"][:3], sizes, rtol=1e-9)
    assert found["worst_stays"] == stays
    if stays:
        np.testing.assert_allclose(largest, largest[0], rtol=1e-9)
        assert len(set(steps)) == 1 and found["worst_next_to_end"] and found["worst_l2_half"]
        np.testing.assert_allclose(np.array(sizes[:-1]) / sizes[1:], np.sqrt(2), rtol=0.01)
    else:
        assert largest[0] < 0.5 * largest[-1]


@pytest.mark.parametrize(
    "grid, holds", [(BASE, True), (based(time=200, steps=60), True), (based(time=625), False)]
)
def test_the_difference_is_about_c_dx2_over_t(grid, holds):
    """At the law's times, where a t >= dx^2, the difference of runs stepped here times t / dx^2
    stays within the stated band, while the difference itself spans more than tenfold; not at
    r = 1/2, where the shortest modes hardly decay, and the products leave the band."""
    times, products = transient.law(grid)
    seen, sizes = [], []
    for refined in family.family(grid)[:3]:
        for t in [t for t in times if refined.a * t >= refined.L**2]:
            sizes.append(np.abs(difference(refined, round(t / refined.time))[-1]).max())
            seen.append(sizes[-1] * t / refined.L**2)
    assert len(seen) >= 4 and (max(sizes) > 10 * min(sizes) or not holds)
    assert (
        (max(seen) <= transient.BAND * min(seen)) == holds == transient.figures(grid)["law_holds"]
    )
    np.testing.assert_allclose(products[: len(seen)], seen, rtol=1e-6)
