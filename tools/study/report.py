"""The program's report: printed as the C++ stream prints doubles, and read back with the rules
the README states, so that only a whole report is ever drawn."""

import functools
import itertools
import os
import re
import subprocess

import numpy as np

from . import Refused, forms, scheme, stops


def format_report(history):
    """The report's text for the interior values HISTORY, a row a step."""
    return "".join(forms.line(row) for row in history.tolist())


@functools.cache
def text(rod):
    """The program's report for ROD as it prints it, formatted once for every command and subject
    that needs it."""
    return format_report(scheme.report(rod))


@functools.cache
def closed_text(rod):
    """The report as the scheme's closed form prints it, formatted once."""
    return format_report(scheme.closed_form(rod, np.arange(1, rod.steps + 1)))


def printed(history, printed_text=None):
    """HISTORY as the report prints it, to six digits: the values its reader sees; PRINTED_TEXT
    is that report where it is in hand."""
    printed_text = format_report(history) if printed_text is None else printed_text
    return np.array(printed_text.split(), dtype=float).reshape(history.shape)


def six_digits(values):
    """Half a unit in the sixth significant digit of each of VALUES: the rounding of the printed
    report there."""
    size = np.abs(values)
    return 0.5 * 10.0 ** (np.floor(np.log10(np.where(size > 0, size, 1))) - 5)


def read(rod, data):
    """The report in the bytes DATA, a row a step, or Refused with the first fault found: a
    report as the program prints it, or as CRLF, tabs, blank lines after the last line and values
    spelt as 2e2 or 0200 write the same numbers. Only spaces and tabs part the values, and only LF
    or CRLF end a line, the last one too, since the program ends every line it writes. Its values
    lie in the range of the ends and the start wherever the scheme's weights are all
    non-negative; an unstable report is read as it is, inf and nan included."""
    if len(data) >= rod.input_limit:
        raise Refused("{:,} bytes or more, longer than any report".format(rod.input_limit))
    odd = re.search(rb"[^ \t\n\r!-~]|\r(?!\n)", data)
    if odd:
        raise Refused(
            "line %d holds %s, which no report holds"
            % (data.count(b"\n", 0, odd.start()) + 1, forms.shown(odd.group()))
        )
    if not data.endswith(b"\n"):
        raise Refused(
            "the report is cut short within its last line"
            if data
            else "no report on standard input"
        )
    lines = data.rstrip(b" \t\r\n").split(b"\n") if data.strip() else []
    blank = [number for number, line in enumerate(lines, 1) if not line.strip()]
    if blank:
        raise Refused("line %d is blank, and no report holds a blank line" % blank[0])
    if len(lines) != rod.steps:
        raise Refused(
            "it ends after %s, not {:,}".format(rod.steps) % forms.counted(len(lines), "line")
            if len(lines) < rod.steps
            else "more than {:,} lines".format(rod.steps)
        )
    rows = []
    for number, line in enumerate(lines, 1):
        try:
            row = np.array(line.split(), dtype=float)
        except ValueError:
            raise Refused("line %d holds a word that is not a number" % number)
        if len(row) != rod.interior:
            raise Refused(
                "line %d holds %s, not {:,}".format(rod.interior)
                % (number, forms.counted(len(row), "value"))
            )
        low, high = rod.range
        if rod.averages and not (low <= row.min() and row.max() <= high):
            raise Refused(
                "line %d holds a value outside the range %g to %g of every report"
                % (number, low, high)
            )
        rows.append(row)
    return np.array(rows)


def first_difference(printed, given):
    """Where the report PRINTED first differs from GIVEN, as a clause: the line and value, and
    both values, nothing where one has none; or the line whose values are the same, but not its
    spaces."""
    lines = itertools.zip_longest(printed.splitlines(True), given.splitlines(True))
    number, ours, theirs = next((n, a, b) for n, (a, b) in enumerate(lines, 1) if a != b)
    values = itertools.zip_longest((ours or b"").split(), (theirs or b"").split())
    for position, (a, b) in enumerate(values, 1):
        if a != b:
            return "at line %d, value %d, it prints %s where they give %s" % (
                number,
                position,
                forms.shown(a) if a else "nothing",
                forms.shown(b) if b else "nothing",
            )
    return "line %d holds the same values, spaced or ended otherwise" % number


def of_program(top, rod):
    """The report that TOP's build/heat prints, held byte for byte to the study's own time
    stepping of ROD; Refused where there is none, where it is older than main.cpp, or where the
    two differ, so that main.cpp holds what the study does not read, such as a #define, an
    assignment or a declaration of its own in main."""
    program = os.path.join(top, "build", "heat")
    if not os.access(program, os.X_OK):
        raise Refused("build the program first: there is no build/heat")
    if os.path.getmtime(os.path.join(top, "main.cpp")) > os.path.getmtime(program):
        raise Refused("build/heat is older than main.cpp: build it again")
    given = text(rod).encode()
    # Enough to tell the two apart and to show the value where they part; a program that prints
    # on is ended as the command ends its children.
    with stops.children() as started:
        heat = stops.start(
            started,
            [program],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        printed = heat.stdout.read(len(given) + 64)
        heat.stdout.close()
    if printed != given:
        raise Refused(
            "build/heat prints another report than the parameters the study reads from main.cpp "
            "give: %s" % first_difference(printed, given)
        )
    return printed


def rounding_margin(closed):
    """How close CLOSED, the closed form after every step, comes to a rounding boundary of the
    six printed digits, which lie at the odd multiples of half the sixth digit's unit: the
    margin, and the step (from 1), node and value where it is smallest."""
    size, unit = np.abs(closed), 2 * six_digits(closed)
    edge = np.where(
        np.isfinite(closed), np.abs(size / unit - np.floor(size / unit) - 0.5) * unit, np.inf
    )
    n, i = np.unravel_index(np.argmin(edge), edge.shape)
    return float(edge[n, i]), n + 1, i + 1, closed[n, i]


def front_unseen(rod, printed):
    """Whether the change the ends start soon comes too small to show in six digits: after some
    step n before it has reached the middle, the report shows the start at node n from either
    end, the front that the change has just reached."""
    start, lines = forms.g(rod.Tstart), [line.split() for line in printed.splitlines()]
    last = min(rod.steps, (rod.interior + 1) // 2)
    return any(lines[n - 1][n - 1] == lines[n - 1][-n] == start for n in range(1, last + 1))


def figures(rod):
    """The report's size and extremes, how far the closed form is from it, and the rounding
    margin of its six digits."""
    history, printed = scheme.report(rod), text(rod)
    closed = scheme.closed_form(rod, np.arange(1, rod.steps + 1))
    differing = [
        k
        for k, (a, b) in enumerate(zip(closed_text(rod).splitlines(), printed.splitlines()))
        if a != b
    ]
    finite = np.isfinite(history).all(axis=1)
    # Where the run grows beyond a double, the two overflow each its own way; compared before.
    apart = float(np.abs(closed - history)[finite].max())
    nearest, step, node, value = rounding_margin(closed[finite])
    found = {
        "report_bytes": len(printed),
        "fits_pipe": len(printed) < 65536,
        # Whether every line fits the stream's buffer, which writes a longer line in pieces.
        "lines_fit": max(map(len, printed.splitlines(True))) <= 4096,
        "same_bytes": not differing,
        "overflows": not finite.all(),
        "overflow_step": int(np.argmin(finite)) + 1,
        "first_differing": differing[0] + 1 if differing else None,
        "apart": apart,
        "apart_none": apart == 0,
        "margin": 1000 * apart < nearest,
        "nearest_value": value,
        "nearest_node": node,
        "nearest_step": step,
        "nearest_gap": nearest,
        "front_unseen": front_unseen(rod, printed),
        "warms": bool(np.nanmax(history) > rod.Tstart),
        "cools": bool(np.nanmin(history) < rod.Tstart),
    }
    for name, pick in (("lowest", np.nanargmin), ("highest", np.nanargmax)):
        n, i = np.unravel_index(pick(history), history.shape)
        found.update({name: history[n, i], name + "_node": i + 1, name + "_step": n + 1})
    return found
