"""The modified equation: the equation the scheme solves to one order more than the heat equation,
u_t = a u_xx + (a dx^2 / 12)(1 - 6 r) u_xxxx. Mode 1, sin(k x) with k = pi / len, then decays at
a k^2 - (a dx^2 / 12)(1 - 6 r) k^4, that is lambda_1 (1 - (1 - 6 r)(k dx)^2 / 12): the scheme's
own factor g_1 = 1 - 4 r sin^2(k dx / 2) is exp(-that dt) to O(dx^4) in the rate. Below r = 1/6
the term slows the decay; at r = 1/6 it cancels, and the heat equation's rate is met to O(dx^4)."""

import math

from . import exact, refinement, scheme


def correction(rod):
    """(a dx^2 / 12)(1 - 6 r), the coefficient of u_xxxx."""
    return rod.a * rod.L**2 / 12 * (1 - 6 * rod.mnoj)


def rate(rod):
    """Mode 1's decay rate in the modified equation."""
    return exact.rate(rod, 1) - correction(rod) * (math.pi / rod.length) ** 4


def scheme_ratio(rod, mnoj):
    """The scheme's decay rate of mode 1 at MNOJ, -ln(g_1) / dt, against the heat equation's
    lambda_1; None where g_1 <= 0, where the mode flips sign rather than decays."""
    g1 = scheme.factors(rod, mnoj)[0]
    return -math.log(g1) / (exact.rate(rod, 1) * rod.step_for(mnoj)) if g1 > 0 else None


def figures(rod):
    """Mode 1's factor a step in the modified equation, in the heat equation and in the scheme (g1),
    the rates against the heat equation's, the scheme's at r = 1/6 too, and whether the term slows
    the decay here."""
    g1 = scheme.factors(rod)[0]
    return {
        "modified_factor": math.exp(-rate(rod) * rod.time),
        "modified_ratio": rate(rod) / exact.rate(rod, 1),
        # Where the term vanishes, or is too small for a double to hold beside the rate.
        "modified_same_rate": rate(rod) == exact.rate(rod, 1),
        "scheme_ratio": scheme_ratio(rod, rod.mnoj),
        "first_factor": g1,
        # Where g_1 <= 0 mode 1 does not decay at a rate: it flips its sign, or is gone at once.
        "first_decays": g1 > 0,
        "first_flips": g1 < 0,
        "sixth_scheme_ratio": scheme_ratio(rod, refinement.SIXTH),
        "modified_slower": 6 * rod.mnoj < 1,
        "modified_faster": 6 * rod.mnoj > 1,
    }
