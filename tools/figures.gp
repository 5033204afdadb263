# Prints every figure that README.md and docs/*.md state, one a line as its name and its
# value, the value written as the documents write it:
#     gnuplot tools/figures.gp
# The documents mark each place a figure stands with its name; tools/refresh.sh brings each up to
# date, and a test checks every place.
# The scheme's values come from its closed form, the heat equation's from its series; all are
# computed here from the built-in parameters, and no report is read. Bounds are rounded outwards:
# an upper bound up, a lower bound down.

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "exact.gp"
load here . "scheme.gp"
load here . "difference.gp"

# Whole numbers with a comma between each group of three digits.
grouped(n) = n < 1000 ? sprintf("%d", n) : grouped(int(n / 1000)) . sprintf(",%03d", int(n) % 1000)
rounded(v) = grouped(int(v + 0.5))
# Exponents without their sign's plus or their leading zero: 5.7e-7, not 5.7e-07, and 1.6e1, not
# 1.6e+01.
unpadded(s) = strstrt(s, "e-0") ? s[:strstrt(s, "e-0") + 1] . s[strstrt(s, "e-0") + 3:] : \
    strstrt(s, "e+0") ? s[:strstrt(s, "e+0")] . s[strstrt(s, "e+0") + 3:] : \
    strstrt(s, "e+") ? s[:strstrt(s, "e+")] . s[strstrt(s, "e+") + 2:] : s
# A positive value to d significant digits, rounded up or down (rod.gp), in exponent form.
up(v, d) = unpadded(sprintf(sprintf("%%.%de", d - 1), up_to(v, d)))
down(v, d) = unpadded(sprintf(sprintf("%%.%de", d - 1), down_to(v, d)))
set print $out
figure(name, value) = sprintf("%s %s", name, value)
# A sentence of the documents whose truth follows from the numbers: what it says, whether it holds
# for the parameters, and the numbers that break it where it does not (marks.awk).
claim(name, holds, saying, why) = sprintf("claim:%s %s: %s", name, holds ? "holds" : "fails", \
    holds ? saying : saying . ": " . why)

# The parameters, and what follows from them at once.
print figure("nodes", sprintf("%d", nodes))
print figure("end_node", sprintf("%d", nodes - 1))
print figure("interior", sprintf("%d", nodes - 2))
print figure("intervals_twice", sprintf("%d", 2 * (nodes - 1)))
print figure("steps", sprintf("%d", steps))
print figure("cold_end", sprintf("%g", Tmin))
print figure("hot_end", sprintf("%g", Tmax))
print figure("start", sprintf("%g", Tstart))
print figure("cold_jump", sprintf("%g", Tstart - Tmin))
print figure("hot_jump", sprintf("%g", Tmax - Tstart))
print figure("odd_numerator", sprintf("%g", 2 * ((Tstart - Tmin) + (Tstart - Tmax))))
print figure("even_numerator", sprintf("%g", 2 * ((Tstart - Tmin) - (Tstart - Tmax))))
print figure("spacing", sprintf("%g", L))
print figure("time_step", sprintf("%g", time_step))
print figure("capacity", sprintf("%g", C))
print figure("conductivity", sprintf("%g", K))
print figure("mnoj", sprintf("%g", mnoj))
print figure("a", sprintf("%g", a))
print figure("rod_length", sprintf("%g", len))
print figure("last_time", sprintf("%g", steps * time_step))
print figure("weights", sprintf("%g, %g and %g", mnoj, 1 - 2 * mnoj, mnoj))
print figure("six_r", sprintf("%g", 6 * mnoj))
print claim("weights", 1 - 2 * mnoj >= 0, "the three weights are non-negative", \
    sprintf("the middle one is %g", 1 - 2 * mnoj))
print claim("ends_around_start", Tmin < Tstart && Tstart < Tmax, \
    "the start lies between the cold end and the hot end", \
    sprintf("the start is %g, the ends %g and %g", Tstart, Tmin, Tmax))
print claim("time_part", 6 * mnoj < 0.5, "nearly all of the difference comes from the spacing", \
    sprintf("the time step's part is %g of the spacing's", 6 * mnoj))
print figure("input_limit", grouped(input_limit))
print figure("range_low", sprintf("%g", range_low))
print figure("range_high", sprintf("%g", range_high))

# The report, from the scheme's closed form: its size, its extremes, how far it is from the scheme
# time-stepped as the program does it (stepped.gp, loaded with difference.gp), and how close a
# printed value comes to a rounding boundary of its six digits.
bytes = 0
apart = 0
nearest = 1
lowest = 1e308
highest = -1e308
set print $history
do for [n = 1:steps] {
    line = ""
    do for [i = 1:interior] {
        stepped_value = stepped[at(n, i)]
        v = scheme(i, n)
        line = line . sprintf("%g ", v)
        apart = larger(apart, abs(v - stepped_value))
        # The extremes as the program computes them, in its own arithmetic.
        if (stepped_value < lowest) {
            lowest = stepped_value
            lowest_at = sprintf("%d %d", i, n)
        }
        if (stepped_value > highest) {
            highest = stepped_value
            highest_at = sprintf("%d %d", i, n)
        }
        # Six significant digits round at the odd multiples of half the sixth digit's unit.
        unit = v == 0 ? 1 : 10**(floor(log10(abs(v))) - 5)
        edge = abs(abs(v) / unit - floor(abs(v) / unit) - 0.5) * unit
        if (edge < nearest) {
            nearest = edge
            nearest_value = v
            nearest_at = sprintf("%d %d", i, n)
        }
    }
    bytes = bytes + strlen(line) + 1
    # The report's line, between the fixed ends, as report.gp hands a report on.
    print sprintf("%g %s%g", Tmin, line, Tmax)
}
set print $out append
print figure("report_bytes", grouped(bytes))
print claim("pipe_buffer", bytes < 65536, "the whole report fits in a Linux pipe's 64 KiB buffer", \
    sprintf("it is %d bytes", bytes))
print figure("lowest", sprintf("%g", lowest))
print figure("lowest_node", word(lowest_at, 1))
print figure("highest", sprintf("%g", highest))
print figure("highest_node", word(highest_at, 1))
print figure("lowest_step", word(lowest_at, 2))
print figure("highest_step", word(highest_at, 2))
print figure("apart", up(apart, 1))
print figure("nearest_value", sprintf("%.10g", nearest_value))
print figure("nearest_node", word(nearest_at, 1))
print figure("nearest_step", word(nearest_at, 2))
print figure("nearest_printed", sprintf("%g", nearest_value))
print figure("nearest_gap", down(nearest, 2))
# The middle of the rod after the last step, against the start, within a percent of the larger jump.
middle = real(word($history[steps], int((nodes - 1) / 2) + 1))
jump = larger(abs(Tstart - Tmin), abs(Tmax - Tstart))
print claim("middle", abs(middle - Tstart) < 0.01 * jump, \
    "after the last step the middle of the rod has hardly moved", \
    sprintf("node %d is at %g, the start %g", int((nodes - 1) / 2), middle, Tstart))
print claim("range", lowest >= range_low && highest <= range_high, \
    "the report stays within the range it starts in", \
    sprintf("it reaches %g to %g, outside %g to %g", lowest, highest, range_low, range_high))
print claim("margin", 1000 * apart < nearest, \
    "the closed form and the time stepping differ by far less than the margin to a rounding boundary", \
    sprintf("they differ by %g, the margin is %g", apart, nearest))

# The series: what its cut-off leaves at the first report line, where it converges most slowly,
# and what the rounding of its sum leaves.
print figure("terms", sprintf("%d", terms))
# Each coefficient is at most 2 (|Tstart - Tmin| + |Tstart - Tmax|) / (k pi).
tail = sum [n = terms + 1:20 * terms] 2 * (abs(Tstart - Tmin) + abs(Tstart - Tmax)) / (n * pi) * \
    exp(-a * (n * pi / len)**2 * time_step)
print figure("tail", up(tail, 1))
longer = 0
do for [i = 1:interior] {
    longer = larger(longer, abs(series(i * L, time_step, more_terms) - series(i * L, time_step, terms)))
}
print figure("more_terms", sprintf("%d", more_terms))
print figure("more_terms_moved", sprintf("%g", longer))
# The same c terms as exact(x, t) sums, from the last to the first.
backwards(x, t, c) = steady(x) + sum [m = 0:c - 1] coefficient[c - m] * \
    sin((c - m) * pi * x / len) * exp(rate[c - m] * t)
# At the first step and every tenth after it: a measure of the rounding, and a tenth of the work.
reordered = 0
do for [n = 1:steps:10] {
    count = count_for(n * time_step)
    do for [i = 1:interior] {
        reordered = larger(reordered, \
            abs(backwards(i * L, n * time_step, count) - series(i * L, n * time_step, count)))
    }
}
print figure("reordered", up(reordered, 1))

# Why the difference is largest early: the width sqrt(a t) of the layers at the ends, against the
# spacing, and what one step does at the nodes next to the ends.
print figure("lost", sprintf("%g", mnoj * (Tstart - Tmin)))
print figure("gained", sprintf("%g", mnoj * (Tmax - Tstart)))
moved = larger(abs(exact(L, time_step) - Tstart), abs(exact(interior * L, time_step) - Tstart))
# A change below the rounding of a double near the start is bounded by that rounding.
print figure("exact_moved", up(larger(moved, 2**-52 * larger(abs(Tstart), 1)), 2))
print claim("ahead", abs(mnoj * (Tstart - Tmin)) > moved && abs(mnoj * (Tmax - Tstart)) > moved, \
    "after one step the report has moved next to the ends more than the heat equation", \
    sprintf("the report by %g and %g, the heat equation by %g", mnoj * (Tstart - Tmin), \
    mnoj * (Tmax - Tstart), moved))
print claim("layer_thin", sqrt(a * time_step) < L, \
    "the layer one step in is thinner than the spacing", \
    sprintf("it is %g wide, the spacing %g", sqrt(a * time_step), L))

# The turns of the largest difference over the nodes: its peaks and the dips between them, from
# the report printed above, as the report's picture and the accuracy table find them.
load here . "furthest.gp"
# From the first step: up to the first peak, down to the dip after it, and up to the second
# peak, each turn where the largest difference stops rising or falling, the last step at the
# latest, so that every turn is there for any parameters.
turned(n, rising) = n < steps && \
    (rising ? largest[n + 1] > largest[n] : largest[n + 1] < largest[n])
n = 1
turns = ""
do for [turn in "first_peak dip second_peak"] {
    rising = turn ne "dip"
    while (turned(n, rising)) {
        n = n + 1
    }
    turns = turns . sprintf(" %d", n)
    print figure(turn, sprintf("%.3g", largest[n]))
    print figure(turn . "_node", sprintf("%d", where[n]))
    print figure(turn . "_step", sprintf("%d", n))
}
turn_step(k) = int(word(turns, k))
print claim("turns", turn_step(1) < turn_step(2) && turn_step(2) < turn_step(3) && \
    turn_step(3) < steps && largest[turn_step(3)] < largest[turn_step(1)], \
    "the largest difference rises to a peak, falls to a dip and rises to a second, lower peak " . \
    "before the last step", sprintf("it turns after steps %d, %d and %d of %d, at %.3g, %.3g " . \
    "and %.3g", turn_step(1), turn_step(2), turn_step(3), steps, largest[turn_step(1)], \
    largest[turn_step(2)], largest[turn_step(3)]))
# Each node's own peak (difference.gp), at the nodes of the peaks table.
inward = 1
same = 1
broken = ""
# Later, or both still growing at the last step.
later(i, j) = peak_at[i] > peak_at[j] || peak_at[i] == steps && peak_at[j] == steps
do for [k = 2:ends] {
    do for [pair in sprintf("%d,%d %d,%d", k, k - 1, interior - k + 1, interior - k + 2)] {
        i = int(pair[:strstrt(pair, ",") - 1])
        j = int(pair[strstrt(pair, ",") + 1:])
        if (!later(i, j)) {
            inward = 0
            broken = sprintf("node %d peaks after step %d, node %d after step %d", i, peak_at[i], \
                j, peak_at[j])
        }
    }
}
do for [k = 1:ends] {
    same = same && peak_at[k] == peak_at[interior - k + 1]
}
print claim("peaks_inward", inward, \
    "each node near an end peaks later than its neighbour nearer the end, or is still growing", broken)
print claim("same_steps", same, "the cold end's nodes peak after the same steps as the hot end's", \
    sprintf("node 1 peaks after step %d, node %d after step %d", peak_at[1], interior, \
    peak_at[interior]))
# The steps that the report's picture shows, with the one where the difference is largest, and
# the width of the layers then.
load here . "shown.gp"
listed = word(shown, 1)
do for [k = 2:words(shown) - 1] {
    listed = listed . ", " . word(shown, k)
}
print figure("shown_steps", listed . " and " . word(shown, words(shown)))
print figure("largest_step", sprintf("%d", peak))
print claim("early_near_end", peak <= steps / 3 && (where[peak] == 1 || where[peak] == interior), \
    "the difference is largest early, and next to an end", \
    sprintf("it is largest after step %d of %d, at node %d", peak, steps, where[peak]))
# The smallest difference that the study shows: of the accuracy table's steps and of the peaks.
smallest = 1e308
do for [k = 1:words(shown)] {
    smallest = largest[int(word(shown, k))] < smallest ? largest[int(word(shown, k))] : smallest
}
do for [k = 1:ends] {
    do for [i in sprintf("%d %d", k, interior - k + 1)] {
        d = abs(difference[at(peak_at[int(i)], int(i))])
        smallest = d < smallest ? d : smallest
    }
}
print claim("rounding_below", reordered < 1e-6 * smallest, \
    "the rounding of the series is far below every difference shown", \
    sprintf("it is %g, the smallest difference shown %g", reordered, smallest))
print figure("layer_first", sprintf("%.2g", sqrt(a * time_step)))
print figure("layer_peak", sprintf("%.2g", sqrt(a * peak * time_step)))
print figure("layer_last", sprintf("%.2g", sqrt(a * steps * time_step)))
print figure("last", sprintf("%.3g", largest[steps]))
print figure("last_node", sprintf("%d", where[steps]))
# Both ends after a step early in the run, the third step shown.
compared = int(word(shown, 3))
print figure("compared_step", sprintf("%d", compared))
print figure("hot_at_compared", sprintf("%.3g", difference[at(compared, interior)]))
print figure("cold_at_compared", sprintf("%.3g", difference[at(compared, 1)]))
# In proportion to the jumps, one against the other, to within a percent.
ratio = -difference[at(compared, interior)] / difference[at(compared, 1)]
jumps = (Tmax - Tstart) / (Tstart - Tmin)
print claim("proportion", abs(ratio - jumps) <= 0.01 * abs(jumps), \
    "the differences next to the two ends are in proportion to their jumps", \
    sprintf("they are in the ratio %.3g, the jumps %.3g", ratio, jumps))

# Stability on this grid: its shortest mode, and the limit that follows from it.
print figure("cos2", sprintf("%.6f", 1 / (2 * limit_mnoj)))
print figure("half_step", sprintf("%g", step_for(0.5)))
print figure("half_ratio", sprintf("%g", step_for(0.5) / time_step))
print claim("little_above", step_for(limit_mnoj) < 1.1 * step_for(0.5), \
    "this grid's limit lies a little above the time step of mnoj = 1/2", \
    sprintf("it is %g, %.3g times %g", step_for(limit_mnoj), limit_mnoj / 0.5, step_for(0.5)))
print figure("limit_mnoj", sprintf("%g", down_to(limit_mnoj, 6)))
print figure("limit_step", sprintf("%g", down_to(step_for(limit_mnoj), 6)))
print figure("below_limit", sprintf("%g", below_limit))
print figure("above_limit", sprintf("%g", above_limit))
print figure("stability_after", sprintf("%d", stability_after))
print figure("runs", sprintf("%d", runs))

# The slowest mode: its time constant in the heat equation, and in the scheme.
tau = len**2 / (a * pi**2)
print figure("tau", rounded(tau))
print figure("tau_steps", rounded(tau / time_step))
print figure("cover", sprintf("%.0f%%", 100 * steps * time_step / tau))
print figure("g1", sprintf("%.6f", g[1]))
print figure("scheme_tau", rounded(-1 / log(g[1])))
theta = pi / (2 * (nodes - 1))
print figure("space_factor", sprintf("%.5f", (sin(theta) / theta)**2))
y = 1 - g[1]
print figure("time_factor", sprintf("%.5f", -log(1 - y) / y))
print claim("slower", -1 / log(g[1]) > tau / time_step, \
    "the scheme's slowest mode decays more slowly than the heat equation's", \
    sprintf("it takes %.6g steps to fall by e, the heat equation %.6g", -1 / log(g[1]), tau / time_step))
print claim("spacing_wins", (sin(theta) / theta)**2 * (-log(1 - y) / y) < 1, \
    "the spacing's part wins", sprintf("the two factors are %.5f and %.5f", (sin(theta) / theta)**2, \
    -log(1 - y) / y))

# How long each takes to come within 10 and within 1 of the straight line at every node. Each
# distance falls for good once it has started to, so the first step or time within it is found by
# doubling until one is within it and then halving, whatever its size. The scheme's distance falls
# only while every mode decays, and otherwise the rod never settles and no figure is printed.
settles = 1
do for [j = 1:nodes - 2] {
    settles = settles && abs(g[j]) < 1
}
do for [tolerance in "10 1"] {
    within = real(tolerance)
    if (settles) {
        low = 0
        high = 1
        while (1) {
            far = 0
            do for [i = 1:interior] {
                far = larger(far, abs(scheme(i, high) - grid_line(i)))
            }
            if (far < within) {
                break
            }
            low = high
            high = 2 * high
        }
        while (high - low > 1) {
            middle = int((low + high) / 2)
            far = 0
            do for [i = 1:interior] {
                far = larger(far, abs(scheme(i, middle) - grid_line(i)))
            }
            if (far < within) {
                high = middle
            } else {
                low = middle
            }
        }
        print figure("within_" . tolerance . "_steps", grouped(high))
        scheme_within = high
    }
    # So does the heat equation's, in time; halving to well below one time unit.
    low = 0.0
    high = time_step
    while (1) {
        far = 0
        do for [i = 1:interior] {
            far = larger(far, abs(exact(i * L, high) - steady(i * L)))
        }
        if (far < within) {
            break
        }
        low = high
        high = 2 * high
    }
    while (high - low > 0.01) {
        middle = (low + high) / 2
        far = 0
        do for [i = 1:interior] {
            far = larger(far, abs(exact(i * L, middle) - steady(i * L)))
        }
        if (far < within) {
            high = middle
        } else {
            low = middle
        }
    }
    print figure("within_" . tolerance . "_time", rounded(high))
    print figure("within_" . tolerance . "_equation", rounded(high / time_step))
    print claim("later_" . tolerance, settles && scheme_within >= high / time_step, \
        "the scheme comes within " . tolerance . " of the straight line later than the heat equation", \
        settles ? sprintf("the scheme after %d steps, the heat equation after %.6g", scheme_within, \
        high / time_step) : "the scheme never settles")
}

# The refinement table's grids: the order observed from each to the next, about 2 throughout.
load here . "refinement.gp"
second_order = 1
orders = ""
do for [k = 2:grids] {
    if (refined_stable(k - 1) && refined_stable(k)) {
        orders = orders . sprintf(" %.2f", refined_order(k))
        second_order = second_order && abs(refined_order(k) - 2) <= 0.2
    } else {
        orders = orders . " unstable"
        second_order = 0
    }
}
print claim("order_2", second_order, \
    "each halving of the spacing divides the difference by about four, order 2", \
    "the observed orders are" . orders)

# The stability picture's runs below and at the limit: after the steps it shows, within a fiftieth
# of the ends' difference of each other at every node.
array below_run[interior]
grid_mnoj = factor_for(below_limit)
load here . "scheme.gp"
do for [i = 1:interior] {
    below_run[i] = scheme(i, stability_after)
}
grid_mnoj = limit_mnoj
load here . "scheme.gp"
apart_runs = 0
do for [i = 1:interior] {
    at_limit = scheme(i, stability_after)
    apart_runs = larger(apart_runs, abs(at_limit - below_run[i]))
}
print claim("runs_together", apart_runs < abs(Tmax - Tmin) / 50, \
    "the runs below and at the limit lie almost on each other", \
    sprintf("after %d steps they are up to %g apart", stability_after, apart_runs))

# The stability picture's run above the limit: at how many interior nodes the rod has left the
# range of its ends after the steps it shows. This sets the scheme up for that run.
grid_mnoj = factor_for(above_limit)
load here . "scheme.gp"
outside = 0
do for [i = 1:interior] {
    outside = outside + (scheme(i, stability_after) < Tmin || scheme(i, stability_after) > Tmax)
}
print figure("outside", sprintf("%d", outside))
print claim("sawtooth", outside > 0, "above the limit the rod has left the range of the ends", \
    sprintf("after %d steps of time step %g it is within %g to %g", stability_after, above_limit, \
    Tmin, Tmax))
load here . "emit.gp"
