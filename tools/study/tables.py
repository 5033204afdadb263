"""The study's tables, as Markdown rows: the numbers come from the subject modules, and every
difference is stated to three significant digits."""

import numpy as np

from . import accuracy, exact, family, jumps, norms, refinement, scheme, schemes, sources
from . import stability, transient
from .forms import from_one, g, order, plain


def markdown(header, rows, align=None):
    align = align or ["---:"] * len(header)
    return ["| %s |" % " | ".join(header), "|%s|" % "|".join(align)] + [
        "| %s |" % " | ".join(row) for row in rows
    ]


def accuracy_table(rod, history):
    """The printed report's largest difference from the heat equation after the steps the picture
    shows, and last the step where it is largest of all; where that is no more than the rounding
    of the report's six digits, it says so."""
    found = accuracy.summary(rod, history)

    def row(label, n):
        size = (
            "within the report's rounding"
            if not found.resolved[n - 1]
            else figure(found.sizes[n - 1])
        )
        return [label, g(n * rod.time), size, "%d" % found.where[n - 1]]

    rows = [row("%d" % n, n) for n in found.shown if n != found.peak] + [
        row("%d, the largest of all %d" % (found.peak, rod.steps), found.peak)
    ]
    return markdown(
        [
            "after step",
            "time",
            "largest difference of the printed report from the exact solution",
            "at node",
        ],
        rows,
    )


def orders(found):
    """The observed orders as the tables state them, none for the first grid."""
    return ["-"] + [order(o) for o in refinement.orders(found)]


def figure(d):
    """A difference to three digits, or, where a run has grown beyond a double to inf or nan, that."""
    return plain(d) if np.isfinite(d) else "beyond a double"


def difference(rod, d):
    """A difference of the scheme's own values, or what it cannot be: unstable, or no more than
    the rounding of its sums."""
    return (
        "unstable"
        if d is None
        else "below rounding"
        if abs(d) <= exact.rounding(rod)
        else figure(d)
    )


def refinement_table(rod, mnoj=None):
    """The spacing halved with mnoj kept: the program's, or another."""
    found = refinement.grids(rod, mnoj)
    rows = [
        [g(grid.L), "%d" % grid.N, g(grid.time), "{:,}".format(count), difference(rod, d), o] + l2
        for (grid, count, d), o, l2 in zip(found, orders(found), l2_column(rod, mnoj))
    ]
    return markdown(
        [
            "spacing L",
            "nodes",
            "time step",
            "steps to t = %s" % plain(refinement.moment(found), 6),
            "largest difference from the heat equation",
            "observed order",
            "discrete L2 difference",
            "observed order",
        ],
        rows,
    )


def sixth_table(rod):
    return refinement_table(rod, refinement.SIXTH)


def time_table(rod):
    """The time step alone halved, against the grid's own solution continuous in time."""
    found = refinement.in_time(rod)
    rows = [
        [g(run.time), g(run.mnoj), "{:,}".format(count), difference(rod, d), o]
        for (run, count, d), o in zip(found, orders(found))
    ]
    return markdown(
        [
            "time step",
            "r",
            "steps to t = %s" % plain(rod.steps * rod.time, 6),
            "largest difference from the grid's own solution continuous in time",
            "observed order",
        ],
        rows,
    )


def split_table(rod):
    """Each part's largest size and its node after the steps the picture shows, and the scheme's
    whole difference, all four together."""
    steps = accuracy.of_report(rod).shown
    parts = sources.split(rod, steps)
    columns = [sources.largest(part) for part in np.concatenate((parts, [parts.sum(axis=0)]))]
    rows = [
        ["%d" % n]
        + [
            difference(rod, size[k])
            + (" at %d" % node[k] if abs(size[k]) > exact.rounding(rod) else "")
            for size, node in columns
        ]
        for k, n in enumerate(steps)
    ]
    return markdown(
        [
            "after step",
            "the coefficients",
            "the time stepping",
            "the spacing",
            "the modes beyond the grid",
            "the scheme's whole difference",
        ],
        rows,
    )


def modes_table(rod):
    """The longest modes' coefficients and decays after the last step."""
    t = rod.steps * rod.time
    j = np.arange(1, min(3, rod.M - 1) + 1)
    beta, b = scheme.coefficients(rod)[j - 1], exact.coefficient(rod, j)
    decays = (
        scheme.factors(rod)[j - 1] ** rod.steps,
        np.exp(-scheme.grid_rates(rod)[j - 1] * t),
        np.exp(-exact.rate(rod, j) * t),
    )
    rows = [
        ["%d" % m, "%.6g" % beta[k], "%.6g" % b[k]] + ["%.6g" % d[k] for d in decays]
        for k, m in enumerate(j)
    ]
    return markdown(["mode j", "beta_j", "b_j", "g_j^n", "exp(-mu_j t)", "exp(-lambda_j t)"], rows)


def limit_table(rod):
    """The limits, rounded down so that every time step they give is stable."""
    limit, step = stability.shown_limit(rod)
    return markdown(
        ["", "r", "time step"],
        [
            ["the program", g(rod.mnoj), g(rod.time)],
            ["all weights non-negative, on any grid: r <= 1/2", "0.5", g(rod.step_for(0.5))],
            [
                "this grid's limit, every abs(g_j) <= 1: r <= 1 / (2 cos^2(pi / %d))" % (2 * rod.M),
                g(limit),
                g(step),
            ],
        ],
        ["---", "---:", "---:"],
    )


def schemes_table(rod):
    """Each scheme at time steps T / n to each moment T, a table each: its difference from the
    heat equation at T, from its closed form; its highest mode's factor; whether the run leaves
    the range, found by stepping it up to the cap of a stepped run; and its solves."""

    def factor(name, n, start, late):
        if name != "cn-rannacher":
            return plain(late)
        return plain(start) + " at the start" + (", then " + plain(late) if n > 2 else "")

    def beyond(far):
        if far is None:
            return "left out: more than %s steps" % format(schemes.most_steps(rod), ",")
        return (
            "no"
            if far == 0
            else "yes, by " + plain(far)
            if np.isfinite(far)
            else "yes, beyond a double"
        )

    lines = []
    for t, runs in schemes.rows(rod):
        rows = [
            [name, g(t / n), g(r), "{:,}".format(n), difference(rod, d), factor(name, n, *gs)]
            + [beyond(far), "{:,}".format(schemes.solves(name, n))]
            for name, n, r, d, gs, far in runs
        ]
        header = [
            "scheme",
            "time step",
            "r",
            "steps",
            "largest difference from the heat equation at t = %s" % plain(t, 6),
            "highest mode's factor",
            "beyond the range of the ends and the start",
            "tridiagonal solves",
        ]
        lines += [""] * bool(lines) + markdown(header, rows, ["---"] + ["---:"] * 7)
    return lines


def cost_table(rod):
    """Each scheme's cheapest run to two accuracies at the tables' last moment: twice the
    spacing's own difference, and FTCS's at its largest time step within this grid's limit; its
    steps and arithmetic a node, or that no run tried reaches it."""
    if not rod.start_distance:
        return markdown(
            ["scheme", "cost"],
            [[name, "none: the start lies on the straight line"] for name in schemes.NAMES],
        )
    accuracies = schemes.targets(rod)
    found = [schemes.cheapest(rod, target) for target in accuracies]
    rows = [
        [name]
        + [
            cell
            for runs in found
            for cell in (
                ["not reached", "-"]
                if runs[name] is None
                else ["{:,}".format(runs[name][0]), "{:,}".format(runs[name][1])]
            )
        ]
        for name in schemes.NAMES
    ]
    header = ["scheme"]
    for what, target in zip(("twice the spacing's", "FTCS's at its limit"), accuracies):
        within = (
            "within %s, %s" % (plain(target), what) if target >= 0 else "FTCS's, which it has not"
        )
        header += ["steps to %s" % within, "operations a node"]
    return markdown(header, rows, ["---"] + ["---:"] * 4)


# The tables by name, and whether each reads the report on standard input.
def l2_column(rod, mnoj=None):
    """The discrete L2 difference and its observed order for each row of the refinement table with
    mnoj the program's or another, to show beside the largest difference."""
    found = norms.refined(rod, mnoj)
    return [[difference(rod, d), o] for (_, _, d), o in zip(found, orders(found))]


def family_table(rod):
    """The refined grids with r kept: each one's limit, which falls towards 1/2, the time step of
    r = 1/2 on it, and the work to reach the report's last time."""
    rows = [
        ["%d" % grid.N, g(grid.L), from_one(grid.limit), plain(grid.step_for(0.5), 6), plain(w, 8)]
        for (grid, _, _), w in zip(refinement.grids(rod), family.work(rod))
    ]
    return markdown(
        [
            "nodes",
            "spacing L",
            "limit of r",
            "time step of r = 1/2",
            "node-steps to t = %s" % plain(rod.steps * rod.time, 6),
        ],
        rows,
    )


def run_table(rod):
    """The whole run on the family's grids with r kept: its largest difference from the heat
    equation, after which step and at which node, and its largest discrete L2 difference."""
    rows = [
        ["%d" % grid.N]
        + (
            ["unstable"] * 4
            if size is None
            else [difference(rod, size), "{:,}".format(step), "%d" % node, difference(rod, l2)]
        )
        for grid, size, step, node, l2 in transient.worst(rod)
    ]
    return markdown(
        [
            "nodes",
            "largest difference of the run",
            "after step",
            "at node",
            "largest discrete L2 difference",
        ],
        rows,
    )


def end_table(rod):
    """beta_1 - b_1 on the refined grids against the Euler-Maclaurin term, and their ratio."""
    rows = [
        [
            "%d" % grid.N,
            plain(actual, 4),
            plain(predicted, 4),
            "-" if ratio != ratio else from_one(ratio),
        ]
        for (grid, _, _), (actual, predicted, ratio) in zip(
            refinement.grids(rod), jumps.end_corrections(rod)
        )
    ]
    return markdown(["nodes", "beta_1 - b_1", "-(pi dx / len)^2 / 12 b_1", "their ratio"], rows)


def compatible_table(rod):
    """The start that agrees with the ends on the refined grids: its largest difference from the
    heat equation at r = 1/6 and at the program's r, and the observed orders."""
    columns = [jumps.compatible_grids(rod, refinement.SIXTH), jumps.compatible_grids(rod)]
    rows = [
        ["%d" % grid.N]
        + [
            cell
            for found, o in ((columns[0], o6), (columns[1], op))
            for cell in (difference(rod, found[k][2]), o)
        ]
        for k, ((grid, _, _), o6, op) in enumerate(
            zip(columns[0], orders(columns[0]), orders(columns[1]))
        )
    ]
    return markdown(
        [
            "nodes",
            "largest difference at r = 1/6",
            "observed order",
            "largest difference at the program's r",
            "observed order",
        ],
        rows,
    )


TABLES = {
    "accuracy": (accuracy_table, True),
    "refinement": (refinement_table, False),
    "refinement-sixth": (sixth_table, False),
    "refinement-in-time": (time_table, False),
    "split": (split_table, False),
    "modes": (modes_table, False),
    "limit": (limit_table, False),
    "family": (family_table, False),
    "run": (run_table, False),
    "end-correction": (end_table, False),
    "compatible": (compatible_table, False),
    "schemes": (schemes_table, False),
    "cost": (cost_table, False),
}
