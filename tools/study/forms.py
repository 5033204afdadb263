"""The text forms of values that Python's format strings cannot give: the documents' filters (a
template writes {{ x|g }}, or {{ x|fmt(".3g") }} where a format string serves), and the forms of
a word in a message."""

import decimal
import math
import re


def g(value):
    """As the program's stream and C's %g write a double: six significant digits, 0.016, 625, and
    a value that is not a number with its sign, -nan where its sign bit is set."""
    if value != value:
        return "-nan" if math.copysign(1, value) < 0 else "nan"
    return "%g" % value


def line(values):
    """A line of the report, the list VALUES as the program's stream writes them, a space after
    each: formatted whole, and a value at a time only where one is not a number."""
    text = ("%g " * len(values)) % tuple(values)
    return (text if "nan" not in text else "".join(g(v) + " " for v in values)) + "\n"


def fmt(value, form):
    return format(value, form)


def counted(count, noun):
    """A count and its noun, singular for one: 1 line, 89 lines, 1,620 steps."""
    return "{:,} {}{}".format(count, noun, "" if count == 1 else "s")


def plain(value, digits=3):
    """VALUE to DIGITS significant digits as a reader writes it: 0.75, 13.5, 1,620, without an
    exponent but for sizes below 1e-4 or from 1e9 on, 2.3e-14 or 3.7e21, and never -0."""
    if not math.isfinite(value):
        return g(value)
    near = float("%.*g" % (digits, value))
    if near == 0:
        return "0"
    if 1000 <= abs(near) < 1e9:
        return "{:,.0f}".format(near) if near == int(near) else "{:,}".format(near)
    text = "%.*g" % (digits, near)
    return re.sub(r"e([-+])0*(\d)", lambda m: "e" + m.group(1).replace("+", "") + m.group(2), text)


def from_one(value, digits=6):
    """A value near 1 by its distance from it where six digits would show only 1: 1 - 5.5e-7."""
    gap = 1 - value
    if 0 < abs(gap) < 10 ** -(digits - 1):
        return "1 %s %s" % ("-" if gap > 0 else "+", plain(abs(gap), 2))
    return plain(value, digits)


def percent(share):
    """A share as a percentage to two digits: 56%, 0.41%, 0.0004%."""
    return plain(100 * share, 2) + "%"


def listed(items, form=g):
    """Items in a sentence: 1, 7, 10 and 90."""
    items = [form(item) for item in items]
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]


def rounded(value, digits, rounding):
    """VALUE (positive) to DIGITS significant digits, ROUNDING one of decimal's directions; exact,
    through the decimal value of the double itself."""
    exact = decimal.Decimal(value)
    return float(
        exact.quantize(decimal.Decimal(1).scaleb(exact.adjusted() - digits + 1), rounding=rounding)
    )


def bound(value, digits, rounding):
    """A bound of at least 0 to DIGITS significant digits, rounded the safe way, so that it still
    holds once written: 0, 2e-17, 4.6e-6, 0.75, 64."""
    if not math.isfinite(value) or value == 0:
        return plain(value)
    return plain(rounded(value, digits, rounding), digits)


def up(value, digits=1):
    """An upper bound, rounded up."""
    return bound(value, digits, decimal.ROUND_CEILING)


def down(value, digits=2):
    """A lower bound, rounded down."""
    return bound(value, digits, decimal.ROUND_FLOOR)


def order(value):
    """An observed order to two decimals; "unstable" where a grid is, and "below rounding" where a
    difference is no more than the rounding of its sums."""
    return (
        "unstable" if value is None else "below rounding" if math.isnan(value) else "%.2f" % value
    )


FILTERS = {
    "g": g,
    "fmt": fmt,
    "plain": plain,
    "from_one": from_one,
    "percent": percent,
    "counted": counted,
    "listed": listed,
    "up": up,
    "down": down,
    "orders": lambda values: listed(values, order),
}


def quoted(text):
    """A value of a message, shown in quotes, so that an empty one shows too."""
    return '"%s"' % shown(text)


def shown(word, most=20):
    """A word of input (bytes) or a value (text) for a message: at most MOST characters, and
    each byte outside printable ASCII of a word as \\xHH, so that a message can neither run on
    nor change the terminal."""
    cut = word[:most]
    if isinstance(cut, bytes):
        cut = "".join(chr(b) if 32 <= b < 127 else "\\x%02x" % b for b in cut)
    return cut + ("..." if len(word) > most else "")


def printable(line):
    """LINE with each control character as \\xHH (or \\uHHHH), and each byte of a command-line
    word or a path that is not UTF-8, which Python holds as a lone surrogate, as that byte."""
    out = []
    for c in line:
        code = ord(c)
        if 0xDC80 <= code <= 0xDCFF:
            out.append("\\x%02x" % (code - 0xDC00))
        elif c.isprintable():
            out.append(c)
        else:
            out.append("\\x%02x" % code if code < 256 else "\\u%04x" % code)
    return "".join(out)
