"""Every figure the documents state, as they write it, and every claim: a sentence whose truth
follows from the numbers, evaluated for the parameters. The numbers come from the study's
modules; only the text is made here. A claim that fails says why, with the numbers that break it.
"""

import math

import numpy as np

from . import (accuracy, exact, refinement, report, rounding, scheme, settling, sources,
               stability)


def grouped(n):
    """A whole number with its thousands grouped: 45,540."""
    return "{:,}".format(int(n))


def rounded(v):
    return grouped(math.floor(v + 0.5))


def bound(value, digits, direction):
    """A positive bound to DIGITS significant digits, rounded in its safe direction, in exponent
    form without padding: 5e-13, 4.6e-6."""
    if not math.isfinite(value):
        return "%g" % value
    mantissa, exponent = ("%.*e" % (digits - 1, rounding.significant(value, digits, direction))).split("e")
    return "%se%d" % (mantissa, int(exponent))


def listed(items):
    """1, 7, 10 and 90."""
    items = [str(item) for item in items]
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]


class Study:
    """The figures and claims for ROD, the report being its time stepping."""

    def __init__(self, rod):
        self.rod = rod
        self.figures = {}
        self.claims = {}

    def figure(self, name, text):
        self.figures[name] = text

    def claim(self, name, holds, saying, why):
        self.claims[name] = (saying, None if holds else why)

    def compute(self):
        for part in (self.parameters, self.the_report, self.the_series, self.near_the_ends,
                     self.the_turns, self.the_peaks, self.the_limit, self.time_scales,
                     self.the_refinement, self.the_stability_runs, self.the_sources):
            part()
        return self

    def parameters(self):
        r = self.rod
        for name, value in (("nodes", r.N), ("end_node", r.M), ("interior", r.interior),
                            ("intervals_twice", 2 * r.M), ("steps", r.steps)):
            self.figure(name, "%d" % value)
        for name, value in (("cold_end", r.Tmin), ("hot_end", r.Tmax), ("start", r.Tstart),
                            ("cold_jump", r.Tstart - r.Tmin), ("hot_jump", r.Tmax - r.Tstart),
                            ("odd_numerator", 2 * ((r.Tstart - r.Tmin) + (r.Tstart - r.Tmax))),
                            ("even_numerator", 2 * ((r.Tstart - r.Tmin) - (r.Tstart - r.Tmax))),
                            ("spacing", r.L), ("time_step", r.time), ("capacity", r.C),
                            ("conductivity", r.K), ("mnoj", r.mnoj), ("a", r.a),
                            ("rod_length", r.length), ("last_time", r.steps * r.time),
                            ("six_r", 6 * r.mnoj), ("range_low", r.range[0]),
                            ("range_high", r.range[1])):
            self.figure(name, "%g" % value)
        middle = 1 - 2 * r.mnoj
        self.figure("weights", "%g, %g and %g" % (r.mnoj, middle, r.mnoj))
        self.claim("weights", r.averages, "the three weights are non-negative",
                   "the middle one is %g" % middle)
        self.claim("bounded_input", r.averages,
                   "every report lies within the range of the ends and the start",
                   "above mnoj = 1/2 nothing keeps it there, and mnoj is %g" % r.mnoj)
        self.claim("ends_around_start", r.Tmin < r.Tstart < r.Tmax,
                   "the start lies between the cold end and the hot end",
                   "the start is %g, the ends %g and %g" % (r.Tstart, r.Tmin, r.Tmax))
        self.claim("time_part", 6 * r.mnoj < 0.5,
                   "nearly all of the difference comes from the spacing",
                   "the time step's part is %g of the spacing's" % (6 * r.mnoj))
        self.figure("input_limit", grouped(r.input_limit))

    def the_report(self):
        """The report's size and extremes, how far the closed form is from it, and how close a
        printed value comes to a rounding boundary of its six digits."""
        r = self.rod
        self.history = scheme.stepped(r)
        closed = scheme.closed_form(r, np.arange(1, r.steps + 1))
        text = report.format_report(self.history)
        self.figure("report_bytes", grouped(len(text)))
        self.claim("pipe_buffer", len(text) < 65536,
                   "the whole report fits in a Linux pipe's 64 KiB buffer",
                   "it is %s bytes" % grouped(len(text)))
        for name, pick in (("lowest", np.argmin), ("highest", np.argmax)):
            n, i = np.unravel_index(pick(self.history), self.history.shape)
            self.figure(name, "%g" % self.history[n, i])
            self.figure(name + "_node", "%d" % (i + 1))
            self.figure(name + "_step", "%d" % (n + 1))
        apart = float(np.abs(closed - self.history).max())
        self.figure("apart", bound(max(apart, 5e-324), 1, "up"))
        # Six significant digits round at the odd multiples of half the sixth digit's unit.
        size = np.abs(closed)
        unit = 10.0 ** (np.floor(np.log10(np.where(size > 0, size, 1))) - 5)
        edge = np.abs(size / unit - np.floor(size / unit) - 0.5) * unit
        n, i = np.unravel_index(np.argmin(edge), edge.shape)
        nearest = float(edge[n, i])
        self.figure("nearest_value", "%.10g" % closed[n, i])
        self.figure("nearest_node", "%d" % (i + 1))
        self.figure("nearest_step", "%d" % (n + 1))
        self.figure("nearest_printed", "%g" % closed[n, i])
        self.figure("nearest_gap", bound(nearest, 2, "down") if nearest > 0 else "0")
        middle_node = r.M // 2
        middle = self.history[-1, middle_node - 1]
        jump = max(abs(r.Tstart - r.Tmin), abs(r.Tmax - r.Tstart))
        self.claim("middle", abs(middle - r.Tstart) < 0.01 * jump,
                   "after the last step the middle of the rod has hardly moved",
                   "node %d is at %g, the start %g" % (middle_node, middle, r.Tstart))
        low, high = r.range
        self.claim("range", low <= self.history.min() and self.history.max() <= high,
                   "the report stays within the range it starts in",
                   "it reaches %g to %g, outside %g to %g" % (self.history.min(),
                                                             self.history.max(), low, high))
        self.claim("margin", 1000 * apart < nearest,
                   "the closed form and the time stepping differ by far less than the margin "
                   "to a rounding boundary", "they differ by %g, the margin is %g" % (apart, nearest))
        differing = [k for k, (a, b) in enumerate(zip(report.format_report(closed).splitlines(),
                                                      text.splitlines())) if a != b]
        self.claim("same_bytes", not differing,
                   "the closed form prints the same bytes as the program",
                   "line %d differs" % (differing[0] + 1) if differing else "")

    def the_series(self):
        """What the series' cut-off leaves at the first report line, where it converges most
        slowly, and what the rounding of its sum leaves."""
        r = self.rod
        terms = 100 * math.ceil(exact.terms_for(r, r.time) / 100)
        more = 1000 * math.ceil(3 * terms / 1000)
        self.figure("terms", "%d" % terms)
        self.figure("more_terms", "%d" % more)
        # Each coefficient is at most 2 (|Tstart - Tmin| + |Tstart - Tmax|) / (k pi).
        k = np.arange(terms + 1, 20 * terms + 1)
        tail = (2 * (abs(r.Tstart - r.Tmin) + abs(r.Tstart - r.Tmax)) / (k * np.pi) *
                np.exp(-exact.rate(r, k) * r.time)).sum()
        self.figure("tail", bound(max(tail, 5e-324), 1, "up"))
        x = r.x
        moved = np.abs(exact.series(r, x, r.time, more) - exact.series(r, x, r.time, terms)).max()
        self.figure("more_terms_moved", "%g" % moved)
        # At the first step and every tenth after it: a measure of the rounding.
        self.reordered = max(np.abs(exact.series(r, x, n * r.time, backwards=True) -
                                    exact.series(r, x, n * r.time)).max()
                             for n in range(1, r.steps + 1, 10))
        self.figure("reordered", bound(max(self.reordered, 5e-324), 1, "up"))

    def near_the_ends(self):
        """What one step does at the nodes next to the ends, and the width of the layers."""
        r = self.rod
        lost, gained = r.mnoj * (r.Tstart - r.Tmin), r.mnoj * (r.Tmax - r.Tstart)
        self.figure("lost", "%g" % lost)
        self.figure("gained", "%g" % gained)
        first = exact.solution(r, [r.L, r.interior * r.L], r.time)
        moved = float(np.abs(first - r.Tstart).max())
        # A change below the rounding of a double near the start is bounded by that rounding.
        self.figure("exact_moved", bound(max(moved, 2 ** -52 * max(abs(r.Tstart), 1)), 2, "up"))
        self.claim("ahead", abs(lost) > moved and abs(gained) > moved,
                   "after one step the report has moved next to the ends more than the heat "
                   "equation", "the report by %g and %g, the heat equation by %g" % (lost, gained, moved))
        self.claim("layer_thin", math.sqrt(r.a * r.time) < r.L,
                   "the layer one step in is thinner than the spacing",
                   "it is %g wide, the spacing %g" % (math.sqrt(r.a * r.time), r.L))

    def the_turns(self):
        r = self.rod
        self.difference = accuracy.differences(r, self.history)
        self.largest, self.where = accuracy.largest(self.difference)
        turns = accuracy.turns(self.largest)
        for name, n in zip(("first_peak", "dip", "second_peak"), turns):
            self.figure(name, "%.3g" % self.largest[n - 1])
            self.figure(name + "_node", "%d" % self.where[n - 1])
            self.figure(name + "_step", "%d" % n)
        first, dip, second = turns
        self.claim("turns", first < dip < second < r.steps and
                   self.largest[second - 1] < self.largest[first - 1],
                   "the largest difference rises to a peak, falls to a dip and rises to a second, "
                   "lower peak before the last step",
                   "it turns after steps %d, %d and %d of %d, at %.3g, %.3g and %.3g" % (
                       first, dip, second, r.steps, *self.largest[np.array(turns) - 1]))
        peak = accuracy.peak(self.largest)
        shown = accuracy.shown_steps(r, peak)
        self.figure("shown_steps", listed(shown))
        self.figure("largest_step", "%d" % peak)
        self.claim("early_near_end", peak <= r.steps / 3 and self.where[peak - 1] in (1, r.interior),
                   "the difference is largest early, and next to an end",
                   "it is largest after step %d of %d, at node %d" % (peak, r.steps,
                                                                      self.where[peak - 1]))
        self.figure("layer_first", "%.2g" % math.sqrt(r.a * r.time))
        self.figure("layer_peak", "%.2g" % math.sqrt(r.a * peak * r.time))
        self.figure("layer_last", "%.2g" % math.sqrt(r.a * r.steps * r.time))
        self.figure("last", "%.3g" % self.largest[-1])
        self.figure("last_node", "%d" % self.where[-1])
        # Both ends after a step early in the run, the third step shown.
        compared = shown[min(2, len(shown) - 1)]
        hot, cold = self.difference[compared - 1, -1], self.difference[compared - 1, 0]
        self.figure("compared_step", "%d" % compared)
        self.figure("hot_at_compared", "%.3g" % hot)
        self.figure("cold_at_compared", "%.3g" % cold)
        jumps = (r.Tmax - r.Tstart) / (r.Tstart - r.Tmin) if r.Tstart != r.Tmin else math.inf
        ratio = -hot / cold if cold != 0 else math.inf
        self.claim("proportion", math.isfinite(jumps) and abs(ratio - jumps) <= 0.01 * abs(jumps),
                   "the differences next to the two ends are in proportion to their jumps",
                   "they are in the ratio %.3g, the jumps %.3g" % (ratio, jumps))
        self.shown = shown

    def the_peaks(self):
        r = self.rod
        peak_at = accuracy.peaks(self.difference)
        broken = ""
        # Later, or both still growing at the last step.
        for k in range(2, accuracy.ends_followed(r) + 1):
            for i, j in ((k, k - 1), (r.interior - k + 1, r.interior - k + 2)):
                if not (peak_at[i - 1] > peak_at[j - 1] or peak_at[i - 1] == peak_at[j - 1] == r.steps):
                    broken = "node %d peaks after step %d, node %d after step %d" % (
                        i, peak_at[i - 1], j, peak_at[j - 1])
        self.claim("peaks_inward", not broken,
                   "each node near an end peaks later than its neighbour nearer the end, or is "
                   "still growing", broken)
        ends = accuracy.ends_followed(r)
        same = all(peak_at[k - 1] == peak_at[r.interior - k] for k in range(1, ends + 1))
        self.claim("same_steps", same,
                   "the cold end's nodes peak after the same steps as the hot end's",
                   "node 1 peaks after step %d, node %d after step %d" % (
                       peak_at[0], r.interior, peak_at[-1]))
        # The smallest difference the study shows: of the accuracy table's steps and the peaks.
        shown = [self.largest[n - 1] for n in self.shown]
        peaks = [abs(self.difference[peak_at[i - 1] - 1, i - 1]) for i in accuracy.followed(r)]
        smallest = min(shown + peaks)
        self.claim("rounding_below", self.reordered < 1e-6 * smallest,
                   "the rounding of the series is far below every difference shown",
                   "it is %g, the smallest difference shown %g" % (self.reordered, smallest))

    def the_limit(self):
        r = self.rod
        half = r.step_for(0.5)
        self.figure("cos2", "%.6f" % (1 / (2 * r.limit)))
        self.figure("half_step", "%g" % half)
        self.figure("half_ratio", "%g" % (half / r.time))
        self.claim("little_above", r.step_for(r.limit) < 1.1 * half,
                   "this grid's limit lies a little above the time step of mnoj = 1/2",
                   "it is %g, %.3g times %g" % (r.step_for(r.limit), r.limit / 0.5, half))
        self.figure("limit_mnoj", "%g" % stability.shown_limit(r)[0])
        self.figure("limit_step", "%g" % stability.shown_limit(r)[1])
        below, above, _ = stability.tried(r)
        self.figure("below_limit", "%g" % below)
        self.figure("above_limit", "%g" % above)
        self.figure("stability_after", "%d" % stability.AFTER)
        self.figure("runs", "%d" % stability.RUNS)

    def time_scales(self):
        r = self.rod
        tau = settling.time_constant(r)
        self.figure("tau", rounded(tau))
        self.figure("tau_steps", rounded(tau / r.time))
        self.figure("cover", "%.0f%%" % (100 * r.steps * r.time / tau))
        g1 = scheme.factors(r)[0]
        self.figure("g1", "%.6f" % g1)
        settles = settling.settles(r)
        scheme_tau = settling.scheme_time_constant(r) if 0 < g1 < 1 else math.inf
        self.figure("scheme_tau", rounded(scheme_tau) if math.isfinite(scheme_tau) else "infinitely many")
        space, time = settling.spacing_factor(r), settling.time_factor(r) if g1 > 0 else math.inf
        self.figure("space_factor", "%.5f" % space)
        self.figure("time_factor", "%.5f" % time)
        self.claim("slower", scheme_tau > tau / r.time,
                   "the scheme's slowest mode decays more slowly than the heat equation's",
                   "it takes %.6g steps to fall by e, the heat equation %.6g" % (scheme_tau, tau / r.time))
        self.claim("spacing_wins", space * time < 1, "the spacing's part wins",
                   "the two factors are %.5f and %.5f" % (space, time))
        for distance in (10, 1):
            name = "within_%d" % distance
            t = settling.equation_within(r, distance)
            steps = settling.scheme_within(r, distance) if settles else None
            self.figure(name + "_steps", grouped(steps) if settles else "never")
            self.figure(name + "_time", rounded(t))
            self.figure(name + "_equation", rounded(t / r.time))
            self.claim("later_%d" % distance, settles and steps >= t / r.time,
                       "the scheme comes within %d of the straight line later than the heat "
                       "equation" % distance,
                       "the scheme after %s steps, the heat equation after %.6g" % (steps, t / r.time)
                       if settles else "the scheme never settles")

    def the_refinement(self):
        self.sixths = refinement.grids(self.rod, 1 / 6)
        for name, found, expected, saying in (
                ("order_2", refinement.grids(self.rod), 2,
                 "each halving of the spacing divides the difference by about four, order 2"),
                ("order_2_sixth", self.sixths, 2,
                 "with r = 1/6 each halving of the spacing divides the difference by about four"),
                ("order_1_time", refinement.in_time(self.rod), 1,
                 "each halving of the time step alone halves the difference, order 1")):
            orders = refinement.orders(found)
            self.claim(name, all(o is not None and abs(o - expected) <= 0.1 * expected for o in orders),
                       saying, "the observed orders are " + ", ".join(
                           "unstable" if o is None else "%.2f" % o for o in orders))
            self.figure(name.replace("order", "last_order"),
                        "unstable" if orders[-1] is None else "%.2f" % orders[-1])

    def the_sources(self):
        """The difference split into its sources, after the first and the last step, in the
        slowest mode, and with r = 1/6."""
        r = self.rod
        (coefficients, time, spacing, beyond) = sources.split(r, [1, r.steps])
        node = int(np.abs(coefficients[0]).argmax())
        self.figure("first_coefficients", "%.3g" % coefficients[0, node])
        self.figure("first_beyond", "%.3g" % beyond[0, node])
        self.figure("first_node", "%d" % (node + 1))
        self.claim("beyond_cancels_early", abs(coefficients[0, node] + beyond[0, node]) <
                   0.25 * abs(coefficients[0, node]),
                   "after the first step the modes beyond the grid nearly cancel the coefficient part",
                   "at node %d they are %.3g and %.3g" % (node + 1, beyond[0, node], coefficients[0, node]))
        node = int(np.abs(coefficients[1]).argmax())
        rates, whole = time[1, node] + spacing[1, node], self.difference[-1, node]
        self.figure("last_coefficients", "%.3g" % coefficients[1, node])
        self.figure("last_rates", "%.3g" % rates)
        self.figure("last_whole", "%.3g" % whole)
        self.figure("last_split_node", "%d" % (node + 1))
        self.claim("cancel_last", min(abs(coefficients[1, node]), abs(rates)) > abs(whole) and
                   abs(coefficients[1, node] + rates) < 0.5 * min(abs(coefficients[1, node]), abs(rates)),
                   "after the last step the coefficient part and the rate part are each larger than "
                   "the difference, and largely cancel",
                   "at node %d they are %.3g and %.3g, the difference %.3g" % (
                       node + 1, coefficients[1, node], rates, whole))
        self.claim("time_smallest", np.abs(time[1]).max() < np.abs(spacing[1]).max(),
                   "after the last step the time stepping's part is smaller than the spacing's",
                   "they reach %.3g and %.3g" % (np.abs(time[1]).max(), np.abs(spacing[1]).max()))
        # The slowest mode that the start holds: its coefficient part against its rate part,
        # which grows with the steps relative to the mode, until both are below a double's range.
        j = np.arange(1, r.M)
        held = np.abs(exact.coefficient(r, j)) > 1e-9 * (abs(r.Tstart - r.Tmin) + abs(r.Tmax - r.Tstart))
        m = int(j[held][0]) if held.any() else 1
        beta, b, g = scheme.coefficients(r)[m - 1], exact.coefficient(r, m), scheme.factors(r)[m - 1]

        def parts(n):
            return (beta - b) * g ** n, b * (g ** n - math.exp(-exact.rate(r, m) * n * r.time))
        own, rate = parts(r.steps)
        self.figure("slow_mode", "%d" % m)
        self.figure("slow_coefficients", "%.3g" % own)
        self.figure("slow_rates", "%.2g" % rate)
        self.claim("slowest_coefficients", abs(own) > 10 * abs(rate),
                   "in the slowest mode the coefficient part leads after the last step",
                   "in mode %d they are %.3g and %.3g" % (m, own, rate))
        same, last = None, math.floor(math.log(1e-300) / math.log(abs(g))) if 0 < abs(g) < 1 else 0
        if last > r.steps and abs(parts(last)[0]) < abs(parts(last)[1]):
            same = settling.first_within(lambda n: abs(parts(n)[0]) - abs(parts(n)[1]), r.steps, 1)
        self.figure("catch_up_step", grouped(same) if same is not None else "never")
        self.claim("catches_up", same is not None and same > r.steps,
                   "the slowest mode's rate part catches up with its coefficient part after the "
                   "last step", "it catches up after step %s" % same if same is not None else "it never does")
        # With r = 1/6 the rates' leading truncation terms cancel, on the grid's own time steps.
        sixth, count, _ = self.sixths[0]
        (c6, t6, s6, b6) = sources.split(sixth, [count])[:, 0]
        whole6 = c6 + t6 + s6 + b6
        self.figure("sixth_time_step", "%g" % sixth.time)
        self.figure("sixth_moment", "%g" % refinement.moment(self.sixths))
        self.figure("sixth_rates", "%.2g" % np.abs(t6 + s6).max())
        self.figure("sixth_whole", "%.3g" % np.abs(whole6).max())
        # Nearly all: the rates' sum below a fifth of the difference.
        self.claim("sixth_cancels", np.abs(t6 + s6).max() < 0.2 * np.abs(whole6).max(),
                   "with r = 1/6 the time stepping and the spacing cancel, and the coefficient part "
                   "is nearly all of the difference",
                   "their sum reaches %.3g, the difference %.3g" % (np.abs(t6 + s6).max(),
                                                                  np.abs(whole6).max()))

    def the_stability_runs(self):
        r = self.rod
        (_, below, _, below_far), (above_step, above, _, above_far), (_, limit, _, limit_far) = \
            stability.runs(r)
        apart = float(np.abs(below - limit).max())
        self.claim("runs_together", apart < abs(r.Tmax - r.Tmin) / 50,
                   "the runs below and at the limit lie almost on each other",
                   "after %d steps they are up to %g apart" % (stability.AFTER, apart))
        # As the picture shows them, against the ends' difference that its axis spans: smooth
        # where no second difference reaches a twentieth of it, near where within a fifth.
        jump = abs(r.Tmax - r.Tmin)
        wiggle = max(float(np.abs(np.diff(run, 2)).max()) for run in (below, limit))
        near = max(float(np.abs(run - r.line).max()) for run in (below, limit))
        self.claim("smooth_near_line", wiggle <= jump / 20 and near <= jump / 5,
                   "below and at the limit the rod is smooth and near the straight line",
                   "after %d steps its second differences reach %g and it is %g from the line" % (
                       stability.AFTER, wiggle, near))
        count = stability.outside(r, above)
        self.figure("outside", "%d" % count)
        self.claim("sawtooth", count > 0, "above the limit the rod has left the range of the ends",
                   "after %d steps of time step %g it is within %g to %g" % (
                       stability.AFTER, above_step, r.Tmin, r.Tmax))
        # At the limit the shortest mode keeps its size, so the distance settles at it.
        size = abs(scheme.coefficients(r)[-1]) * np.abs(scheme.modes(r)[-1]).max()
        self.claim("settles_at_mode", abs(limit_far[-1] - size) <= 0.05 * size and
                   below_far[-1] < below_far[0] and above_far[-1] > above_far[0],
                   "the distance falls below the limit, settles at the size of the shortest mode "
                   "at it, and grows above it",
                   "at the limit it ends at %g where the shortest mode is %g; below it ends at %g, "
                   "above at %g" % (limit_far[-1], size, below_far[-1], above_far[-1]))


def study(rod):
    return Study(rod).compute()


def lines(found):
    """The `name value` lines that `study figures` prints."""
    out = ["%s %s" % item for item in found.figures.items()]
    for name, (saying, why) in found.claims.items():
        out.append("claim:%s %s" % (name, "holds: " + saying if why is None else
                                    "fails: %s: %s" % (saying, why)))
    return out
