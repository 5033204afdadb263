"""Every parameter set that the setter accepts gives the study's figures and claims, or names
each claim that no longer holds with the numbers that break it; never an exception."""

import numpy as np
import pytest
from conftest import BASE, STORED, based, shaped
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from study import figures, pictures, scheme, tables

EDGES = {
    "start at the cold end": dict(Tstart=100.0),
    "start at the hot end": dict(Tstart=400.0),
    "start midway, no odd modes": dict(Tstart=250.0),
    "one step": dict(steps=1),
    "two steps": dict(steps=2),
    "three nodes": dict(N=3),
    "four nodes": dict(N=4),
    "a thousand steps": dict(steps=1000, N=6),
    "above the limit": dict(time=660),
    "just below mnoj = 1/2": dict(time=624),
    "ends swapped": dict(Tmin=400, Tmax=100),
    "all one temperature": dict(Tmin=200, Tmax=200, Tstart=200.0),
    "fifty nodes": dict(N=50),
}


def holds_or_names_why(found):
    """Every claim's verdict is a bool and every failing one says why; every figure is written
    in its form, as text of one line."""
    numbers, claims = found
    for name, (holds, saying, why) in claims.items():
        assert isinstance(holds, (bool, np.bool_)) and saying, name
        assert holds or why.strip(), "claim %s fails without saying why" % name
    for name, text in figures.texts(numbers).items():
        assert text and "\n" not in text, name


@pytest.mark.parametrize("name", EDGES)
def test_edge_shapes(name):
    grid = shaped(**EDGES[name])
    holds_or_names_why(figures.study(grid))
    for table, reads in tables.TABLES.values():
        rows = table(grid, scheme.stepped(grid)) if reads else table(grid)
        # Every row a cell a column, and a row beyond the header and its alignment.
        assert len(rows) > 2 and all(row.count("|") == rows[0].count("|") for row in rows)
    # Each picture's panels, every one with a block to draw, if only of a note's place.
    for panels, _ in pictures.PICTURES.values():
        drawn = panels(grid, scheme.stepped(grid)) if panels is pictures.temperature else panels(grid)
        assert all(len(block) for blocks in drawn[0].values() for block in blocks)


def test_the_stored_claims_hold():
    """Each that no longer holds is shown whole, a line each, as the documents' test shows its
    place; until its sentence is rewritten."""
    _, claims = figures.study(STORED)
    failing = ["%s: %s no longer holds: %s" % (name, saying, why) for name, (holds, saying, why) in claims.items()
               if not holds]
    if failing:
        pytest.fail("\n".join(failing), pytrace=False)


def test_a_broken_claim_names_its_numbers():
    # A time step a twentieth above the limit, for ninety steps: whatever the stored rod.
    grid = shaped(time=int(1.05 * STORED.step_for(STORED.limit)) + 1, steps=90)
    _, unstable = figures.study(grid)
    assert unstable["weights"][::2] == (False, "the middle one is %g" % (1 - 2 * grid.mnoj))
    assert unstable["later_1"][::2] == (False, "the scheme never settles")
    history = scheme.stepped(grid)
    if history.min() < grid.range[0] or history.max() > grid.range[1]:
        assert not unstable["range"][0]
        assert unstable["range"][2] == "it reaches %g to %g, outside %g to %g" % (
            history.min(), history.max(), *grid.range)
    # Stable, and the sentence of the stability runs broken by a start far from the middle.
    far = shaped(Tmin=100, Tmax=400, Tstart=350.0, time=max(1, int(STORED.step_for(0.1))))
    _, found = figures.study(far)
    assert found["weights"][0]
    if not found["smooth_near_line"][0]:
        assert found["smooth_near_line"][2].startswith("after 50 steps its second differences reach ")


# No example database, so that nothing is written beside the tests, and the same examples every
# run, so that the suite is the same every run.
@settings(max_examples=4, deadline=None, database=None, derandomize=True,
          suppress_health_check=[HealthCheck.too_slow])
@given(N=st.integers(3, 40), steps=st.integers(1, 400), time=st.integers(1, 700),
       Tmin=st.integers(-500, 500), Tmax=st.integers(-500, 500),
       Tstart=st.floats(-500, 500, allow_nan=False), L=st.floats(0.1, 20))
def test_generated_sets(N, steps, time, Tmin, Tmax, Tstart, L):
    holds_or_names_why(figures.study(shaped(N=N, steps=steps, time=time, Tmin=Tmin, Tmax=Tmax,
                                            Tstart=Tstart, L=L)))


# Every claim holds for the tests' own rod.
# Rods on the other side of claims' conditions, and the claims that then fail.
SIDES = {
    "the start at the cold end": (dict(Tstart=100.0), {"ends_around_start", "both_jump", "peaks_inward", "same_steps",
                                                      "proportion", "ahead", "smooth_near_line"}),
    "the start at the hot end": (dict(Tstart=400.0), {"ends_around_start", "both_jump", "peaks_inward", "same_steps"}),
    "the start above the ends": (dict(Tstart=500.0), {"ends_around_start"}),
    "mnoj exactly 1/2": (dict(time=625), set()),
    "mnoj between 1/2 and the limit": (dict(time=629), {
        "weights", "bounded_input", "slowest_is_1", "order_2", "front_unseen", "layer_thin", "slower", "later_1",
        "peaks_inward", "beyond_cancels_early", "catches_up", "longest_coefficients", "order_1_time", "spacing_wins",
        "time_part", "time_smallest"}),
    "above the limit": (dict(time=700), {"range", "margin"}),
    "twenty steps, before the second peak": (dict(steps=20), {"turns", "peaks_inward"}),
    "six hundred steps above the limit": (dict(time=630, steps=600), {"turns", "later_10", "later_1"}),
    "three thousand steps": (dict(steps=3000, N=8), {"middle"}),
    "three nodes": (dict(N=3), {"little_above", "nodes_plural", "front_unseen", "slower", "later_1",
                                 "peaks_inward", "cancel_last", "runs_together", "sixth_cancels"}),
    "three nodes, one step": (dict(N=3, steps=1), {"early_near_end", "order_2_sixth"}),
    "three nodes started on the line": (dict(N=3, Tstart=250.0), {"rounding_below", "sawtooth", "settles_at_mode"}),
    "six nodes, the second peak at the other end": (dict(N=6), {"peaks_inward"}),
    "one step": (dict(steps=1), {"steps_plural", "front_unseen"}),
    "a quarter, the change seen to the middle": (dict(time=312), {"front_unseen"}),
    "eighty nodes and three hundred steps": (dict(N=80, steps=300), {"pipe_buffer", "settles_at_mode",
                                                                      "smooth_near_line"}),
    # The sawtooth above the limit stays within the ends on a rod of eleven nodes from 250.3.
    "eleven nodes": (dict(N=11, L=2.7, C=0.83, K=0.0137, time=37, Tstart=250.3), {"sawtooth"}),
    # A value that the closed form and the time stepping print differently, on a rounding tie.
    "a rounding tie": (dict(time=15, N=24, Tstart=150.0, K=0.0115), {"same_bytes", "margin"}),
}


def test_every_claim_holds_for_the_tests_own_rod_and_fails_on_another():
    claims = figures.study(BASE)[1]
    assert [name for name, (holds, _, _) in claims.items() if not holds] == []
    assert set(claims) == set().union(*(failing for _, failing in SIDES.values()))


@pytest.mark.parametrize("name", SIDES)
def test_claims_on_both_sides(name):
    """Each claim named fails on its rod, across its condition from the tests' own."""
    changes, failing = SIDES[name]
    _, claims = figures.study(based(**changes))
    assert {claim for claim in failing if claims[claim][0]} == set()
