"""The schemes a user would pick instead of FTCS, by what must hold: each stepped run is its closed
form, the orders in time, the range kept where the weights say it must be, the factors' limits,
the tridiagonal solve, and FTCS's report the program's own."""

import functools
import math

import numpy as np
import pytest
from conftest import BASE, HEAT, STORED, based, cells, modes, run

from study import Refused, exact, forms, refinement, report, scheme, schemes, tables

# Rods at the edges: three nodes, ends below zero, both ends equal, a start at an end or on the
# straight line, which every scheme keeps.
RODS = {
    "twenty nodes": BASE,
    "three nodes": based(N=3),
    "ends below zero": based(Tmin=-50, Tmax=-400, Tstart=-100.0, N=6),
    "both ends equal": based(Tmin=200, Tmax=200, Tstart=300.0, N=9),
    "start at the hot end": based(Tstart=400.0, N=12),
    "start on the line": based(Tmin=-100, Tmax=300, Tstart=100.0, N=3),
}
# The largest r at which each scheme is sure to keep the range; TR-BDF2's depends on the grid.
KEPT = {"ftcs": 0.5, "btcs": math.inf, "cn": 1, "cn-rannacher": 1}


def leaves(grid, values):
    """Whether VALUES go beyond the range of the ends and the start by more than rounding."""
    low, high = np.array(grid.range) + np.array([-1, 1]) * exact.rounding(grid)
    return bool((values < low).any() or (values > high).any())


@pytest.mark.parametrize("name", schemes.NAMES)
@pytest.mark.parametrize("rod", RODS.values(), ids=RODS.keys())
def test_each_scheme_stepped_is_its_closed_form(rod, name):
    """Up to r = 1000, FTCS only where it is stable, so that both stay within a double; and each
    run within the range where the scheme is sure to keep it, Rannacher's two backward-Euler
    starting steps at any r."""
    for r in (rod.mnoj, 0.5) + ((1, 40, 1000) if name != "ftcs" else ()):
        values = schemes.stepped(rod, name, 30, r)
        closed = schemes.closed_form(rod, name, np.arange(1, 31), r)
        np.testing.assert_allclose(values, closed, rtol=0, atol=exact.rounding(rod))
        assert r > KEPT.get(name, 0) or not leaves(rod, values)
        assert name != "cn-rannacher" or not leaves(rod, values[:2])


@pytest.mark.parametrize("r", [0.25, 3])
def test_one_node_by_hand(r):
    """Three nodes: one interior value T = 200, and its neighbours the ends, Tmin + Tmax = 500.
    BTCS: (1 + 2 r) T' - r 500 = T; Crank-Nicolson: (1 + r) T' - r 500 / 2 = (1 - r) T + r 500 / 2.
    Rannacher's start is BTCS's half steps, below."""
    btcs, cn = (schemes.stepped(based(N=3), name, 1, r)[0, 0] for name in ("btcs", "cn"))
    assert btcs == pytest.approx((200 + r * 500) / (1 + 2 * r), rel=1e-14)
    assert cn == pytest.approx(((1 - r) * 200 + r * 500) / (1 + r), rel=1e-14)


def test_rannachers_start_is_four_half_steps():
    """Then Crank-Nicolson's steps from where they left the rod, which the start makes a
    difference to."""
    start = schemes.stepped(BASE, "cn-rannacher", 5, 7.0)
    np.testing.assert_allclose(start[:2], schemes.stepped(BASE, "btcs", 4, 3.5)[1::2], rtol=1e-14)
    assert np.abs(start[-1] - schemes.stepped(BASE, "cn", 5, 7.0)[-1]).max() > 1


def test_thomas_against_a_dense_solve():
    rng = np.random.default_rng(46)
    lower, upper, right = rng.uniform(-1, 1, (3, 40))
    diagonal = 2.5 + rng.uniform(0, 1, 40)
    dense = np.diag(diagonal) + np.diag(lower[1:], -1) + np.diag(upper[:-1], 1)
    found = schemes.solve(schemes.elimination(lower, diagonal, upper), right)
    np.testing.assert_allclose(found, np.linalg.solve(dense, right), rtol=1e-13, atol=1e-13)


@pytest.mark.parametrize("name", schemes.NAMES[1:])
def test_the_solves_counted(name, monkeypatch):
    made = []
    solve = schemes.solve
    monkeypatch.setattr(schemes, "solve", lambda *given: made.append(1) or solve(*given))
    for steps in (1, 2, 3, 7):
        made.clear()
        schemes.stepped(BASE, name, steps, 2.0)
        assert len(made) == schemes.solves(name, steps)


@pytest.mark.parametrize("grid", [BASE, based(N=9, Tstart=300.0)], ids=["twenty", "nine"])
def test_the_orders_in_time(grid):
    """The time step halved to one time, from r above 5 to below 0.1, one run stepped anew: BTCS
    tends to 1, Crank-Nicolson to 2 once r is 1 or less, and with Rannacher's start, and TR-BDF2,
    to 2 all along; at larger r Crank-Nicolson's start shows a higher apparent order."""
    t, runs = schemes.moments(grid)[-1], schemes.in_time(grid, "tr-bdf2")
    for (a, n, _), (b, _, _) in zip(runs, runs[1:]):
        assert n * a.time == pytest.approx(t) and b.time == pytest.approx(a.time / 2)
    values = schemes.stepped(grid, "tr-bdf2", runs[2][1], runs[2][0].mnoj)[-1]
    assert np.abs(values - refinement.continuous(grid, t)).max() == pytest.approx(runs[2][2], 1e-6)
    found = schemes.orders(grid)
    assert found["r"][0] > 5 and found["r"][-1] < 0.1
    assert found["btcs"][-1] == pytest.approx(1, abs=0.02)
    for name in ("cn", "cn-rannacher", "tr-bdf2"):
        small = [o for o, r in zip(found[name], found["r"]) if r <= 1]
        assert len(small) >= 4 and small == pytest.approx([2] * len(small), abs=0.05)
    # Here the start's transient shows in Crank-Nicolson's alone.
    if grid == BASE:
        assert max(found["cn"][:2]) > 3
        later = found["cn-rannacher"] + found["tr-bdf2"]
        assert later == pytest.approx([2] * len(later), abs=0.1)
    figures = schemes.figures(grid)
    assert figures["btcs_order"] and figures["cn_order"] and figures["tr_bdf2_order"]


def weights(grid, name, r):
    """The weights of one step of NAME, each new interior value's weights of the old ones, a row
    each, and of the two ends: the stepping applied to each unit vector of the difference from
    the line, and the line's parts of each end, which the step keeps."""
    eliminated = functools.partial(schemes.implicit, grid)
    old = np.column_stack([schemes.step(name, r, 0, e, eliminated) for e in np.eye(grid.interior)])
    share = grid.x / grid.length
    return old, np.column_stack([part - old @ part for part in (1 - share, share)])


@pytest.mark.parametrize("name", ["ftcs", "btcs", "cn", "tr-bdf2"])
@pytest.mark.parametrize("nodes", [3, 4, 20])
def test_sure_where_the_weights_are_non_negative(nodes, name):
    """Where a scheme is sure to keep the range, each new value is a sum of the old ones and the
    ends with non-negative weights, which add up to 1: FTCS within 1/2, Crank-Nicolson within 1,
    BTCS at every r; TR-BDF2 up to some r."""
    grid = based(N=nodes)
    tried = list(np.linspace(0.02, 3, 150)) + [1e6]
    sure = [r for r in tried if schemes.sure(grid, name, r)]
    assert sure == [r for r in tried if r <= KEPT[name]] if name in KEPT else 0 < len(sure) < 150
    # The largest r it is sure at, where the weights come nearest to 0, and a few below.
    for r in sure[-1:] + sure[::10]:
        old, ends = weights(grid, name, r)
        assert old.min() >= -1e-15 and ends.min() >= -1e-15
        assert (old.sum(axis=1) + ends.sum(axis=1)) == pytest.approx(1)


# TR-BDF2 leaves the range on the first and the third, and not on the others.
@pytest.mark.parametrize("rod", [BASE, based(N=3), based(Tstart=500.0), based(N=7, Tstart=350.0)])
def test_the_range_held_or_left_where_the_figures_say(rod):
    """Each run the figures try, to the last moment, by its closed form at every step."""
    found = schemes.figures(rod)
    assert found["tr_bdf2_leaves"] == bool(found["tr_bdf2_leaves_at"])
    for r in schemes.TRIED:
        steps = np.arange(1, max(1, math.ceil(schemes.moments(rod)[-1] / rod.step_for(r))) + 1)
        for name in ("cn", "tr-bdf2"):
            kept = not leaves(rod, schemes.closed_form(rod, name, steps, r))
            assert kept == (r not in found[name.replace("-", "_") + "_leaves_at"]), (name, r)


def test_crank_nicolsons_highest_mode_flips_its_sign_each_step():
    """At large r; BTCS's keeps its sign, and TR-BDF2's, L-stable, is nearly gone after one step.
    Where each factor of the highest mode turns negative, and Crank-Nicolson's below -1/2."""
    history = np.vstack((np.full(BASE.interior, BASE.Tstart), schemes.stepped(BASE, "cn", 12, 100)))
    highest = (history - BASE.line[1:-1]) @ modes(BASE)[-1] * 2 / BASE.M
    assert abs(highest[0]) > 1, "the start holds the highest mode"
    assert (np.sign(highest[1:]) == -np.sign(highest[:-1])).all()
    assert (schemes.factor(BASE, "btcs", 1e6) > 0).all()
    assert abs(schemes.factor(BASE, "tr-bdf2", 100)[-1]) < 0.02 < 0.9 < abs(highest[1] / highest[0])
    found = schemes.figures(BASE)
    for name, key, below in (
        ("ftcs", "ftcs_negative_from", 0),
        ("cn", "cn_negative_from", 0),
        ("tr-bdf2", "tr_bdf2_negative_from", 0),
        ("cn", "cn_below_half_from", -0.5),
    ):
        # Just below the r found and just above, at once.
        pair = schemes.factor(BASE, name, found[key] * np.array([[1 - 1e-9], [1 + 1e-9]]))[:, -1]
        assert pair[0] > below > pair[1]


def test_the_factors_limits():
    """At large r, 0 for BTCS and TR-BDF2, -1 for Crank-Nicolson; at small r each is the heat
    equation's own decay exp(-4 r s_j) to first order."""
    for grid in (based(N=3), based(N=1000)):
        for name, limit in {"btcs": 0, "tr-bdf2": 0, "cn": -1}.items():
            np.testing.assert_allclose(schemes.factor(grid, name, 1e15), limit, atol=1e-6)
        for name in schemes.NAMES:
            decay = np.exp(-4e-4 * grid.waves)
            np.testing.assert_allclose(schemes.factor(grid, name, 1e-4), decay, rtol=0, atol=1e-7)


@pytest.mark.parametrize("name", schemes.NAMES)
def test_a_schemes_report(name):
    """Each scheme's report at another time step, its stepped run; FTCS's the program's stepping
    at that r, and at the program's own time step the program's bytes."""
    text = schemes.report_of(BASE, name, 100)
    closed = schemes.closed_form(BASE, name, np.arange(1, BASE.steps + 1), BASE.factor_for(100))
    np.testing.assert_allclose(report.read(BASE, text.encode()), closed, rtol=1e-5)
    if name == "ftcs":
        assert text == report.format_report(scheme.stepped(BASE, mnoj=BASE.factor_for(100)))
        assert schemes.report_of(STORED, "ftcs").encode() == run([HEAT]).stdout


@pytest.mark.parametrize("step", [0, -20, math.inf, math.nan, 1e300])
def test_a_time_step_that_is_no_time_step_is_refused(step):
    """Not positive, not a number, or an r beyond a double on a rod that conducts so well."""
    with pytest.raises(Refused, match="the time step must be a positive number whose r fits"):
        schemes.report_of(based(K=1e30), "btcs", step)


def test_the_tables_rows():
    """The first moment's first row is the program's own run; each row's difference is that of
    the run stepped; its range is the stepped run's."""
    (first, runs), (second, _) = schemes.rows(BASE)
    assert [first, second] == schemes.moments(BASE) and first == BASE.steps * BASE.time
    assert runs[0][:3] == ("ftcs", BASE.steps, BASE.mnoj)
    for t, runs in schemes.rows(BASE):
        for name, n, r, d, _, far in runs:
            if n <= 3000 and (name != "ftcs" or r <= BASE.limit):
                values = schemes.stepped(BASE, name, n, r)
                u = exact.solution(BASE, BASE.x, t)
                assert np.abs(values[-1] - u).max() == pytest.approx(d, rel=1e-6, abs=1e-9)
                assert far is not None and (far > 0) == leaves(BASE, values), (name, n)
    assert len(schemes.rows(based(Tstart=250.0, N=3))) == 1, "a start on the line: one moment"


def test_the_counts_are_the_fewest_steps_within_each_time_step():
    aims = [BASE.time] + [BASE.step_for(r) for r in schemes.SHOWN]
    # Times just past a multiple of a time step aimed at, where t over it rounds to the multiple.
    edges = [math.nextafter(k * aims[4], math.inf) for k in (5, 10, 21)]
    assert any(t / math.ceil(t / aims[4]) > aims[4] for t in edges)
    for t in [1800, 56812.958984375, 1e7, 700.5] + edges:
        found = schemes.counts(BASE, t)
        assert found == sorted(set(found), reverse=True)
        for aim in aims:
            n = min(n for n in found if t / n <= aim)
            assert n == 1 or t / (n - 1) > aim, (t, aim)


def test_the_table():
    """A table for each moment, its header naming it; a run grown beyond a double says so; a row
    beyond the cap of a stepped run is left out, and says so."""
    found = "\n".join(tables.schemes_table(BASE)).split("\n\n")
    assert len(found) == 2
    for table, t in zip(found, schemes.moments(BASE)):
        assert "at t = %s |" % forms.plain(t, 6) in table.splitlines()[0]
    grown = cells(tables.schemes_table(based(time=2000, steps=1000)))
    assert any(row[4] == "beyond a double" == row[6][5:] for row in grown)
    assert not any("inf" in cell or "nan" in cell for row in grown for cell in row)
    grid = based(N=1000)
    cap = schemes.most_steps(grid)
    left = [row for row in cells(tables.schemes_table(grid)) if "left out" in row[6]]
    assert left and all(int(row[3].replace(",", "")) > cap and row[0] != "btcs" for row in left)
    assert {row[6] for row in left} == {"left out: more than %s steps" % format(cap, ",")}
