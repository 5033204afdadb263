"""The documents for every rod the setter accepts, the degenerate ones too: each renders, in plain
sentences of at most 40 words, and each sentence under a condition is the one that holds, on rods
on both sides of it; and the conditions that carry the mathematics, checked by what the scheme
does there."""

import functools
import re

import numpy as np
import pytest
from conftest import BASE, EDGES, SOURCE, based
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from study import documents, figures, pictures, scheme, tables


@functools.cache
def found(grid):
    return figures.study(grid)


@functools.cache
def rendered(grid):
    """The documents for GRID, by path; each command shown ends as its template says and prints
    nothing here, since a command's output is another test's."""
    return documents.render(SOURCE, found(grid), lambda command, status: ("", status))


def sentences(text):
    """The prose of a Markdown TEXT, a sentence at a time: code, tables, headings and pictures left
    out, and each list item a sentence at least."""
    text = re.sub(r"<!--.*?-->|^ *```.*?^ *```", "", text, flags=re.S | re.M)
    pieces = []
    for block in re.split(r"\n\s*\n|\n(?= *(?:- |\d+\. ))", text):
        prose = " ".join(
            line for line in block.splitlines() if not re.match(r"\s*(\||#|!\[)", line)
        )
        pieces += re.split(r"(?<=[.!?])\s+(?=[A-Z`*\[(])", re.sub(r"^\s*(- |\d+\. )", "", prose))
    return [piece.strip() for piece in pieces if piece.strip()]


def readable(grid):
    """Every table and picture's files for GRID, and its documents in plain sentences: none over
    40 words, no -0, no figure of a double's noise, no list item or heading run into the text."""
    history = scheme.report(grid)
    for table, reads in tables.TABLES.values():
        # A command may print several tables, a blank line between them.
        for rows in "\n".join(table(grid, history) if reads else table(grid)).split("\n\n"):
            rows = rows.split("\n")
            assert len(rows) > 2 and all(row.count("|") == rows[0].count("|") for row in rows)
    for name in pictures.PICTURES:
        assert pictures.picture_files(name, grid, lambda: history)["settings.gp"].strip()
    # docs/testing.md names the tests, in longer sentences, and says `-0` itself.
    text = rendered(grid)["README.md"] + rendered(grid)["docs/analysis.md"]
    assert not re.search(
        r"[.)]- [A-Z]|[^\n]\n## |(?<![\w.])-0(?![.\d])|\b0e0\b|\b1 times|\bNone\b", text
    )
    for sentence in sentences(text):
        assert len(sentence.split()) <= 40, sentence


@pytest.mark.parametrize("name", EDGES)
def test_edge_rods(name):
    readable(based(**EDGES[name]))


@settings(
    max_examples=12, deadline=None, derandomize=True, suppress_health_check=[HealthCheck.too_slow]
)
@given(
    N=st.integers(3, 40),
    steps=st.integers(1, 300),
    time=st.integers(1, 700),
    Tmin=st.integers(-500, 500),
    Tmax=st.integers(-500, 500),
    Tstart=st.floats(-500, 500),
    L=st.floats(5, 20),
)
def test_generated_rods(N, steps, time, Tmin, Tmax, Tstart, L):
    readable(based(N=N, steps=steps, time=time, Tmin=Tmin, Tmax=Tmax, Tstart=Tstart, L=L))


# Each condition the templates choose by, a row each: a pattern of what the documents say when it
# holds, one of what they say otherwise (blank where they then say nothing), and the premise under
# which the documents reach the condition at all.
SIDES = [
    [cell.strip() for cell in row.split(" | ")]
    for row in """\
on_line | so no temperature ever changes | Each step carries the change one node | True
stable | lies within `r <= 1/2`|lies between the two | lies above this grid's limit | True
averaging | keeps its range|Each lies within | `r > 1/2`: the middle|Any numbers are | True
equal_ends | are both held at | is held at | True
half_by_rounding | 1/2 to within its rounding |  | True
early_transient | the early transient only |  | not on_line
one_temperature | the one temperature |  | averaging
apart_none | The two agree exactly | The two differ by | not overflows
same_bytes | digits do not|they print the same|agree exactly | digits show it|print other | True
margin | still prints the same report | may print another last digit | not on_line
spacing_order | divides the difference by about four |  | not on_line
spacing_l2_order | in both norms | in the maximum norm | spacing_order and not on_line
time_order | halves the difference, order 1 |  | not on_line
sixth_order | yet the order is still 2 | cancels at this r; here the observed | not on_line
time_alone_stays | does not bring the report nearer the heat |  | not on_line
early_near_end | The difference is largest early, next to an end |  | not on_line
spacing_wins | mode 1 decays more slowly | mode 1 decays faster | time_factor
settles_later | reaches the straight line later | not reach the straight | settles and not on_line
settles | The steady state is reached | The scheme never settles | not on_line
worst_stays | does not converge: it stays near | does not stay the same | not on_line
law_holds | times `t / dx\\^2` lies between |  | not on_line
em_follows | The ratio tends to 1 | does not come within a hundredth | not on_line
compatible_sixth_order | its order is 4 where rounding | cannot be told from 4 | not on_line
lines_fit | It goes out in one write | goes out in several writes | True
fits_pipe | may also see status 0|fits in a Linux pipe | is larger than a Linux pipe | True
largest_resolved | is where it is largest | within the report's rounding at every step | not on_line
cools | has cooled | nowhere does it cool|the map is white | True
warms | has warmed | nowhere does it warm|the map is white | True
jump_low | in from the ends|in from the first end | in from the last end | not on_line
jump_high | in from the ends|in from the last end | in from the first end | not on_line
front_unseen | by too little to show in six digits |  | not on_line
odd_vanish | vanishes for odd | \\(k pi\\) for odd | not on_line
even_vanish | and vanishes for even | \\(k pi\\) for even | not on_line and not odd_vanish
tail_below_rounding | the rounding of the sum\\. | add up to less than \\d | not on_line
modified_slower | slows the decay of every | speeds the decay of every|extra term vanishes | True
modified_faster | speeds the decay of every | so the extra term vanishes | not modified_slower
limit_room | Between 1/2 and the limit every mode | within six digits' rounding of | True
one_node |  | mode \\d+ grows and flips sign every step | limit_room and not on_line
outside | left the range the run starts in |  | True
spacing_unstable | grids are unstable | maximum norm are | not spacing_order and not on_line
time_unstable | time step is unstable on this | a tenth of 1\\. | not time_order and not on_line
largest_resolved | largest after step | no more than the | not early_near_end and not on_line
scheme_tau | to fall by a factor of e |  | True
slowest_is_1 | It is the scheme's slowest mode | not the scheme's slowest mode | True
worst_one_step | on every grid, after step \\d+ on each |  | worst_stays and not on_line
worst_next_to_end | It lies next to an end |  | worst_stays and not on_line
compatible_order | the order is 2, as for the program's own |  | not on_line
btcs_order | BTCS: the order tends to 1 | not near 1\\. | not on_line
cn_order | the order is 2 once r is about 1 | not all near 2 at r of 1 or less | not on_line
cn_rannacher_order | Rannacher's start: the order t | Rannacher's start: the orders | not on_line
tr_bdf2_order | TR-BDF2: the order tends to 2 | TR-BDF2: the orders are | not on_line
cheaper_than_ftcs | an implicit scheme takes less | no implicit scheme takes less | not on_line
cheaper_beyond_limit | makes an implicit scheme cheaper | Even where FTCS's limit caps | not on_line
worst_l2_half | falls only like |  | not on_line
modified_same_rate | decay at the heat equation's own rate | times the heat equation's rate | True
first_decays | `g_1`, below, decays it at | `g_1`, below, is | True
first_flips | flips its sign at every step | is gone after one step | not first_decays""".splitlines()
]
# Conditions true on every rod their premise reaches: the series' terms stop where their decay is
# below 1e-17, far below rounding on any rod; a difference that stays on every grid is the jump's,
# next to an end.
ONE_SIDED = {"tail_below_rounding", "worst_next_to_end"}


@pytest.mark.parametrize("name", EDGES)
def test_each_condition_says_what_holds(name):
    grid = based(**EDGES[name])
    figures_found, text = found(grid), " ".join("".join(rendered(grid).values()).split())
    for condition, holds, otherwise, premise in SIDES:
        if not eval(premise, {}, figures_found):
            continue
        said, unsaid = (holds, otherwise) if figures_found[condition] else (otherwise, holds)
        assert not said or re.search(said, text), (condition, said)
        assert not unsaid or not re.search(unsaid, text), (condition, unsaid)


def test_every_condition_is_seen_on_both_sides():
    """Each condition of the table above holds on some of the rods its premise reaches and fails
    on others, but for those that hold on every rod."""
    for condition, _, _, premise in SIDES:
        reached = [found(based(**rod)) for rod in EDGES.values()]
        sides = {bool(f[condition]) for f in reached if eval(premise, {}, f)}
        assert sides == ({True} if condition in ONE_SIDED else {True, False}), condition


def grows(grid, steps=300):
    """Whether the scheme, stepped on, leaves every bound the ends and the start give."""
    bound = 1e3 * max(abs(grid.Tmin), abs(grid.Tmax), abs(grid.Tstart))
    return np.abs(scheme.stepped(grid, steps)).max() > bound


@pytest.mark.parametrize(
    "name", ["the tests' own", "r at 1/2", "between 1/2 and the limit", "above the limit"]
)
def test_stability_and_the_limit(name):
    """Within 1/2 every new value is an average of old ones, and the run stays in its range;
    above 1/2 a node raised above its neighbours falls below them in one step; above the limit
    the run grows without bound."""
    grid = based(**EDGES[name])
    low, high = grid.range
    history = scheme.stepped(grid, 300)
    averaging = found(grid)["averaging"]
    assert not averaging or (low <= history.min() and history.max() <= high)
    spike = np.where(np.arange(grid.interior) % 2, low, high)
    assert (scheme.stepped(grid, 1, start=spike).min() < low) != averaging
    assert grows(grid) != found(grid)["stable"]


@pytest.mark.parametrize(
    "name, grid, expected, holds",
    [
        ("spacing", BASE, 2, True),
        ("spacing", based(steps=1), 2, False),
        ("spacing", based(time=627), 2, False),
        ("time", BASE, 1, True),
        ("time", based(N=4, time=300), 1, False),
        ("sixth", BASE, 2, True),
        ("sixth", based(N=6), 2, False),
    ],
)
def test_the_orders(name, grid, expected, holds):
    """Order 2 in the spacing, 1 in the time step alone and 2 at r = 1/6, each within a tenth on
    every halving, where the study says so."""
    orders = [o for o in found(grid)[name + "_orders"] if o is not None]
    assert (len(orders) == 4 and all(abs(o - expected) <= 0.1 * expected for o in orders)) == holds
    assert found(grid)[name + "_order"] == holds


@pytest.mark.parametrize(
    "grid, holds", [(BASE, True), (based(time=400), False)], ids=["r = 0.016", "r = 0.32"]
)
def test_the_scheme_settling_later(grid, holds):
    """The scheme's slowest mode decays more slowly than the heat equation's where the spacing's
    part wins, and the scheme then comes within a distance of the line later."""
    g1, rate = scheme.factors(grid)[0], grid.a * (np.pi / grid.length) ** 2
    assert (-np.log(g1) / grid.time < rate) == holds == found(grid)["spacing_wins"]
    assert (found(grid)["tenth_steps"] >= found(grid)["tenth_equation"]) == holds
