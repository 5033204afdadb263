"""The heat equation's solution on the rod, u_t = a u_xx with the program's ends and start: the
straight line plus the series of decaying sines, or early on the same solution as error-function
images. See docs/analysis.md, "The heat equation and its exact solution"."""

import math

import numpy as np

# A term is left out once its decay factor is below this: it adds nothing a sum of doubles holds.
NEGLIGIBLE = 1e-17


def numerators(rod):
    """b_k times k pi, for odd k and for even k."""
    return 2 * ((rod.Tstart - rod.Tmin) + (rod.Tstart - rod.Tmax)), 2 * (
        (rod.Tstart - rod.Tmin) - (rod.Tstart - rod.Tmax)
    )


def coefficient(rod, k):
    """b_k, the sine coefficients of the start's difference from the straight line."""
    odd, even = numerators(rod)
    return 2 / (k * np.pi) * np.where(np.asarray(k) % 2, odd / 2, even / 2)


def rate(rod, k):
    """Term k decays as exp(-rate t)."""
    return rod.a * (k * np.pi / rod.length) ** 2


def terms_for(rod, t):
    """The terms whose decay factor at time t is still above NEGLIGIBLE."""
    return max(1, math.ceil(rod.length / math.pi * math.sqrt(-math.log(NEGLIGIBLE) / (rod.a * t))))


def series(rod, x, t, terms=None):
    """The series at positions X and times t > 0 (a number, or an array of them, a row each),
    summed over its first TERMS terms, or as many as the earliest time needs."""
    times = np.asarray(t, dtype=float)
    k = np.arange(1, (terms or terms_for(rod, times.min())) + 1, dtype=float)
    x = np.asarray(x, dtype=float)
    decayed = coefficient(rod, k) * np.exp(-rate(rod, k) * times[..., None])
    return rod.steady(x) + decayed @ np.sin(np.outer(k, x) * np.pi / rod.length)


def erf(z):
    """The error function of each of Z: math.erf's, a value at a time, where it is not yet +-1 to
    a double's precision, from |z| = 6 on; early on that leaves all but the ends' layers."""
    z = np.asarray(z, dtype=float)
    values = np.sign(z)
    near = np.abs(z) < 6
    values[near] = [math.erf(v) for v in z[near]]
    return values


def reach(rod, t):
    """The images on each side that count: beyond eight kernel widths from the rod, nothing."""
    return math.ceil((rod.length + 16 * math.sqrt(rod.a * t)) / (2 * rod.length))


def images(rod, x, t):
    """The same solution as images: the start's difference from the line, A + B y on the rod,
    reflected oddly at both ends and repeated every 2 len, each piece spread by the heat kernel
    of width s = 2 sqrt(a t); at times t as series takes them."""
    times = np.asarray(t, dtype=float)
    x, length, s = np.asarray(x, dtype=float), rod.length, 2 * np.sqrt(rod.a * times)[..., None]
    A, B = rod.Tstart - rod.Tmin, -(rod.Tmax - rod.Tmin) / length

    def piece(z):
        """int_0^len G(z - y) (A + B y) dy: the piece on the rod, spread."""
        return (A + B * z) / 2 * (erf((length - z) / s) - erf(-z / s)) + B * s / (
            2 * math.sqrt(math.pi)
        ) * (np.exp(-((z / s) ** 2)) - np.exp(-(((length - z) / s) ** 2)))

    total = rod.steady(x)
    for m in range(-reach(rod, times.max()), reach(rod, times.max()) + 1):
        z = x - 2 * m * length
        # The mirror at x = 0 is the piece at -z, with its sign turned.
        total = total + piece(z) - piece(-z)
    return total


def solution(rod, x, t):
    """u(x, t) for t > 0, as images while they cost less than the series, and the series after;
    at times t as series takes them."""
    times = np.asarray(t, dtype=float)
    if terms_for(rod, times.min()) > 4 * (2 * reach(rod, times.max()) + 1):
        return images(rod, x, t)
    return series(rod, x, t)


def at_nodes(rod, steps):
    """u at the interior nodes after each of STEPS: row k is STEPS[k], the start itself at step 0;
    a few steps at a time, each few as images or as the series, whichever costs less for them."""
    steps = np.asarray(steps, dtype=float)
    found = np.full((len(steps), rod.interior), float(rod.Tstart))
    later = np.flatnonzero(steps)
    size = max(1, min(64, 10**5 // rod.N))
    for k in range(0, len(later), size):
        found[later[k : k + size]] = solution(rod, rod.x, steps[later[k : k + size]] * rod.time)
    return found


def rounding(rod):
    """The size below which a difference between sums of the rod's temperatures is their
    rounding: ten thousand times a double's precision at the largest temperature."""
    return (
        1e4
        * np.finfo(float).eps
        * max(abs(rod.Tmin), abs(rod.Tmax), abs(rod.Tstart), np.finfo(float).tiny)
    )


def figures(rod):
    """The series' coefficients; the terms it needs at the first report line, where it converges
    most slowly; and a bound on what the terms past them add up to there: with c the largest
    |b_k k pi| and B = a (pi / len)^2 t, each is at most c / (k pi) exp(-B k^2), and together
    at most c / (K pi) times the integral of exp(-B x^2) from K on."""
    odd, even = numerators(rod)
    terms = 100 * math.ceil(terms_for(rod, rod.time) / 100)
    spread = rate(rod, 1) * rod.time
    tail = (
        max(abs(odd), abs(even))
        / (terms * math.pi)
        * math.sqrt(math.pi / spread)
        / 2
        * math.erfc(terms * math.sqrt(spread))
    )
    return {
        "odd_numerator": odd,
        "even_numerator": even,
        "odd_vanish": odd == 0,
        "even_vanish": even == 0,
        "terms": terms,
        "tail": tail,
        "tail_below_rounding": tail < rounding(rod),
    }
