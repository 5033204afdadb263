"""The program's report: printed as the C++ stream prints doubles, and read back with the rules
the README states, so that only a whole report is ever drawn."""

import math
import re

import numpy as np

from . import Refused
# A value is spelt as a decimal number, as a double is in C++.
from .rod import DOUBLE as NUMBER
from .text import shown

SEPARATORS = re.compile(rb"[ \t]+")


def format_value(value):
    """A double as std::cout writes it by default: %g, six significant digits."""
    return "%g" % value


def format_report(history):
    """The report's bytes for the interior values HISTORY, a row a step."""
    return "".join("".join(format_value(v) + " " for v in row) + "\n" for row in history)


def read(rod, data):
    """The report in the bytes DATA, a row a step, or Refused with the first fault found. Lines
    without their trailing space, CRLF, blank lines after the last, tabs and values spelt as
    2e2 or 0200 are the report itself; only spaces and tabs part the values, and only LF or
    CRLF end a line, the last one too, since the program ends every line it writes. Its values
    lie in the range of the ends and the start wherever the scheme's weights are all
    non-negative, and are finite always."""
    if len(data) >= rod.input_limit:
        raise Refused("%d bytes or more, longer than any report" % rod.input_limit)
    if not data:
        raise Refused("no report on standard input")
    lines = data.split(b"\n")
    if lines.pop() != b"":
        raise Refused("line %d ends without a line break: the report is cut short" % (len(lines) + 1))
    low, high = rod.range
    bounded = rod.averages
    rows = []
    for number, line in enumerate(lines, 1):
        body = line.removesuffix(b"\r").strip(b" \t")
        words = SEPARATORS.split(body) if body else []
        if not words:
            if number <= rod.steps:
                raise Refused("line %d is empty" % number)
            continue
        if number > rod.steps:
            raise Refused("more than %d lines" % rod.steps)
        for word in words:
            if not NUMBER.fullmatch(word.decode("latin-1")):
                raise Refused("line %d holds %s, not a number" % (number, shown(word)))
        if len(words) != rod.interior:
            raise Refused("line %d holds %d %s, not %d" % (
                number, len(words), "value" if len(words) == 1 else "values", rod.interior))
        row = [float(word) for word in words]
        for word, value in zip(words, row):
            if not math.isfinite(value) or bounded and not low <= value <= high:
                raise Refused("line %d holds %s, outside the range %g to %g of every report" % (
                    number, shown(word), low, high) if bounded else
                    "line %d holds %s, not a finite number" % (number, shown(word)))
        rows.append(row)
    if len(rows) < rod.steps:
        raise Refused("it ends after %d lines, not %d" % (len(rows), rod.steps))
    return np.array(rows)
