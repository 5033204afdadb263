"""Every rod the setter accepts gives every figure, table and picture's panels, and the documents
render; and the conditions that carry the mathematics, each on rods on both sides of it, checked
by what the scheme does there and by the sentence the documents then say."""

import re

import numpy as np
import pytest
from conftest import BASE, SOURCE, based
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from study import documents, figures, pictures, scheme, tables

EDGES = {
    "start at the cold end": dict(Tstart=100.0),
    "start at the hot end": dict(Tstart=400.0),
    "start above the ends": dict(Tstart=500.0),
    "one step": dict(steps=1),
    "two steps": dict(steps=2),
    "three nodes": dict(N=3),
    "three nodes, one step": dict(N=3, steps=1),
    "three nodes on the line": dict(N=3, Tstart=250.0),
    "four nodes": dict(N=4),
    "two thousand steps": dict(steps=2000, N=6),
    "between 1/2 and the limit": dict(time=627),
    "above the limit": dict(time=660),
    "ends swapped": dict(Tmin=400, Tmax=100),
    "all one temperature": dict(Tmin=200, Tmax=200, Tstart=200.0),
    "fifty nodes": dict(N=50),
    "a thousand nodes": dict(N=1000),
    "grown beyond a double": dict(time=2000, steps=1000),
    "ends a degree apart": dict(Tmin=0, Tmax=1, Tstart=0.5, K=0.00001, steps=3),
    "a conductivity of 1e-12": dict(K=1e-12),
    "the largest start": dict(Tstart=1e100),
    "six thousand steps": dict(N=12, steps=6000, time=200, Tstart=320.0),
}


def rendered(grid):
    """The documents for GRID, each command's output left empty."""
    return documents.render(SOURCE, figures.study(grid), lambda command, status: ("", status))


def everything(grid):
    """Every figure, table and picture's panels, and the documents rendered."""
    history = scheme.stepped(grid)
    for table, reads in tables.TABLES.values():
        # Each table, after a blank line where there are more: every row a cell a column, and a
        # row beyond the header and its alignment.
        for rows in "\n".join(table(grid, history) if reads else table(grid)).split("\n\n"):
            rows = rows.split("\n")
            assert len(rows) > 2 and all(row.count("|") == rows[0].count("|") for row in rows)
    for panels, reads in pictures.PICTURES.values():
        drawn = panels(grid, history) if reads else panels(grid)
        assert all(len(block) for blocks in drawn[0].values() for block in blocks)
    texts = rendered(grid)
    for name, text in texts.items():
        # A sentence under a condition keeps the line break after it: no item runs into the next.
        assert not re.search(r"[.)]- [A-Z]|[^\n]\n## ", text), name
    return texts["docs/analysis.md"]


@pytest.mark.parametrize("name", EDGES)
def test_edge_rods(name):
    everything(based(**EDGES[name]))


@settings(
    max_examples=15, deadline=None, derandomize=True, suppress_health_check=[HealthCheck.too_slow]
)
@given(
    N=st.integers(3, 40),
    steps=st.integers(1, 300),
    time=st.integers(1, 600),
    Tmin=st.integers(-500, 500),
    Tmax=st.integers(-500, 500),
    Tstart=st.floats(-500, 500),
    L=st.floats(5, 20),
)
def test_generated_rods(N, steps, time, Tmin, Tmax, Tstart, L):
    everything(based(N=N, steps=steps, time=time, Tmin=Tmin, Tmax=Tmax, Tstart=Tstart, L=L))


def grows(grid, steps=300):
    """Whether the scheme, stepped on, leaves every bound the ends and the start give."""
    return np.abs(scheme.stepped(grid, steps)).max() > 1e3 * max(
        abs(grid.Tmin), abs(grid.Tmax), abs(grid.Tstart)
    )


@pytest.mark.parametrize(
    "grid, averaging, stable, says",
    [
        (BASE, True, True, "lies within `r <= 1/2`"),
        (based(time=627), False, True, "lies between the two"),
        (based(time=660), False, False, "lies above this grid's limit"),
    ],
)
def test_stability_and_the_limit(grid, averaging, stable, says):
    """Within 1/2 every new value is an average of old ones, and the run stays in its range;
    above 1/2 a node raised above its neighbours falls below them in one step; above the limit
    the run grows without bound."""
    low, high = grid.range
    history = scheme.stepped(grid, 300)
    assert not averaging or (low <= history.min() and history.max() <= high)
    spike = np.where(np.arange(grid.interior) % 2, low, high)
    assert (scheme.stepped(grid, 1, start=spike).min() < low) != averaging
    assert grows(grid) != stable
    text = rendered(grid)["docs/analysis.md"]
    assert "The program's time step, %g, %s" % (grid.time, says) in text


@pytest.mark.parametrize(
    "grid, holds",
    [(BASE, True), (based(steps=1), False), (based(time=627), False)],
    ids=["twenty nodes", "one step", "unstable finer grids"],
)
def test_order_2_in_the_spacing(grid, holds):
    found = figures.study(grid)
    orders = [o for o in found["spacing_orders"] if o is not None]
    assert (len(orders) == 4 and all(abs(o - 2) < 0.2 for o in orders)) == holds
    text = rendered(grid)["docs/analysis.md"]
    assert (
        "Each halving of the spacing divides the difference by about four, order 2" in text
    ) == holds
    if grid.mnoj > 0.5:
        assert "At this `r` the finer grids are unstable" in text


@pytest.mark.parametrize(
    "grid, holds", [(BASE, True), (based(N=4, time=300), False)], ids=["twenty nodes", "four nodes"]
)
def test_order_1_in_the_time_step(grid, holds):
    assert all(abs(o - 1) < 0.1 for o in figures.study(grid)["time_orders"]) == holds
    text = rendered(grid)["docs/analysis.md"]
    assert ("Each halving of the time step alone halves the difference, order 1." in text) == holds
    assert ("not all within a tenth of 1" in text) != holds


@pytest.mark.parametrize(
    "grid, holds", [(BASE, True), (based(N=6), False)], ids=["twenty nodes", "six nodes"]
)
def test_order_2_at_a_sixth(grid, holds):
    found = figures.study(grid)
    assert all(abs(o - 2) < 0.2 for o in found["sixth_orders"]) == holds
    text = rendered(grid)["docs/analysis.md"]
    assert (
        "The leading truncation term cancels at this `r`, yet the order is still 2" in text
    ) == holds


@pytest.mark.parametrize(
    "grid, holds",
    [
        (BASE, True),
        (based(steps=3), True),
        (based(time=660), False),
        (based(N=3, Tstart=250.0), False),
    ],
    ids=["twenty nodes", "three steps", "unstable", "on the line"],
)
def test_largest_early_next_to_an_end(grid, holds):
    found = figures.study(grid)
    assert found["early_near_end"] == holds
    text = rendered(grid)["docs/analysis.md"]
    assert ("**Why it is largest early, and next to an end.**" in text) == holds
    if not holds:
        assert ("The start lies on the straight line" in text) == found["on_line"]


@pytest.mark.parametrize(
    "grid, holds", [(BASE, True), (based(time=400), False)], ids=["r = 0.016", "r = 0.32"]
)
def test_the_scheme_settling_later(grid, holds):
    """The scheme's slowest mode decays more slowly than the heat equation's where the spacing's
    part wins, and the scheme then comes within a distance of the line later."""
    found = figures.study(grid)
    g1, rate = scheme.factors(grid)[0], grid.a * (np.pi / grid.length) ** 2
    assert (-np.log(g1) / grid.time < rate) == holds == found["spacing_wins"]
    assert (found["tenth_steps"] >= found["tenth_equation"]) == holds
    text = rendered(grid)["docs/analysis.md"]
    assert (
        "So the scheme reaches the straight line later than the heat equation." in text
    ) == holds
