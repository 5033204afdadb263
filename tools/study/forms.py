"""Every text form of a value, for the documents' figures, the tables and the messages: each a
function from a value to its text. The study computes values; text is made only here."""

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
    """A share as a whole percentage: 4%."""
    return "%.0f%%" % (100 * value)


def bound(count, direction):
    """A positive bound to COUNT significant digits, rounded in its safe direction ("up" for an
    upper bound, "down" for a lower one), in exponent form without padding: 5e-13, 4.6e-6."""
    def form(value):
        if not math.isfinite(value):
            return plain(value)
        if value == 0:
            return "0"
        mantissa, exponent = ("%.*e" % (count - 1, rounding.significant(value, count, direction))).split("e")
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
