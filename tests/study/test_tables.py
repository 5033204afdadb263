"""The study's tables, cell by cell: each column holds what its header names, for the rows the
subjects give, so that a column swapped, a figure scaled or a row's count off by one fails even
after a refresh has taken it into the documents. The subjects' values are held to the mathematics
by the other tests; here the grids, steps and time steps are worked out anew."""

import math

import numpy as np
import pytest
from conftest import EDGES, based, cells

from study import accuracy, exact, family, jumps, norms, refinement, schemes, sources, tables
from study import scheme, stability, transient

RODS = [
    based(**EDGES[name]) for name in ("the tests' own", "between 1/2 and the limit", "three nodes")
]


def columns(table):
    """The columns of a Markdown table's lines below its header, each a list of its cells."""
    return [list(column) for column in zip(*cells(table)[1:])]


def number(cell):
    """A cell's number: thousands parted by commas, or near a round value as its distance from
    it, 1 - 2.2e-16."""
    near, sign, distance = cell.replace(",", "").partition(" - " if " - " in cell else " + ")
    return float(near) + (float(distance) if sign == " + " else -float(distance) if sign else 0)


def says(cell, value, grid):
    """Whether a difference CELL states VALUE: unstable where it is None, below rounding where it
    is no more than the rounding of the sums, or to its three digits."""
    if value is None or abs(value) <= exact.rounding(grid):
        return cell == ("unstable" if value is None else "below rounding")
    if not np.isfinite(value):
        return cell == "beyond a double"
    return math.isclose(number(cell), value, rel_tol=5e-3)


def says_orders(cells, found):
    """Whether CELLS state the observed orders between the differences FOUND: log2 of their
    ratio to two decimals, or why there is none."""
    sizes = [d for _, _, d in found]
    for cell, o, a, b in zip(cells[1:], refinement.orders(found), sizes, sizes[1:]):
        why = "unstable" if o is None else "below rounding" if o != o else None
        assert cell == why if why else abs(number(cell) - math.log2(a / b)) <= 0.006, cell
    return cells[0] == "-"


@pytest.mark.parametrize("grid", RODS)
def test_the_accuracy_table(grid):
    history = scheme.report(grid)
    after, time, largest, node = columns(tables.accuracy_table(grid, history))
    for n, t, size, at in zip(after, time, largest, node):
        n = int(n.split(",")[0])
        d = np.abs(history[n - 1] - exact.solution(grid, grid.x, n * grid.time))
        assert number(t) == pytest.approx(n * grid.time, rel=1e-5) and int(at) == d.argmax() + 1
        assert size == "within the report's rounding" or says(size, d.max(), grid)
    assert after[-1].endswith("the largest of all %d" % grid.steps)


@pytest.mark.parametrize("grid", RODS)
@pytest.mark.parametrize("mnoj", [None, refinement.SIXTH])
def test_the_refinement_tables(grid, mnoj):
    """Each grid the spacing halved again, r kept, its steps to one time."""
    table = tables.refinement_table(grid, mnoj)
    spacing, nodes, step, steps, largest, order, l2, l2_order = columns(table)
    found, r = refinement.grids(grid, mnoj), grid.mnoj if mnoj is None else mnoj
    t = number(table[0].split("steps to t = ")[1].split(" |")[0])
    for k, (fine, count, d) in enumerate(found):
        assert number(spacing[k]) == pytest.approx(grid.L / 2**k, rel=1e-5)
        assert int(nodes[k]) == (grid.N - 1) * 2**k + 1 and number(steps[k]) == count
        assert fine.factor_for(number(step[k])) == pytest.approx(r, rel=1e-5)
        assert count * number(step[k]) == pytest.approx(t, rel=1e-5) and says(largest[k], d, grid)
    assert says_orders(order, found) and says_orders(l2_order, norms.refined(grid, mnoj))
    assert all(says(cell, d, grid) for cell, (_, _, d) in zip(l2, norms.refined(grid, mnoj)))


@pytest.mark.parametrize("grid", RODS)
def test_the_time_table(grid):
    step, r, steps, largest, order = columns(tables.time_table(grid))
    found = refinement.in_time(grid)
    for k, (run, count, d) in enumerate(found):
        assert number(step[k]) == pytest.approx(grid.time / 2**k, rel=1e-5)
        assert number(r[k]) == pytest.approx(grid.factor_for(grid.time / 2**k), rel=1e-5)
        assert number(steps[k]) == grid.steps * 2 ** k and says(largest[k], d, grid)
    assert says_orders(order, found)


@pytest.mark.parametrize("grid", RODS)
def test_the_split_table(grid):
    """Each part in its column, the whole difference the report's less the heat equation's."""
    after, *parts = columns(tables.split_table(grid))
    steps = [int(n) for n in after]
    assert steps == accuracy.of_report(grid).shown
    split = sources.split(grid, steps)
    whole = scheme.report(grid)[np.array(steps) - 1] - exact.at_nodes(grid, steps)
    for column, part in zip(parts, list(split) + [whole]):
        size, node = sources.largest(part)
        for cell, s, at in zip(column, size, node):
            assert says(cell.split(" at ")[0], s, grid)
            assert cell.endswith(" at %d" % at) == (abs(s) > exact.rounding(grid))


@pytest.mark.parametrize("grid", RODS)
def test_the_limit_table(grid):
    _, r, step = columns(tables.limit_table(grid))
    assert [number(cell) for cell in r[:2]] == [pytest.approx(grid.mnoj, rel=1e-5), 0.5]
    assert number(step[0]) == pytest.approx(grid.time, rel=1e-5)
    assert grid.factor_for(number(step[1])) == pytest.approx(0.5, rel=1e-5)
    assert number(r[2]) <= grid.limit < number(r[2]) * (1 + 1e-5)
    assert number(step[2]) <= stability.limit_step(grid) < number(step[2]) * (1 + 1e-5)


@pytest.mark.parametrize("grid", RODS)
def test_the_family_table(grid):
    nodes, spacing, limit, half, work = columns(tables.family_table(grid))
    for k, (fine, count, _) in enumerate(refinement.grids(grid)):
        assert int(nodes[k]) == fine.N and number(spacing[k]) == pytest.approx(fine.L, rel=1e-5)
        assert fine.factor_for(number(half[k])) == pytest.approx(0.5, rel=1e-5)
        assert number(work[k]) == pytest.approx(fine.interior * count, rel=1e-7)
        assert number(limit[k]) == pytest.approx(fine.limit, rel=1e-5)
    assert family.work(grid) == [fine.interior * n for fine, n, _ in refinement.grids(grid)]


@pytest.mark.parametrize("grid", RODS)
def test_the_run_table(grid):
    nodes, largest, after, node, l2 = columns(tables.run_table(grid))
    for k, (fine, size, step, at, norm) in enumerate(transient.worst(grid)):
        assert int(nodes[k]) == fine.N
        if size is None:
            assert largest[k] == after[k] == node[k] == l2[k] == "unstable"
            continue
        assert says(largest[k], size, grid) and says(l2[k], norm, grid)
        assert (number(after[k]), int(node[k])) == (step, at)


@pytest.mark.parametrize("grid", RODS)
def test_the_end_correction_table(grid):
    nodes, actual, predicted, ratio = columns(tables.end_table(grid))
    for k, (a, p, q) in enumerate(jumps.end_corrections(grid)):
        assert number(actual[k]) == pytest.approx(a, rel=1e-3, abs=1e-12)
        assert number(predicted[k]) == pytest.approx(p, rel=1e-3, abs=1e-12)
        assert ratio[k] == "-" if q != q else number(ratio[k]) == pytest.approx(a / p, rel=1e-5)


@pytest.mark.parametrize("grid", RODS)
def test_the_compatible_table(grid):
    nodes, sixth, sixth_order, program, program_order = columns(tables.compatible_table(grid))
    for column, orders, mnoj in (
        (sixth, sixth_order, refinement.SIXTH),
        (program, program_order, None),
    ):
        found = jumps.compatible_grids(grid, mnoj)
        assert all(says(cell, d, grid) for cell, (_, _, d) in zip(column, found))
        assert says_orders(orders, found)


@pytest.mark.parametrize("grid", RODS)
def test_the_schemes_table(grid):
    """Each run's steps reach its moment; its r is that of its time step; its solves those the
    scheme makes; its difference and its leaving the range those of its run."""
    tables_ = "\n".join(tables.schemes_table(grid)).split("\n\n")
    for text, (t, runs) in zip(tables_, schemes.rows(grid)):
        name, step, r, steps, largest, _, beyond, solves = columns(text.split("\n"))
        for k, (scheme_name, n, run_r, d, _, far) in enumerate(runs):
            assert name[k] == scheme_name and number(steps[k]) == n
            assert number(step[k]) * n == pytest.approx(t, rel=1e-5)
            assert number(r[k]) == pytest.approx(grid.factor_for(t / n), rel=1e-5)
            assert number(solves[k]) == schemes.solves(scheme_name, n) and says(largest[k], d, grid)
            if far is not None and 0 < far < math.inf:
                assert number(beyond[k].split("yes, by ")[1]) == pytest.approx(far, rel=5e-3)
            assert (beyond[k] == "no") == (far == 0)


@pytest.mark.parametrize("grid", RODS)
def test_the_cost_table(grid):
    """Each scheme's steps and arithmetic a node for each accuracy, in that order."""
    name, *cells = columns(tables.cost_table(grid))
    assert name == list(schemes.NAMES)
    for k, target in enumerate(schemes.targets(grid)):
        found = schemes.cheapest(grid, target)
        steps, work = cells[2 * k], cells[2 * k + 1]
        for row, scheme_name in enumerate(schemes.NAMES):
            given = found[scheme_name]
            shown = (steps[row], work[row])
            assert (
                shown == ("not reached", "-")
                if given is None
                else tuple(map(number, shown)) == given
            )
