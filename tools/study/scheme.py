"""The program's scheme: its time stepping, grouped and rounded as main.cpp does it, and its closed
form, the grid's sine modes beta_j sin(j pi i / M) each multiplied by g_j every step. See
docs/analysis.md, "The scheme" and "The scheme's closed form"."""

import functools

import numpy as np

# An unstable run overflows, as the program's own does, to inf and nan: an outcome to show, not
# a fault to warn of.
np.seterr(over="ignore", invalid="ignore")


def stepped(rod, steps=None, mnoj=None, start=None):
    """The interior after every step as the program computes it: row n - 1 is step n. The start
    is the program's, Tstart inside, unless the interior's values START are given."""
    steps = rod.steps if steps is None else steps
    mnoj = rod.mnoj if mnoj is None else mnoj
    T = np.full(rod.N, float(rod.Tstart))
    T[0], T[-1] = rod.Tmin, rod.Tmax
    if start is not None:
        T[1:-1] = start
    history = np.empty((steps, rod.interior))
    # numpy rounds each operation to double as written, the program's own arithmetic.
    for n in range(steps):
        T[1:-1] = ((T[:-2] - 2 * T[1:-1]) + T[2:]) * mnoj + T[1:-1]
        history[n] = T[1:-1]
    return history


@functools.cache
def report(rod):
    """The program's report for ROD, time-stepped once for every subject that needs it; not to
    be changed."""
    return stepped(rod)


def sine(amplitudes):
    """The sum over j = 1 .. M - 1 of AMPLITUDES[..., j - 1] sin(j pi i / M) at the interior nodes
    i = 1 .. M - 1, along the last axis: the discrete sine transform, through the fast Fourier
    transform of the amplitudes' odd extension, so that no matrix of the modes is ever held."""
    zeros = np.zeros(amplitudes.shape[:-1] + (1,))
    odd = np.concatenate((zeros, amplitudes, zeros, -amplitudes[..., ::-1]), axis=-1)
    return -np.fft.rfft(odd, axis=-1).imag[..., 1 : amplitudes.shape[-1] + 1] / 2


def factors(rod, mnoj=None):
    """g_j = 1 - 4 mnoj sin^2(j pi / (2 M)), each mode's factor per step."""
    mnoj = rod.mnoj if mnoj is None else mnoj
    return 1 - 4 * mnoj * rod.waves


def grid_rates(rod):
    """mu_j: each grid mode's decay rate, the scheme's second difference continuous in time."""
    return 4 * rod.a * rod.waves / rod.L**2


def coefficients(rod, start=None):
    """beta_j, the discrete sine coefficients of the start's difference from the straight line;
    the start is the program's, Tstart inside, unless the interior's values are given."""
    start = np.full(rod.interior, float(rod.Tstart)) if start is None else np.asarray(start)
    return 2 / rod.M * sine(start - rod.line[1:-1])


def closed_form(rod, steps, mnoj=None, start=None):
    """The interior after each of STEPS (an array of step numbers), without time stepping."""
    decayed = (
        coefficients(rod, start) * factors(rod, mnoj) ** np.asarray(steps, dtype=float)[:, None]
    )
    return rod.line[1:-1] + sine(decayed)
