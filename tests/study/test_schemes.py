"""The schemes a user would pick instead of FTCS, by what must hold: each stepped run is its closed
form, the orders in time, the range kept where the weights say it must be, the factors' limits,
the tridiagonal solve, and FTCS's report the program's own."""

import math

import numpy as np
import pytest
from conftest import BASE, HEAT, STORED, based, modes, run

from study import Refused, exact, forms, refinement, report, scheme, schemes, tables

# Rods at the edges: three nodes, ends below zero, both ends equal, a start at an end.
RODS = {
    "twenty nodes": BASE,
    "three nodes": based(N=3),
    "ends below zero": based(Tmin=-50, Tmax=-400, Tstart=-100.0, N=6),
    "both ends equal": based(Tmin=200, Tmax=200, Tstart=300.0, N=9),
    "start at the hot end": based(Tstart=400.0, N=12),
}


def leaves(grid, values):
    """Whether VALUES go beyond the range of the ends and the start by more than rounding."""
    low, high = grid.range
    return bool(
        (values < low - exact.rounding(grid)).any() or (values > high + exact.rounding(grid)).any()
    )


@pytest.mark.parametrize("name", schemes.NAMES)
@pytest.mark.parametrize("rod", RODS.values(), ids=RODS.keys())
def test_each_scheme_stepped_is_its_closed_form(rod, name):
    # FTCS only where it is stable, so that both stay within a double.
    for r in (rod.mnoj, 0.5) if name == "ftcs" else (rod.mnoj, 0.5, 3, 40):
        steps = np.arange(1, 31)
        np.testing.assert_allclose(
            schemes.stepped(rod, name, 30, r),
            schemes.closed_form(rod, name, steps, r),
            rtol=0,
            atol=exact.rounding(rod),
        )


@pytest.mark.parametrize("r", [0.25, 3])
def test_one_node_by_hand(r):
    """Three nodes: one interior value T, and its neighbours the ends, Tmin + Tmax = 500. BTCS:
    (1 + 2 r) T' - r 500 = T; Crank-Nicolson: (1 + r) T' - r 500 / 2 = (1 - r) T + r 500 / 2."""
    grid = based(N=3)
    T = grid.Tstart
    btcs = (T + r * 500) / (1 + 2 * r)
    assert schemes.stepped(grid, "btcs", 1, r)[0, 0] == pytest.approx(btcs, rel=1e-14)
    cn = ((1 - r) * T + r * 500) / (1 + r)
    assert schemes.stepped(grid, "cn", 1, r)[0, 0] == pytest.approx(cn, rel=1e-14)
    # Rannacher's start: a run of one step is its two backward-Euler half steps.
    half = (T + r / 2 * 500) / (1 + r)
    half = (half + r / 2 * 500) / (1 + r)
    assert schemes.stepped(grid, "cn-rannacher", 1, r)[0, 0] == pytest.approx(half, rel=1e-14)


def test_rannachers_start_is_four_half_steps():
    r = 7.0
    np.testing.assert_allclose(
        schemes.stepped(BASE, "cn-rannacher", 2, r),
        schemes.stepped(BASE, "btcs", 4, r / 2)[1::2],
        rtol=1e-14,
    )
    # After them, Crank-Nicolson's steps from where they left the rod.
    later = schemes.stepped(BASE, "cn-rannacher", 5, r)
    by_cn = schemes.stepped(BASE, "cn", 5, r)
    assert np.abs(later[-1] - by_cn[-1]).max() > 1, "the start makes a difference"


@pytest.mark.parametrize("name", schemes.NAMES[1:])
def test_the_straight_line_is_steady(name):
    grid = based(Tmin=-100, Tmax=300, Tstart=100.0, N=3)
    assert grid.start_distance == 0
    np.testing.assert_allclose(schemes.stepped(grid, name, 5, 10), 100, rtol=1e-14)


def test_thomas_against_a_dense_solve():
    rng = np.random.default_rng(46)
    n = 40
    lower, upper = rng.uniform(-1, 1, n), rng.uniform(-1, 1, n)
    diagonal = 2.5 + rng.uniform(0, 1, n)
    right = rng.uniform(-1, 1, n)
    dense = np.diag(diagonal) + np.diag(lower[1:], -1) + np.diag(upper[:-1], 1)
    np.testing.assert_allclose(
        schemes.solve(schemes.elimination(lower, diagonal, upper), right),
        np.linalg.solve(dense, right),
        rtol=1e-13,
        atol=1e-13,
    )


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
    """BTCS tends to 1, Crank-Nicolson to 2 once r is 1 or less, and with Rannacher's start, and
    TR-BDF2, to 2 all along; at larger r Crank-Nicolson's start shows a higher apparent order."""
    found = schemes.orders(grid)
    t = schemes.moments(grid)[-1]
    for name in schemes.NAMES[1:]:
        runs = schemes.in_time(grid, name)
        assert [count * run.time for run, count, _ in runs] == pytest.approx([t] * len(runs))
        assert all(
            b.time == pytest.approx(a.time / 2) for (a, _, _), (b, _, _) in zip(runs, runs[1:])
        )
    assert found["r"][0] > 5 and found["r"][-1] < 0.1
    assert found["btcs"][-1] == pytest.approx(1, abs=0.02)
    for name in ("cn", "cn-rannacher", "tr-bdf2"):
        small = [o for o, r in zip(found[name], found["r"]) if r <= 1]
        assert len(small) >= 4 and all(o == pytest.approx(2, abs=0.05) for o in small)
    if grid == BASE:
        # Here the start's transient shows in Crank-Nicolson's alone.
        assert max(found["cn"][:2]) > 3
        for name in ("cn-rannacher", "tr-bdf2"):
            assert all(o == pytest.approx(2, abs=0.1) for o in found[name])
    figures = schemes.figures(grid)
    assert figures["btcs_order"] and figures["cn_order"] and figures["tr_bdf2_order"]


def test_the_order_runs_are_stepped_as_their_closed_forms():
    """One run of the halvings, TR-BDF2's, computed anew by stepping it."""
    run_rod, count, difference = schemes.in_time(BASE, "tr-bdf2")[2]
    t = schemes.moments(BASE)[-1]
    values = schemes.stepped(BASE, "tr-bdf2", count, run_rod.mnoj)[-1]
    assert np.abs(values - refinement.continuous(BASE, t)).max() == pytest.approx(
        difference, rel=1e-6
    )


@pytest.mark.parametrize("rod", RODS.values(), ids=RODS.keys())
def test_the_range_kept(rod):
    """BTCS at every r tried, Crank-Nicolson while r <= 1, each a sum of old values with
    non-negative weights; FTCS within 1/2."""
    for r in (rod.mnoj,) + schemes.TRIED:
        assert not leaves(rod, schemes.stepped(rod, "btcs", 40, r)), r
        assert not leaves(rod, schemes.stepped(rod, "cn-rannacher", 3, r)[:2]), r
    for r in (rod.mnoj, 0.5, 1):
        assert not leaves(rod, schemes.stepped(rod, "cn", 40, r)), r
    assert not leaves(rod, schemes.stepped(rod, "ftcs", 40, 0.5))


def weights(grid, name, r):
    """The weights of one step of NAME, each new interior value's weights of the old ones, a row
    each, and of the two ends: the stepping applied to each unit vector of the difference from
    the line, and the line's parts of each end, which the step keeps."""
    old = np.column_stack(
        [
            schemes.step(name, r, 0, e, lambda k: schemes.implicit(grid, k))
            for e in np.eye(grid.interior)
        ]
    )
    share = grid.x / grid.length
    ends = np.column_stack([part - old @ part for part in (1 - share, share)])
    return old, ends


@pytest.mark.parametrize("name", ["ftcs", "cn", "tr-bdf2"])
@pytest.mark.parametrize("nodes", [3, 4, 20, 120])
def test_sure_where_the_weights_are_non_negative(nodes, name):
    """Where a scheme is sure to keep the range, each new value is a sum of the old ones and the
    ends with non-negative weights, which add up to 1; and beyond some r it is not sure."""
    grid = based(N=nodes)
    sure = [r for r in np.linspace(0.02, 3, 150) if schemes.sure(grid, name, r)]
    assert sure and len(sure) < 150
    # The largest r it is sure at, where the weights come nearest to 0, and a few below.
    for r in sure[-1:] + sure[::10]:
        old, ends = weights(grid, name, r)
        assert old.min() >= -1e-15 and ends.min() >= -1e-15
        assert (old.sum(axis=1) + ends.sum(axis=1)) == pytest.approx(1)
    assert schemes.sure(grid, "btcs", 1e6)


@pytest.mark.parametrize("rod", [BASE, based(N=3), based(Tstart=500.0), based(N=7, Tstart=350.0)])
def test_the_range_held_or_left_where_the_figures_say(rod):
    """Each run the figures try, to the last moment, by its closed form at every step."""
    found = schemes.figures(rod)
    t = schemes.moments(rod)[-1]
    for r in schemes.TRIED:
        steps = np.arange(1, max(1, math.ceil(t / rod.step_for(r))) + 1)
        for name in ("cn", "tr-bdf2"):
            kept = not leaves(rod, schemes.closed_form(rod, name, steps, r))
            assert kept == (r not in found[name.replace("-", "_") + "_leaves_at"]), (name, r)


def test_tr_bdf2_leaves_the_range_on_some_rods_and_not_on_others():
    assert schemes.figures(BASE)["tr_bdf2_leaves"]
    assert not schemes.figures(based(N=7, Tstart=350.0))["tr_bdf2_leaves"]


def test_crank_nicolsons_highest_mode_flips_its_sign_each_step():
    history = np.vstack((np.full(BASE.interior, BASE.Tstart), schemes.stepped(BASE, "cn", 12, 100)))
    highest = (history - BASE.line[1:-1]) @ modes(BASE)[-1] * 2 / BASE.M
    assert abs(highest[0]) > 1, "the start holds the highest mode"
    assert (np.sign(highest[1:]) == -np.sign(highest[:-1])).all()
    # BTCS's keeps its sign, and TR-BDF2's, L-stable, is nearly gone after one step.
    assert (schemes.factor(BASE, "btcs", 100) > 0).all()
    assert abs(schemes.factor(BASE, "tr-bdf2", 100)[-1]) < 0.02 < 0.9 < abs(highest[1] / highest[0])


@pytest.mark.parametrize("nodes", [3, 20, 1000])
def test_the_factors_limits(nodes):
    grid = based(N=nodes)
    for r, limits in (
        (1e15, {"btcs": 0, "tr-bdf2": 0, "cn": -1}),
        (1e-9, dict.fromkeys(schemes.NAMES, 1)),
    ):
        for name, limit in limits.items():
            np.testing.assert_allclose(schemes.factor(grid, name, r), limit, atol=1e-6)
    # Each factor, at small r, is the heat equation's own decay exp(-4 r s_j) to first order.
    r = 1e-4
    for name in schemes.NAMES:
        np.testing.assert_allclose(
            schemes.factor(grid, name, r), np.exp(-4 * r * grid.waves), rtol=0, atol=1e-7
        )


def test_where_the_highest_modes_factor_turns_negative():
    found = schemes.figures(BASE)
    for name, key, below in (
        ("ftcs", "ftcs_negative_from", 0),
        ("cn", "cn_negative_from", 0),
        ("tr-bdf2", "tr_bdf2_negative_from", 0),
        ("cn", "cn_below_half_from", -0.5),
    ):
        r = found[key]
        assert schemes.factor(BASE, name, r * (1 - 1e-9))[-1] > below
        assert schemes.factor(BASE, name, r * (1 + 1e-9))[-1] < below
    assert (schemes.factor(BASE, "btcs", 1e6) > 0).all()


def test_ftcs_prints_the_programs_report():
    text = schemes.report_of(STORED, "ftcs")
    assert text.encode() == run([HEAT]).stdout
    assert text == report.format_report(scheme.stepped(STORED))
    # At another time step, the program's stepping at that r.
    assert schemes.report_of(BASE, "ftcs", 100) == report.format_report(
        scheme.stepped(BASE, mnoj=BASE.factor_for(100))
    )


@pytest.mark.parametrize("name", schemes.NAMES[1:])
def test_a_schemes_report(name):
    text = schemes.report_of(BASE, name, 5000)
    values = report.read(BASE, text.encode())
    assert values.shape == (BASE.steps, BASE.interior)
    np.testing.assert_allclose(
        values,
        schemes.closed_form(BASE, name, np.arange(1, BASE.steps + 1), BASE.factor_for(5000)),
        rtol=1e-5,
    )


@pytest.mark.parametrize(
    "grid, step",
    [(BASE, 0), (BASE, -20), (BASE, math.inf), (BASE, math.nan), (based(K=1e30), 1e300)],
)
def test_a_time_step_that_is_no_time_step_is_refused(grid, step):
    with pytest.raises(Refused, match="the time step must be a positive number whose r fits"):
        schemes.report_of(grid, "btcs", step)


def test_the_tables_rows():
    """The first moment's first row is the program's own run; each row's difference is that of
    the run stepped; its range is the stepped run's."""
    (first, runs), (second, _) = schemes.rows(BASE)
    assert [first, second] == schemes.moments(BASE) and first == BASE.steps * BASE.time
    assert runs[0][:3] == ("ftcs", BASE.steps, BASE.mnoj)
    for t, runs in schemes.rows(BASE):
        exact_t = exact.solution(BASE, BASE.x, t)
        for name, n, r, d, _, far in runs:
            if n > 3000 or (name == "ftcs" and r > BASE.limit):
                continue
            values = schemes.stepped(BASE, name, n, r)
            assert np.abs(values[-1] - exact_t).max() == pytest.approx(d, rel=1e-6, abs=1e-9)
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


def cells(table):
    """The cells of each row of TABLE's lines, the blank line between two tables left out."""
    return [[cell.strip() for cell in line.strip("|").split("|")] for line in table if line]


def test_the_table():
    """A table for each moment, its header naming it; a run grown beyond a double says so."""
    tables_ = "\n".join(tables.schemes_table(BASE)).split("\n\n")
    assert len(tables_) == 2
    for table, t in zip(tables_, schemes.moments(BASE)):
        assert "at t = %s |" % forms.plain(t, 6) in table.splitlines()[0]
    grown = cells(tables.schemes_table(based(time=2000, steps=1000)))
    assert any(row[4] == "beyond a double" == row[6][5:] for row in grown)
    assert not any("inf" in cell or "nan" in cell for row in grown for cell in row)


def test_a_row_beyond_the_cap_is_left_out():
    grid = based(N=1000)
    cap = schemes.most_steps(grid)
    left = [row for row in cells(tables.schemes_table(grid)) if "left out" in row[6]]
    assert left
    for row in left:
        assert int(row[3].replace(",", "")) > cap and row[0] != "btcs"
        assert row[6] == "left out: more than %s steps" % format(cap, ",")
