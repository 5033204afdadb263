"""Every text form of a value, for the documents' figures, the tables and the messages: each a
function from a value to its text. The study computes values; text is made only here. A message
is one line, whatever a word of input, a value or a path it echoes holds."""

import math

from . import rounding


def plain(value):
    """As C++ streams and %g write it, six significant digits: 0.016, 625, 1.82."""
    return "%g" % value


def digits(count):
    """COUNT significant digits, trailing zeros dropped: 13.5, 0.14."""
    return lambda value: "%.*g" % (count, value)


def decimals(count):
    """COUNT digits after the point, kept: 0.999564, 2.00."""
    return lambda value: "%.*f" % (count, value)


def whole(value):
    return "%d" % value


def grouped(value):
    """A whole number with its thousands grouped: 45,540; None, a count that never comes, as
    "never"."""
    return "never" if value is None else "{:,}".format(int(value))


def rounded(value):
    """To the nearest whole number, grouped: 45,721; without end, "infinitely many"."""
    return grouped(math.floor(value + 0.5)) if math.isfinite(value) else "infinitely many"


def counted(count, noun):
    """A count and its noun, singular for one: 1 line, 89 lines."""
    return "%d %s%s" % (count, noun, "" if count == 1 else "s")


def percent(value):
    """A share as a whole percentage, 4%, or below 1% to one significant digit, 0.2%."""
    share = 100 * value
    return "%.0f%%" % share if share == 0 or share >= 0.995 else "%.1g%%" % share


def bound(count, direction):
    """A positive bound to COUNT significant digits, rounded in its safe direction ("up" for an
    upper bound, "down" for a lower one), below 1 in exponent form without padding: 5e-13, 4.6e-6,
    64."""
    def form(value):
        if not math.isfinite(value):
            return plain(value)
        if value == 0:
            return "0"
        bounded = rounding.significant(value, count, direction)
        if bounded >= 1:
            return plain(bounded)
        mantissa, exponent = ("%.*e" % (count - 1, bounded)).split("e")
        return "%se%d" % (mantissa, int(exponent))
    return form


def order(value):
    """An observed order to two decimals; None, where a grid is unstable, as "unstable"."""
    return "unstable" if value is None else "%.2f" % value


def listed(form):
    """A list, each item in FORM: 1, 7, 10 and 90."""
    def form_list(items):
        items = [form(item) for item in items]
        return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]
    return form_list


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
