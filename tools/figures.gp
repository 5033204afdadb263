# Prints the figures the README gives about the report's accuracy, the grid's refinement and the
# scheme's stability, one a line, each in the words the README puts it in:
#     gnuplot tools/figures.gp
# A test checks that every line appears in the README. The scheme's values come from its closed
# form, the heat equation's from its series; both are computed here, from the built-in
# parameters, and read no report.

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : ""
caller = ARG0
load dir(ARG0) . "rod.gp"
load here . "exact.gp"
load here . "scheme.gp"

# Whole numbers with a comma between each group of three digits.
grouped(n) = n < 1000 ? sprintf("%d", n) : grouped(int(n / 1000)) . sprintf(",%03d", int(n) % 1000)
# Exponents without their leading zero: 5.7e-7, not 5.7e-07.
unpadded(s) = strstrt(s, "e-0") == 0 ? s : s[:strstrt(s, "e-0") + 1] . s[strstrt(s, "e-0") + 3:]
sci(format, v) = unpadded(sprintf(format, v))
interior = nodes - 2
set print $out

# The parameters.
print sprintf("mnoj = time * K / (C * L * L) = %g * %g / (%g * %g * %g) = %g", \
    time_step, K, C, L, L, mnoj)
print sprintf("a = K / C = %g / %g = %g", K, C, a)
print sprintf("a rod of length %d * L = %g", nodes - 1, len)
print sprintf("the %d steps cover the times up to t = %g", steps, steps * time_step)

# The report, from the scheme's closed form, and the time stepping done here as the program does
# it, for how far apart the two are. gnuplot counts array elements from 1, so node i is T[i + 1].
array T[nodes]
array NewT[nodes]
do for [i = 2:nodes - 1] {
    T[i] = Tstart
}
apart = 0
nearest = 1
do for [n = 1:steps] {
    T[1] = Tmin
    T[nodes] = Tmax
    do for [i = 2:nodes - 1] {
        NewT[i] = ((T[i - 1] - 2 * T[i]) + T[i + 1]) * mnoj + T[i]
    }
    do for [i = 2:nodes - 1] {
        T[i] = NewT[i]
        v = scheme(i - 1, n)
        apart = larger(apart, abs(v - T[i]))
        # Six significant digits of a value between 100 and 1000 round at the odd multiples of
        # 0.0005; how close each value comes to one of them.
        edge = abs(v * 1000 - floor(v * 1000) - 0.5) / 1000
        if (edge < nearest) {
            nearest = edge
            nearest_value = v
            nearest_node = i - 1
            nearest_step = n
        }
    }
}
print "the closed form and the time stepping differ by at most " . sci("%.0e", apart)
print sprintf("%.10g at node %d after step %d (printed %g), lies %s from it", nearest_value, \
    nearest_node, nearest_step, nearest_value, sci("%.1e", nearest))

# The series: what its cut-off leaves, and what the rounding of its sum leaves.
tail = sum [n = terms + 1:20 * terms] 600 / (n * pi) * exp(-a * (n * pi / len)**2 * time_step)
print sprintf("the terms past %d add up to less than %s", terms, \
    sci("%.0e", 10**ceil(log10(tail / 2)) * 2))
more_terms = 1000
exact_long(x, t) = steady(x) + sum [n = 1:more_terms] \
    b(n) * sin(n * pi * x / len) * exp(-a * (n * pi / len)**2 * t)
backwards(x, t) = steady(x) + sum [m = 0:terms - 1] \
    b(terms - m) * sin((terms - m) * pi * x / len) * exp(-a * ((terms - m) * pi / len)**2 * t)
longer = 0
reordered = 0
do for [n = 1:steps] {
    do for [i = 1:interior] {
        u = exact(i * L, n * time_step)
        longer = larger(longer, abs(exact_long(i * L, n * time_step) - u))
        reordered = larger(reordered, abs(backwards(i * L, n * time_step) - u))
    }
}
print sprintf("%d terms give %s", more_terms, longer == 0 ? "the same doubles" : "other doubles")
print "adding the same terms in the opposite order moves the sum by up to " . sci("%.0e", reordered)

# Why the difference is largest early: the width sqrt(a t) of the layers at the ends, against
# the spacing, and what one step does at the nodes next to the ends.
print sprintf("each jump spreads over a layer about sqrt(a t) wide: %.2g after one step, " . \
    "%.2g after seven, %.2g after ninety", sqrt(a * time_step), sqrt(a * 7 * time_step), \
    sqrt(a * steps * time_step))
print sprintf("after step 1 node 1 has lost mnoj * %g = %g and node %d has gained mnoj * %g = %g", \
    Tstart - Tmin, mnoj * (Tstart - Tmin), interior, Tmax - Tstart, mnoj * (Tmax - Tstart))
moved = larger(abs(exact(L, time_step) - Tstart), abs(exact(interior * L, time_step) - Tstart))
print sprintf("while the exact solution has changed there by at most %.7f", moved)

# The difference between the scheme and the heat equation at every node after every step.
array difference[steps * interior]
at(n, i) = (n - 1) * interior + i
do for [n = 1:steps] {
    do for [i = 1:interior] {
        difference[at(n, i)] = scheme(i, n) - exact(i * L, n * time_step)
    }
}
array largest[steps]
array largest_node[steps]
do for [n = 1:steps] {
    largest[n] = 0
    do for [i = 1:interior] {
        if (abs(difference[at(n, i)]) > largest[n]) {
            largest[n] = abs(difference[at(n, i)])
            largest_node[n] = i
        }
    }
}
# The turns of the largest difference: its peaks and the dips between them.
do for [n = 2:steps - 1] {
    if (largest[n] > largest[n - 1] && largest[n] >= largest[n + 1]) {
        print sprintf("peak, %.3g at node %d after step %d", largest[n], largest_node[n], n)
    }
    if (largest[n] < largest[n - 1] && largest[n] <= largest[n + 1]) {
        print sprintf("dip, %.3g at node %d after step %d", largest[n], largest_node[n], n)
    }
}
print sprintf("at the end, %.2g at node %d after step %d", largest[steps], largest_node[steps], steps)
# Each node's own peak, the step with its largest difference, near both ends.
print "| node | its largest difference | after step |"
print "|---:|---:|---:|"
do for [k = 1:8] {
    i = k <= 4 ? interior - k + 1 : k - 4
    best = 1
    do for [n = 2:steps] {
        best = abs(difference[at(n, i)]) > abs(difference[at(best, i)]) ? n : best
    }
    print best == steps ? sprintf("| %d | %.3g, still growing | %d |", i, abs(difference[at(best, i)]), best) : \
        sprintf("| %d | %.3g | %d |", i, abs(difference[at(best, i)]), best)
}
print sprintf("after step 10, %.3g at node %d and %.2g at node 1", \
    difference[at(10, interior)], interior, difference[at(10, 1)])

# The truncation error's two parts, and the weights of the update.
print sprintf("6 * %g = %g", mnoj, 6 * mnoj)
print sprintf("here they are %g, %g and %g", mnoj, 1 - 2 * mnoj, mnoj)
lowest = Tmax
highest = Tmin
do for [n = 1:steps] {
    do for [i = 1:interior] {
        lowest = scheme(i, n) < lowest ? scheme(i, n) : lowest
        highest = larger(highest, scheme(i, n))
    }
}
print sprintf("its smallest value is %g and its largest %g", lowest, highest)

# Stability on this grid: its shortest mode, and the limit that follows from it.
print sprintf("sin^2(%d pi / %d) = cos^2(pi / %d) = %.6f", interior, 2 * (nodes - 1), \
    2 * (nodes - 1), 1 / (2 * limit_mnoj))
print sprintf("mnoj <= 1 / (2 cos^2(pi / %d)) = %g, a time step of %g", 2 * (nodes - 1), \
    limit_mnoj, step_for(limit_mnoj))
print sprintf("mnoj <= 1/2, a time step of %g, %g times the program's", step_for(0.5), \
    step_for(0.5) / time_step)

# The slowest mode: its time constant in the heat equation, and in the scheme.
tau = len**2 / (a * pi**2)
print sprintf("the time constant 95^2 / (a pi^2) = %s: %s steps of %g", grouped(tau + 0.5), \
    grouped(tau / time_step + 0.5), time_step)
print sprintf("the report's %d steps cover %.0f%% of it", steps, 100 * steps * time_step / tau)
print sprintf("g_1 = %.6f", g[1])
print sprintf("-1 / ln(g_1) = %s steps", grouped(-1 / log(g[1]) + 0.5))
theta = pi / (2 * (nodes - 1))
print sprintf("(sin(%s) / %s)^2 = %.5f", "pi / 38", "(pi / 38)", (sin(theta) / theta)**2)
x1 = 1 - g[1]
print sprintf("-ln(1 - x) / x = %.5f", -log(1 - x1) / x1)

# How long each takes to come within 10 and within 1 of the straight line at every node.
do for [tolerance in "10 1"] {
    within = real(tolerance)
    low = 1
    high = 100000
    # The scheme's distance from the line falls step by step, so the first step within it is
    # found by halving.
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
    scheme_steps = high
    low = 0.0
    high = 1e7
    do for [k = 1:60] {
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
    print sprintf("within %s: the scheme after %s steps (t = %s), the heat equation at t = %s, " . \
        "the time of %s steps", tolerance, grouped(scheme_steps), \
        grouped(scheme_steps * time_step), grouped(high + 0.5), grouped(high / time_step + 0.5))
}
load here . "emit.gp"
