"""The pictures: what each panel plots, computed here, which drawing.py writes as data files for
gnuplot's scripts in tools/, which read those files and compute nothing. Where a panel cannot
show some of its data legibly, it says so within itself."""

import math

import numpy as np

from . import (
    accuracy,
    drawing,
    exact,
    forms,
    refinement,
    report,
    scheme,
    scheme_pictures,
    stability,
    transient,
)

# The stability picture's close-up of |g| around 1.
CLOSEUP = (0.9, 1.1)

# A diverging scale, blue through white to red, at the signed shares -1, -0.75, ... 1 of the
# largest change; a colour map shows the stops its range reaches.
STOPS = [
    "#053061",
    "#2166ac",
    "#4393c3",
    "#92c5de",
    "#f7f7f7",
    "#f4a582",
    "#d6604d",
    "#b2182b",
    "#67001f",
]


def colour_map(change):
    """The colour of each cell, the signed square root of its change from the start, so that small
    changes still show; the palette's stops that its range reaches, with white at no change, and
    that range; and the colour bar's labels, in a tenth of the largest change's decade: the least
    and the greatest change, rounded inwards, and three between, evenly along the bar."""
    squeezed = np.sign(change) * np.sqrt(np.abs(change))
    top = float(np.abs(squeezed).max()) or 1.0
    first, last = math.floor(4 * squeezed.min() / top), math.ceil(4 * squeezed.max() / top)
    first, last = (first, last) if first < last else (first - 1, last + 1)
    palette = ", ".join(
        '%d "%s"' % (k, STOPS[k + 4]) for k in range(max(first, -4), min(last, 4) + 1)
    )
    unit = 10.0 ** (math.floor(math.log10(top * top)) - 1)
    between = [
        round(math.copysign(a * a, a) / unit) * unit
        for a in np.linspace(squeezed.min(), squeezed.max(), 5)[1:-1]
    ]
    # Rounded inwards, by what is left of each end once a double's noise in the quotient goes.
    labels = (
        sorted(
            {
                math.ceil(round(change.min() / unit, 9)) * unit,
                *between,
                math.floor(round(change.max() / unit, 9)) * unit,
            }
        )
        if change.min() < change.max()
        else [change.min()]
    )
    return (
        squeezed,
        palette,
        (max(first, -4) * top / 4, min(last, 4) * top / 4),
        labels,
        [math.copysign(math.sqrt(abs(d)), d) for d in labels],
    )


def cells(count, most, logarithmic=False):
    """At most MOST of the places 1 .. COUNT, evenly spread, on a logarithmic scale where asked,
    and the bounds of the cell of each, halfway to its neighbours on that scale, so that the
    cells drawn cover every place between them."""
    places = np.unique(
        (np.geomspace if logarithmic else np.linspace)(1, count, min(count, most)).round()
    )
    middles = np.sqrt(places[1:] * places[:-1]) if logarithmic else (places[1:] + places[:-1]) / 2
    return (
        places,
        np.concatenate(([places[0] - 0.5], middles)),
        np.concatenate((middles, [places[-1] + 0.5])),
    )


def moving(rod, history):
    """The nodes that move: those whose change from the start at the last step exceeds the
    report's rounding, counted; and where they are a small share of the rod, under a tenth, the
    spans to show close up, (first, last), from each end that has some to the furthest of them."""
    # A node that is not a number moves too.
    moves = 1 + np.flatnonzero(~(np.abs(history[-1] - rod.Tstart) <= report.six_digits(rod.Tstart)))
    near = moves < rod.M / 2
    spans = ([(0, int(moves[near].max()))] if near.any() else []) + (
        [(int(moves[~near].min()), rod.M)] if not near.all() else []
    )
    return len(moves), spans if len(moves) < rod.interior / 10 else []


def closeups(rod, spans, shown, profiles):
    """The close-ups' blocks, a span and a shown step each, spans first: the report at the span's
    nodes, from PROFILES, and the heat equation along it, the nodes among at least 400 samples."""
    points, lines = [], []
    for first, last in spans:
        samples = np.linspace(first, last, (last - first) * math.ceil(400 / (last - first)) + 1)
        for n, profile in zip(shown, profiles):
            points.append(np.column_stack((np.arange(first, last + 1), profile[first : last + 1])))
            heat = exact.solution(rod, samples * rod.L, n * rod.time)
            lines.append(np.column_stack((samples, heat)))
    return points, lines


def step_titles(shown, rows, low, high):
    """Each shown step's title in a key, none for a step of which no value of ROWS lies within
    LOW to HIGH; and a line that names those steps, and why."""
    drawn = [((low <= row) & (row <= high)).any() for row in rows]
    finite = [np.isfinite(row).any() for row in rows]
    missing = [
        "step%s %s %s" % ("s" * (len(which) > 1), forms.listed(which, str), why)
        for which, why in (
            ([n for n, d, f in zip(shown, drawn, finite) if f and not d], "beyond it"),
            ([n for n, f in zip(shown, finite) if not f], "inf or nan"),
        )
        if which
    ]
    return ["step %d" % n if d else "" for n, d in zip(shown, drawn)], (
        "\nnot drawn: " + "; ".join(missing) if missing else ""
    )


def temperature(rod, history):
    """The temperature picture's panels for the report HISTORY (row n - 1 is step n): the
    report and the heat equation after the shown steps, close up where few nodes move, their
    difference, and every step, at most a few hundred cells each way, as many as the picture can
    show."""
    found = accuracy.summary(rod, history)
    shown = found.shown
    nodes = np.arange(rod.N)
    # At least 400 samples along the rod, the nodes among them.
    samples = np.linspace(0, rod.M, rod.M * math.ceil(400 / rod.M) + 1)
    shown_rows = history[np.array(shown) - 1]
    profiles = [np.concatenate(([rod.Tmin], row, [rod.Tmax])) for row in shown_rows]
    moved, spans = moving(rod, history)
    closeup_points, closeup_lines = closeups(rod, spans, shown, profiles)
    widest = max([last - first + 1 for first, last in spans], default=1)
    low, high, clipped = drawing.span(shown_rows, rod.range)
    reach = rod.range[1] - rod.range[0] or 1
    difference_low, difference_high, _ = drawing.span(
        found.rows,
        [-reach, reach] if clipped else [min(0, found.rows.min()), max(0, found.rows.max())],
    )
    logarithmic = rod.steps > 100
    columns, left, right = cells(rod.interior, 200)
    rows, below, above = cells(rod.steps, 300, logarithmic)
    change = history[rows.astype(int) - 1][:, columns.astype(int) - 1] - rod.Tstart
    change = np.clip(change, -reach, reach) if clipped else change
    squeezed, palette, (colour_low, colour_high), labels, at = colour_map(np.nan_to_num(change))
    corners = [
        np.meshgrid(across, down)
        for across, down in ((columns, rows), (left, below), (right, above))
    ]
    panels = {
        "points": [np.column_stack((nodes, profile)) for profile in profiles],
        "exact": [
            np.column_stack((samples, exact.solution(rod, samples * rod.L, n * rod.time)))
            for n in shown
        ],
        "steady": [np.column_stack((samples, rod.steady(samples * rod.L)))],
        "closeup_points": closeup_points,
        "closeup_exact": closeup_lines,
        "difference": [np.column_stack((nodes[1:-1], row)) for row in found.rows],
        # A cell a node and a step, drawn as a box from its bounds: x, y, x from, x to, y from, y to.
        "map": [
            np.column_stack(
                [
                    part.ravel()
                    for part in (
                        corners[0][0],
                        corners[0][1],
                        corners[1][0],
                        corners[2][0],
                        corners[1][1],
                        corners[2][1],
                        squeezed,
                    )
                ]
            )
        ],
    }
    point_titles, point_missing = step_titles(shown, shown_rows, low, high)
    difference_titles, difference_missing = step_titles(
        shown, found.rows, difference_low, difference_high
    )
    leaves = "the report leaves this range, reaching %g to %g: it is unstable" % (
        np.nanmin(history),
        np.nanmax(history),
    )
    # Where the nodes that move are a sliver of the rod, it says so, and shows them close up.
    sliver = (
        "only %s of the {:,} move by a printed digit by step {:,}".format(rod.interior, rod.steps)
        % forms.counted(moved, "interior node")
        if spans
        else ""
    )
    # The colours the map holds, each named once.
    sides = [
        side
        for side, there in (
            ("blue where cooler", squeezed.min() < 0),
            ("red where warmer", squeezed.max() > 0),
        )
        if there
    ]
    if clipped:
        point_note = leaves + point_missing
    elif spans:
        point_note = sliver + ", shown close up below"
    else:
        point_note = "" if moved else "no interior node moves from the start"
    settings = {
        "title": "Heat conduction along a rod of %d nodes, ends held at %g and %g\n{/*0.8 spacing L = %g, time step %g, "
        "r = time step * K / (C L^2) = %g}"
        % (rod.N, rod.Tmin, rod.Tmax, rod.L, rod.time, rod.mnoj),
        "map_title": "Every step"
        + (
            ": %s than the starting %g" % (", ".join(sides), rod.Tstart)
            if sides
            else " at a glance"
        ),
        "map_ylabel": "step, on a logarithmic scale" if logarithmic else "step",
        "shown": len(shown),
        "last_node": rod.M,
        "length": rod.length,
        "spacing": rod.L,
        "point_size": min(1.1, 40 / rod.N),
        "node_tics": drawing.thinned(rod.N, 20),
        "position_tics": 2 * drawing.thinned(rod.N, 20) * rod.L,
        "low": low,
        "high": high,
        "difference_low": difference_low,
        "difference_high": difference_high,
        "steps": rod.steps,
        "step_tics": drawing.thinned(rod.steps, 10),
        "logarithmic": int(logarithmic),
        "point_note": point_note,
        "clipped_note": leaves + difference_missing if clipped else sliver,
        "windows": len(spans),
        "window_point_size": min(1.1, 40 / widest),
        "window_tics": drawing.thinned(widest, 6),
        "palette": palette,
        "colour_low": colour_low,
        "difference_note": ""
        if found.resolved[np.array(shown) - 1].any()
        else "at these steps the report and the heat equation agree to the report's rounding",
        "colour_high": colour_high,
        "map_note": "colours at the ends of the scale stand for changes beyond it%s"
        % (
            "; from step %d on, white, the report holds inf or nan"
            % (np.argmin(np.isfinite(history).all(axis=1)) + 1)
            if not np.isfinite(history).all()
            else ""
        )
        if clipped
        else sliver
        if change.any()
        else "no interior node moves from the start",
    }
    arrays = {
        "point_title": point_titles,
        "difference_title": difference_titles,
        "shown_time": ["%.10g" % (n * rod.time) for n in shown],
        "colour_label": ["%g" % (rod.Tstart + d) for d in labels],
        "colour_at": at,
    }
    if spans:
        arrays["window_title"] = ["Close up: nodes %d to %d" % s for s in spans]
        arrays["window_from"], arrays["window_to"] = zip(*spans)
    return panels, settings, arrays


def runs(rod):
    """The stability picture's runs, each with its label: the tried time steps and the
    program's."""
    below, above, _ = stability.tried(rod)
    labels = [
        "%g, below the limit" % below,
        "%g, above the limit" % above,
        "%g, the limit" % stability.shown_limit(rod)[1],
        "%g, the program's" % rod.time,
    ]
    found = []
    for label, (_, profile, every, far) in zip(labels, stability.runs(rod)):
        # A run that comes to the line to a double's precision, or grows beyond a double, says when.
        for ended, word in ((far == 0, "on the line"), (~np.isfinite(far), "beyond a double")):
            if ended.any():
                label += ", %s from step %d" % (word, every[np.argmax(ended)])
        found.append((label, profile, every, far))
    return found


def leaving(tried, low, high, last):
    """For each run of TRIED, the label that names it where it first leaves the range LOW to HIGH:
    its text, naming every run that leaves at that node and edge, or none; the node; whether at the
    top edge; and whether it stands left of the node, in the far half of a rod whose last node is
    LAST, to stay within the panel."""
    exits = []
    for _, profile, _, _ in tried:
        out = np.flatnonzero(~((low <= profile) & (profile <= high)))
        exits.append((int(out[0]), bool(profile[out[0]] > high)) if len(out) else None)
    names = [label.split(",")[0] for label, *_ in tried]
    # Each name once: the program's time step may be one of those tried.
    text = [
        ""
        if place is None or place in exits[:k]
        else "%s, drawn clipped"
        % forms.listed(list(dict.fromkeys(n for n, e in zip(names, exits) if e == place)), str)
        for k, place in enumerate(exits)
    ]
    return {
        "clip_label": text,
        "clip_node": [place[0] if place else 0 for place in exits],
        "clip_top": [int(place[1]) if place else 0 for place in exits],
        "clip_right": [int(place[0] > last / 2) if place else 0 for place in exits],
    }


def stability_picture(rod):
    """The stability picture's panels: every mode's |g_j| against the time step, a close-up of
    the limit, and the rod under the time steps tried and the program's, after some steps and
    over many."""
    modes, half, limit = rod.interior, rod.step_for(0.5), stability.limit_step(rod)
    unit = 10 ** math.floor(math.log10(max(1.04 * limit, rod.time)))
    end = math.ceil(1.06 * max(1.04 * limit, rod.time) / unit) * unit
    near_from = 0.976 * half
    near_to = max(1.04 * half, limit + 0.016 * half, limit + 0.05 * (limit - near_from))
    closest = max(1, modes - 2)

    def factors(dt, which):
        """|g_j| of the modes WHICH (from 1) at each time step DT: a row a time step."""
        return np.column_stack(
            (dt, np.abs([scheme.factors(rod, rod.factor_for(d))[which - 1] for d in dt]))
        )

    # At most forty modes' lines, evenly spread, and the three shortest, which meet the limit first.
    drawn = np.union1d(
        np.linspace(1, modes, min(modes, 40)).round(), np.arange(closest, modes + 1)
    ).astype(int)
    tried = runs(rod)
    # The panel spans the ends, the start and the runs that stay near them; a run that leaves is
    # drawn clipped to it.
    low, high, _ = drawing.span(
        np.concatenate([profile for label, profile, _, _ in tried if "above" not in label]),
        rod.range,
    )
    closeup = factors(np.linspace(near_from, near_to, 701), np.arange(closest, modes + 1))
    apart = np.abs(np.diff(closeup[:, 1:], axis=1)).max() if closest < modes else 1
    notes = (
        ["modes %d to %d lie within %.2g of each other here" % (closest, modes, apart)]
        if apart < 0.005
        else []
    ) + (
        ["the limit lies within %.2g of r = 1/2" % (limit - half)]
        if limit - half < 0.005 * (near_to - near_from)
        else []
    )
    panels = {
        "factors": [factors(np.linspace(0, end, 701), drawn)],
        "marks": [
            np.array([(x, 0), (x, top)])
            for x, top in ((rod.time, 1.3), (limit, 1.3), (half, 1), (limit, 1))
        ],
        "closeup": [closeup],
        "profiles": [
            np.column_stack((np.arange(rod.N), np.clip(profile, low, high)))
            for _, profile, _, _ in tried
        ],
        "distance": [np.column_stack((every, far)) for _, _, every, far in tried],
    }
    arrays = {
        "run_label": [label for label, *_ in tried],
        # A run with no distance to draw on a logarithmic scale, or a mode off the scale, keyed not.
        "distance_label": [
            label if (np.isfinite(far) & (far > 0)).any() else "" for label, *_, far in tried
        ],
        "closeup_label": [
            "mode %d" % j if ((CLOSEUP[0] <= g) & (g <= CLOSEUP[1])).any() else ""
            for j, g in zip(range(closest, modes + 1), closeup[:, 1:].T)
        ],
        "drawn_mode": drawn,
        **leaving(tried, low, high, rod.M),
    }
    far_low, far_high = drawing.decades(np.concatenate([far for *_, far in tried]))
    settings = {
        "title": "Where the scheme stops being stable on a rod of %d nodes\n{/*0.8 spacing L = %g; each step multiplies "
        "grid mode j by g_j = 1 - 4 r sin^2(j {/Symbol p} / %d), r = time step * K / (C L^2)}"
        % (rod.N, rod.L, 2 * rod.M),
        "modes": modes,
        "closest": closest,
        "mode_tics": drawing.thinned(modes, 10),
        "axis_end": end,
        "near_from": near_from,
        "near_to": near_to,
        "after": stability.AFTER,
        "runs": stability.RUNS,
        "last_node": rod.M,
        "node_tics": drawing.thinned(rod.N, 10),
        "low": low,
        "high": high,
        "point_size": min(1, 40 / rod.N),
        "far_low": far_low,
        "far_high": far_high,
        "program_label": "the program's time step, %g" % rod.time,
        "limit_label": "this grid's limit, %g" % stability.shown_limit(rod)[1],
        "half_label": "r = 1/2, %g" % half,
        "closeup_note": "\n".join(notes),
        "Tmin": rod.Tmin,
        "Tmax": rod.Tmax,
        "closeup_low": CLOSEUP[0],
        "closeup_high": CLOSEUP[1],
        "distance_key": "time step" if any(arrays["distance_label"]) else "",
        "distance_note": ""
        if any(arrays["distance_label"])
        else "nothing to draw:\nevery run is on the straight line throughout",
    }
    return panels, settings, arrays


def convergence(rod):
    """The convergence picture's lines: the largest difference against the spacing, r kept
    at the program's and at 1/6, and against the time step alone, with guide lines of slope 2
    and 1 through each panel's finest point."""

    def line(found, spacing):
        """The runs' points, those that are unstable or below rounding left out, as the tables."""
        points = [
            (grid.L if spacing else grid.time, d)
            for grid, _, d in found
            if d is not None and d > exact.rounding(rod)
        ]
        return np.array(points or [(math.nan, math.nan)])

    def guide(points, slope):
        """A line of SLOPE a third below the finest point, beside the data rather than on it."""
        points = points[np.isfinite(points).all(axis=1)]
        if not len(points):
            return [np.array([(math.nan, math.nan)])]
        (x0, y0), x1 = points[np.argmin(points[:, 0])], points[:, 0].max()
        return [np.array([(x0, y0 / 3), (x1, y0 / 3 * (x1 / x0) ** slope)])]

    def titled(title, points):
        """A line's title in the key, or none where it has no point to draw."""
        return title if np.isfinite(points).any() else ""

    def fate(found):
        """What a line cannot show: how many of its runs are unstable, and how many are below
        rounding, as "2 of 5 unstable, 3 below rounding"; or nothing."""
        unstable = sum(d is None for _, _, d in found)
        empty = sum(d is not None and d <= exact.rounding(rod) for _, _, d in found)
        counts = [
            "%d %s" % (k, word)
            for k, word in ((unstable, "unstable"), (empty, "below rounding"))
            if k
        ]
        # The first count out of how many.
        return ", ".join(counts).replace(" ", " of %d " % len(found), 1)

    def note(lines):
        """A panel's note: what each of its LINES, (name, points, runs), cannot show, a fate that
        they share said once, under "nothing to draw" where none of them has a point."""
        fates = [(name, fate(found)) for name, _, found in lines]
        if len(fates) > 1 and len({said for _, said in fates}) == 1:
            fates = [("each r", fates[0][1])]
        drawn = any(np.isfinite(points).any() for _, points, _ in lines)
        return "\n".join(["nothing to draw:"] * (not drawn) + ["%s: %s" % f for f in fates if f[1]])

    grids, sixths, times = (
        refinement.grids(rod),
        refinement.grids(rod, refinement.SIXTH),
        refinement.in_time(rod),
    )
    program, sixth, time = line(grids, True), line(sixths, True), line(times, False)
    panels = {
        "program": [program],
        "sixth": [sixth],
        "time": [time],
        "time_guide": guide(time, 1),
        "spacing_guide": guide(program if np.isfinite(program).sum() > 2 else sixth, 2),
    }
    spacing_low, spacing_high = drawing.decades(
        np.concatenate((program[:, 1], sixth[:, 1], panels["spacing_guide"][0][:, 1])), 1
    )
    time_low, time_high = drawing.decades(
        np.concatenate((time[:, 1], panels["time_guide"][0][:, 1])), 1
    )
    spacing_left, spacing_right = drawing.decades(np.array([grid.L for grid, _, _ in sixths]))
    time_left, time_right = drawing.decades(np.array([run.time for run, _, _ in times]))
    settings = {
        "title": "How the largest difference shrinks as the grid is refined, at t = %g\n"
        "{/*0.8 a rod of %d nodes at first, spacing L = %g, time step %g, r = %g}"
        % (rod.steps * rod.time, rod.N, rod.L, rod.time, rod.mnoj),
        "program_label": titled("the program's r, %g" % rod.mnoj, program),
        "sixth_label": titled("r = 1/6, at t = %g" % refinement.moment(sixths), sixth),
        "spacing_guide_label": titled("slope 2", panels["spacing_guide"][0]),
        "spacing_note": note([("the program's r", program, grids), ("r = 1/6", sixth, sixths)]),
        "time_note": note([("time steps", time, times)]),
        "time_label": titled("time step halved", time),
        "time_guide_label": titled("slope 1", panels["time_guide"][0]),
        "spacing_low": spacing_low,
        "spacing_high": spacing_high,
        "spacing_left": spacing_left,
        "spacing_right": spacing_right,
        "time_left": time_left,
        "time_right": time_right,
        "time_low": time_low,
        "time_high": time_high,
    }
    return panels, settings, {}


def transient_picture(rod):
    """The difference from the heat equation against t through the whole run, on the first three
    grids of the family with r kept: its largest over the nodes, and its size at the node next to
    the end with the larger jump; on log-log axes, with a guide line of slope -1 above the finest
    grid's run, from its peak to its last point, as the law C dx^2 / t has it."""
    shown = []
    for grid, run in transient.runs(rod)[:3]:
        if run is None:
            shown.append((grid, None))
            continue
        steps, largest, _, _, near = run
        held = largest > exact.rounding(rod)
        t = steps * grid.time
        shown.append(
            (
                grid,
                (
                    np.column_stack((t[held], largest[held])),
                    np.column_stack((t, np.abs(near)))[held],
                ),
            )
        )
    drawn = [lines for _, lines in shown if lines is not None and len(lines[0])]
    empty = [np.array([(math.nan, math.nan)])]
    panels = {
        "largest": [lines[0] if lines and len(lines[0]) else empty[0] for _, lines in shown],
        "near": [lines[1] if lines and len(lines[1]) else empty[0] for _, lines in shown],
        "guide": empty,
    }
    if drawn:
        finest = drawn[-1][0]
        (t1, d1), t0 = finest[-1], finest[np.argmax(finest[:, 1]), 0]
        panels["guide"] = [np.array([(t0, d1 * 3 * t1 / t0), (t1, d1 * 3)])]
    every = np.concatenate(
        [block[:, 1] for block in panels["largest"] + panels["near"] + panels["guide"]]
    )
    times = np.concatenate([block[:, 0] for block in panels["largest"]])
    low, high = drawing.decades(every, 1)
    left, right = drawing.decades(times)
    labels = [
        "%d nodes, spacing %g" % (grid.N, grid.L) if lines is not None and len(lines[0]) else ""
        for grid, lines in shown
    ]
    unstable = [grid.N for grid, lines in shown if lines is None]
    faint = [grid.N for grid, lines in shown if lines is not None and not len(lines[0])]
    notes = [
        "%s: the grid%s of %s nodes" % (why, "s" * (len(grids) > 1), forms.listed(grids))
        for why, grids in (("unstable", unstable), ("below rounding throughout", faint))
        if grids
    ]
    notes[:0] = [] if drawn else ["nothing to draw:"]
    settings = {
        "title": "The difference from the heat equation through the whole run, r = %g kept\n"
        "{/*0.8 on the program's grid of %d nodes and the grids of half and a quarter its spacing}"
        % (rod.mnoj, rod.N),
        "low": low,
        "high": high,
        "left": left,
        "right": right,
        "note": "\n".join(notes),
        "keyed": int(bool(drawn)),
        "guide_label": "slope -1, as C dx^2 / t" if drawn else "",
    }
    return panels, settings, {"grid_label": labels}


def picture_files(name, rod, given):
    """The files the picture NAME is drawn from, for ROD; GIVEN() reads the report where the
    picture needs it."""
    panels, reads = PICTURES[name]
    return drawing.inputs(*(panels(rod, given()) if reads else panels(rod)))


# The pictures by name, and whether each reads the report on standard input.
PICTURES = {
    "temperature": (temperature, True),
    "stability": (stability_picture, False),
    "convergence": (convergence, False),
    "schemes-factors": (scheme_pictures.factor_picture, False),
    "schemes-start": (scheme_pictures.start_picture, False),
    "schemes-cost": (scheme_pictures.cost_picture, False),
    "transient": (transient_picture, False),
}
