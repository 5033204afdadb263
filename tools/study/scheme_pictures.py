"""What the schemes' pictures plot: each scheme's factor per step over the grid's modes, the rod's
start under each at a large r, and each scheme's difference against its arithmetic; drawn by
tools/schemes-*.gp, which compute nothing. See docs/analysis.md, "The schemes a user would pick
instead"."""

import dataclasses
import math

import numpy as np

from . import drawing, exact, forms, schemes, stability

# Each scheme as the keys name it.
LABELS = {
    "ftcs": "FTCS",
    "btcs": "BTCS",
    "cn": "Crank-Nicolson",
    "cn-rannacher": "Crank-Nicolson after Rannacher's start",
    "tr-bdf2": "TR-BDF2",
}
# The factor picture's r besides the program's, and the most modes it marks; the start picture's
# r, the table's largest.
FACTOR_R, MARKED = (0.5, 2, 10), 40
LARGE = schemes.SHOWN[-1]
# The start picture: the rod after these steps, and a node's history over the first HISTORY; a rod
# of more nodes than WHOLE is shown close up, at the CLOSEUP nodes next to the end that jumps.
AFTER, HISTORY = (1, 2, 3), 20
WHOLE, CLOSEUP = 60, 30
STARTED = ("cn", "cn-rannacher", "btcs", "tr-bdf2")


def factor_picture(rod):
    """A panel an r, the program's and FACTOR_R's: the heat equation's factor over a step,
    exp(-lambda_j dt), and each scheme's per step, along j from 0 to M, Rannacher's start by its
    own, since Crank-Nicolson steps after it; at most MARKED of the grid's modes marked on them."""
    # A grid of k times the intervals has its modes at j = 1/k, 2/k ... of this one's.
    k = math.ceil(400 / rod.M)
    fine = dataclasses.replace(rod, N=k * rod.M + 1)
    j = np.arange(1, k * rod.M) / k
    marked = np.unique(np.linspace(1, rod.M - 1, min(rod.M - 1, MARKED)).round()).astype(int)
    points = "%d of " % len(marked) * (len(marked) < rod.M - 1) + "the grid's "
    points += forms.counted(rod.M - 1, "mode")
    shown, lines, notes = sorted((rod.mnoj,) + FACTOR_R), [], []
    for r in shown:
        heat = np.exp(-exact.rate(rod, j) * rod.step_for(r))
        given = [schemes.factor(fine, name, r) for name in ("ftcs", "btcs", "cn")]
        start, late = schemes.start_factor(fine, r), schemes.factor(fine, "tr-bdf2", r)
        lines.append(np.column_stack((j, heat, *given, start, late)))
        ftcs = schemes.factor(rod, "ftcs", r)
        notes.append(
            "FTCS unstable: %.3g at mode %d" % (ftcs[-1], rod.M - 1) if ftcs[-1] < -1 else ""
        )
    settings = {
        "title": "Each scheme's factor per step against the heat equation's, on a rod of %d nodes\n"
        "{/*0.8 points: %s; after its start, Crank-Nicolson with Rannacher's start steps as "
        "Crank-Nicolson}" % (rod.N, points),
        "last_mode": rod.M,
        "point_size": min(1, 20 / len(marked)),
    }
    arrays = {
        "panel_title": [
            "r = %g%s, time step %g" % (r, ", the program's" * (r == rod.mnoj), rod.step_for(r))
            for r in shown
        ],
        "panel_note": notes,
        "key": [
            "the heat equation, exp(-{/Symbol l}_j dt)",
            *(LABELS[name] for name in ("ftcs", "btcs", "cn")),
            "Rannacher's start, a step of two BTCS half steps",
            LABELS["tr-bdf2"],
        ],
    }
    return {"lines": lines, "marks": [line[k * marked - 1] for line in lines]}, settings, arrays


def history_node(rod):
    """The node whose history the start picture shows: node 1, or node M - 1 where only the last
    end jumps from the start."""
    return rod.M - 1 if rod.Tstart == rod.Tmin != rod.Tmax else 1


def start_picture(rod):
    """The rod under Crank-Nicolson at r = LARGE beside Rannacher's start, BTCS and TR-BDF2, by
    their closed forms: after each step of AFTER, close up where the rod is long, and the history of
    history_node's."""
    node = history_node(rod)
    end = rod.Tmin if node == 1 else rod.Tmax
    first, last = (
        (0, rod.M)
        if rod.N <= WHOLE
        else (0, CLOSEUP - 1)
        if node == 1
        else (rod.M - CLOSEUP + 1, rod.M)
    )
    steps = np.arange(1, HISTORY + 1)
    runs = [schemes.closed_form(rod, name, steps, LARGE) for name in STARTED]
    whole = [
        np.pad(run, ((0, 0), (1, 1)), constant_values=((0, 0), (rod.Tmin, rod.Tmax)))
        for run in runs
    ]
    nodes = np.arange(first, last + 1)
    profiles = [np.column_stack([nodes] + [w[n - 1, nodes] for w in whole]) for n in AFTER]
    history = np.column_stack(
        [np.arange(HISTORY + 1)] + [np.concatenate(([rod.Tstart], w[:, node])) for w in whole]
    )
    low, high, _ = drawing.span(np.concatenate([p[:, 1:] for p in profiles]), rod.range)
    history_low, history_high, _ = drawing.span(history[:, 1:], (end, rod.Tstart))
    still = "" if rod.start_distance else "the start is on the straight line:\nno scheme moves it"
    part = "" if (first, last) == (0, rod.M) else ", nodes %d to %d" % (first, last)
    settings = {
        "title": "The start under each scheme at r = %g, time step %g, on a rod of %d nodes\n"
        "{/*0.8 Crank-Nicolson's highest mode's factor is %.3g: its sign flips every step}"
        % (LARGE, rod.step_for(LARGE), rod.N, schemes.factor(rod, "cn", LARGE)[-1]),
        "first_node": first,
        "last_node": last,
        "low": low,
        "high": high,
        "history_low": history_low,
        "history_high": history_high,
        "history_key": "top" if rod.line[node] < (history_low + history_high) / 2 else "bottom",
        "history_title": "Node %d's temperature at each step" % node,
        "point_size": min(1, 25 / len(nodes)),
        "node_tics": drawing.thinned(len(nodes), 10),
        "end": end,
        "end_label": "node %d, held at %g" % (0 if node == 1 else rod.M, end),
        "line": rod.line[node],
        "line_label": "the straight line at node %d, %g" % (node, rod.line[node]),
        "range_label": "the range of the ends and the start, %g to %g" % rod.range
        if rod.range[0] < rod.range[1]
        else "the ends and the start, all at %g" % rod.Tstart,
        "range_low": rod.range[0],
        "range_high": rod.range[1],
        "note": still,
        "steps": HISTORY,
    }
    arrays = {
        "key": [LABELS[name] for name in STARTED],
        "profile_title": ["Temperature after step %d%s" % (n, part) for n in AFTER],
    }
    return {"profiles": profiles, "history": [history]}, settings, arrays


def cost_picture(rod):
    """Each scheme's runs of schemes.costs: the largest difference from the heat equation at the
    tables' last moment against the arithmetic a node, on log-log axes, FTCS's to this grid's limit;
    a run within rounding of the heat equation left out, and a scheme with no run left named."""
    t, runs, rounding = schemes.moments(rod)[-1], schemes.costs(rod), exact.rounding(rod)
    points = [
        np.array([(ops, d) for _, ops, d in runs[name] if d > rounding] or [(math.nan, math.nan)])
        for name in schemes.NAMES
    ]
    empty = [name for name, p in zip(schemes.NAMES, points) if not np.isfinite(p).any()]
    why = [
        "%s, not drawn:\n%s" % (forms.listed([LABELS[name] for name in names], str), reason)
        for names, reason in (
            ([n for n in empty if runs[n]], "every run within rounding of the heat equation"),
            (
                [n for n in empty if not runs[n]],
                "no run of at most {:,} steps".format(schemes.SWEEP_MOST),
            ),
        )
        if names
    ]
    left, right = drawing.decades(np.array([ops for name in runs for _, ops, _ in runs[name]]))
    bottom, top = drawing.decades(np.concatenate([p[:, 1] for p in points]), 1)
    settings = {
        "title": "Each scheme's difference from the heat equation at t = %g against its arithmetic"
        "\n{/*0.8 a rod of %d nodes; a point a run, each of its own time step}\n{/*0.8 counted a "
        "node: %d operations for an explicit step, %d for a Thomas solve, %d for TR-BDF2's weighing "
        "of its levels}" % (t, rod.N, schemes.EXPLICIT, schemes.SOLVE, schemes.WEIGH),
        "left": left,
        "right": right,
        "bottom": bottom,
        "top": top,
        "note": "\n".join(why),
    }
    limit = "FTCS, to this grid's limit, r = %g" % stability.shown_limit(rod)[0]
    keys = ["" if n in empty else limit if n == "ftcs" else LABELS[n] for n in schemes.NAMES]
    settings["keyed"] = int(any(keys))
    return {"costs": points}, settings, {"key": keys}


def figures(rod):
    """What the documents say of the pictures: the factor picture's r besides the program's and
    the most modes it marks; the start picture's r, steps, node and close-up; the cost picture's
    moment."""
    return {
        "factor_r": list(FACTOR_R),
        "marked_most": MARKED,
        "start_r": LARGE,
        "start_steps": list(AFTER),
        "history_steps": HISTORY,
        "history_node": history_node(rod),
        "whole_most": WHOLE,
        "closeup_nodes": CLOSEUP,
        "cost_time": schemes.moments(rod)[-1],
    }
