"""Rounding to significant digits in a chosen direction, for bounds that must hold once rounded:
an upper bound up, a lower bound down, and the limit down so that every time step it gives is
stable. Exact, through the decimal value of the double itself."""

import decimal


def significant(value, digits, direction):
    """VALUE (positive) to DIGITS significant digits, rounded "up" or "down", as a Decimal."""
    exact = decimal.Decimal(value)
    unit = decimal.Decimal(1).scaleb(exact.adjusted() - digits + 1)
    mode = decimal.ROUND_CEILING if direction == "up" else decimal.ROUND_FLOOR
    return exact.quantize(unit, rounding=mode)
