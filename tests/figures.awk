# Every figure that tools/figures.gp prints, against a computation of the tests' own that shares
# no code with tools/: the program's parameters, the stored report, the scheme time-stepped by
# stepped.awk, the scheme's closed form and the exact series summed here, and searches that step
# through time where the scripts halve.
#     awk -v N=.. -v L=.. -v C=.. -v K=.. -v dt=.. -v Tmin=.. -v Tmax=.. -v Tstart=.. -v steps=.. \
#         -v within_10=STEPS -v within_1=STEPS -v outside=COUNT -f exact.awk -f figures.awk \
#         FIGURES REPORT STEPPED
# FIGURES is what figures.gp prints, REPORT the stored report, STEPPED the scheme time-stepped
# over the report's steps. within_10 and within_1 are the first steps at which the time-stepped
# scheme is within 10 and 1 of the straight line, and outside the count of interior nodes outside
# the ends after the stability picture's steps above the limit, both found by the caller with
# stepped.awk. Prints one line a figure that is not what it should be, and exits 1 if any.

function abs(v) { return v < 0 ? -v : v }
function max(p, q) { return p > q ? p : q }
function grouped(n,    s) {
    s = sprintf("%d", n)
    while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
    return s
}
function rounded(v) { return grouped(int(v + 0.5)) }
# How far v lies from the nearest boundary at which six significant digits round the other way.
function edge_of(v,    u) {
    u = v == 0 ? 1 : 10 ^ (floor10(abs(v)) - 5)
    return abs(abs(v) / u - int(abs(v) / u) - 0.5) * u
}
function unit(v, d) { return 10 ^ (floor10(v) - d + 1) }
function floor10(v,    e) { e = int(log(v) / log(10)); if (10 ^ e > v) e--; return e }
# A bound of d significant digits, written as figures are: its exponent without a leading zero.
function bound(v, d, up,    u, whole, s) {
    u = unit(v, d)
    whole = int(v / u)
    whole = u * (up && whole < v / u ? whole + 1 : whole)
    s = sprintf("%." (d - 1) "e", whole)
    sub(/e-0/, "e-", s)
    sub(/e\+0?/, "e", s)
    return s
}
# A figure stated as an upper bound of a value found here: rounded up to d digits as figures are;
# where the value is itself at the size of rounding, any bound at that size.
function expect_bound(name, found, d, noise) {
    checked[name] = 1
    if (found > noise) {
        expect(name, bound(found, d, 1))
    } else if (!(name in printed) || printed[name] + 0 > noise) {
        print name ": figures.gp prints " printed[name] ", the test finds " found ", at the size of rounding"
        bad++
    }
}
# A node or step named where others tie with it but for rounding: it must be one of them.
function expect_tie(name, value, best) {
    checked[name] = 1
    if (abs(value - best) > 1e-9 * abs(best)) {
        print name ": figures.gp names " printed[name] ", at " value ", where the largest is " best
        bad++
    }
}
# A whole bound, as rod.gp's limits are written: rounded down to six significant digits.
function down6(v,    u) { u = unit(v, 6); return sprintf("%g", u * int(v / u)) }

# The same series with `count` terms, summed forwards or backwards.
function series(x, t, count, backwards,    k, n, sum) {
    sum = 0
    for (n = 1; n <= count; n++) {
        k = backwards ? count - n + 1 : n
        sum += b(k) * sin(k * pi * x / len) * exp(-a * (k * pi / len) ^ 2 * t)
    }
    return Tmin + (Tmax - Tmin) * x / len + sum
}
# How far the heat equation is from the straight line at the nodes at time t.
function far(t,    i, d, most) {
    most = 0
    for (i = 1; i <= interior; i++) {
        d = abs(exact(i * L, t) - (Tmin + (Tmax - Tmin) * i / M))
        most = max(most, d)
    }
    return most
}

function expect(name, want) {
    checked[name] = 1
    if (!(name in printed)) {
        print "figures.gp prints no " name
        bad++
    } else if (printed[name] != want) {
        print name ": figures.gp prints " printed[name] ", the test computes " want
        bad++
    }
}
# A figure that is a rounding-level bound: printed as an upper bound of a value of which this test
# finds `found`, by other arithmetic, within a factor of ten.
function expect_near(name, found,    stated) {
    checked[name] = 1
    stated = printed[name] + 0
    if (!(name in printed) || stated < found / 10 || stated > found * 10 + 1e-300) {
        print name ": figures.gp prints " printed[name] ", the test finds " found
        bad++
    }
}

FILENAME == ARGV[1] {
    name = $1
    sub(/^[^ ]* /, "")
    if (name !~ /^claim:/) printed[name] = $0
    next
}
FILENAME == ARGV[2] {
    bytes += length($0) + 1
    for (i = 1; i <= NF; i++) report[FNR, i] = $i
    next
}
{
    for (i = 1; i <= NF; i++) stepped[FNR, i] = $i
}

END {
    rod()

    expect("nodes", N)
    expect("end_node", M)
    expect("interior", interior)
    expect("intervals_twice", 2 * M)
    expect("steps", steps)
    expect("cold_end", sprintf("%g", Tmin))
    expect("hot_end", sprintf("%g", Tmax))
    expect("start", sprintf("%g", Tstart))
    expect("cold_jump", sprintf("%g", Tstart - Tmin))
    expect("hot_jump", sprintf("%g", Tmax - Tstart))
    expect("odd_numerator", sprintf("%g", b(1) * pi))
    expect("even_numerator", sprintf("%g", b(2) * 2 * pi))
    expect("spacing", sprintf("%g", L))
    expect("time_step", sprintf("%g", dt))
    expect("capacity", sprintf("%g", C))
    expect("conductivity", sprintf("%g", K))
    expect("mnoj", sprintf("%g", r))
    expect("a", sprintf("%g", a))
    expect("rod_length", sprintf("%g", len))
    expect("last_time", sprintf("%g", steps * dt))
    expect("weights", sprintf("%g, %g and %g", r, 1 - 2 * r, r))
    expect("six_r", sprintf("%g", 6 * r))
    # Six significant digits take at most 13 characters and a space; a line its line break.
    expect("input_limit", grouped(2 * steps * (interior * 14 + 1)))
    low = Tmin; low = Tmax < low ? Tmax : low; low = Tstart < low ? Tstart : low
    high = Tmin; high = Tmax > high ? Tmax : high; high = Tstart > high ? Tstart : high
    expect("range_low", sprintf("%g", low))
    expect("range_high", sprintf("%g", high))
    expect("report_bytes", grouped(bytes))

    # The report's extremes and the value nearest a rounding boundary of six digits, from the
    # scheme time-stepped here; and how far the closed form, computed here, is from it.
    lowest = 1e308; highest = -1e308; nearest = 1e308
    for (j = 1; j < M; j++) {
        beta[j] = 0
        for (i = 1; i < M; i++) beta[j] += (Tstart - (Tmin + (Tmax - Tmin) * i / M)) * sin(j * pi * i / M)
        beta[j] *= 2 / M
        g[j] = 1 - 4 * r * sin(j * pi / (2 * M)) ^ 2
    }
    apart = 0
    for (n = 1; n <= steps; n++) {
        for (i = 1; i <= interior; i++) {
            v = stepped[n, i] + 0
            if (v < lowest) { lowest = v; lowest_at = i " " n }
            if (v > highest) { highest = v; highest_at = i " " n }
            edge = edge_of(v)
            if (edge < nearest) nearest = edge
            closed = Tmin + (Tmax - Tmin) * i / M
            for (j = 1; j < M; j++) closed += beta[j] * sin(j * pi * i / M) * g[j] ^ n
            apart = max(apart, abs(closed - v))
        }
    }
    expect("lowest", sprintf("%g", lowest))
    expect_tie("lowest_node", stepped[printed["lowest_step"], printed["lowest_node"]], lowest)
    expect_tie("lowest_step", stepped[printed["lowest_step"], printed["lowest_node"]], lowest)
    expect("highest", sprintf("%g", highest))
    expect_tie("highest_node", stepped[printed["highest_step"], printed["highest_node"]], highest)
    expect_tie("highest_step", stepped[printed["highest_step"], printed["highest_node"]], highest)
    expect_near("apart", apart)
    # Where two values lie as near a boundary but for rounding, as on a rod symmetric about its
    # start, either may be named.
    named = stepped[printed["nearest_step"], printed["nearest_node"]] + 0
    checked["nearest_node"] = checked["nearest_step"] = 1
    if (abs(edge_of(named) - nearest) > 1e-12 * max(1, abs(named))) {
        print "nearest_node and nearest_step: node " printed["nearest_node"] " after step " \
            printed["nearest_step"] " is " edge_of(named) " from a boundary, the nearest " nearest
        bad++
    }
    expect("nearest_value", sprintf("%.10g", named))
    expect("nearest_printed", sprintf("%g", named))
    expect("nearest_gap", bound(nearest, 2, 0))

    # The series the scripts sum: enough terms that the first left out one step in has decayed
    # below 1e-17, in whole hundreds; what the rest add up to, at most; more terms, which change
    # nothing; and the rounding its sum carries, forwards against backwards.
    terms = printed["terms"] + 0
    needed = len / pi * sqrt(log(1e17) / (a * dt))
    if (terms % 100 != 0 || terms < needed || terms - 100 >= needed) {
        print "terms: figures.gp prints " terms ", not the whole hundreds just above " needed
        bad++
    }
    checked["terms"] = 1
    tail = 0
    for (k = terms + 1; k <= 20 * terms; k++) tail += abs(b(k)) * exp(-a * (k * pi / len) ^ 2 * dt)
    # A bound of the tail: at least the tail, and within a factor of ten of it.
    checked["tail"] = 1
    if (printed["tail"] + 0 < tail || printed["tail"] + 0 > 10 * tail) {
        print "tail: figures.gp prints " printed["tail"] ", the tail is " tail
        bad++
    }
    more = printed["more_terms"] + 0
    if (more < 3 * terms || more % 1000 != 0) {
        print "more_terms: " more " is not the whole thousands from three times " terms
        bad++
    }
    checked["more_terms"] = 1
    moved = 0
    for (i = 1; i <= interior; i++) moved = max(moved, abs(series(i * L, dt, more, 0) - series(i * L, dt, terms, 0)))
    expect("more_terms_moved", sprintf("%g", moved))
    reordered = 0
    for (n = 1; n <= steps; n += 10) {
        for (i = 1; i <= interior; i++) {
            reordered = max(reordered, abs(series(i * L, n * dt, terms, 1) - series(i * L, n * dt, terms, 0)))
        }
    }
    expect_near("reordered", reordered)

    expect("lost", sprintf("%g", r * (Tstart - Tmin)))
    expect("gained", sprintf("%g", r * (Tmax - Tstart)))
    expect_bound("exact_moved", max(abs(exact(L, dt) - Tstart), abs(exact(interior * L, dt) - Tstart)), 2, \
        1e-9 * (abs(Tmax - Tmin) + abs(Tstart)))

    # The report as printed against the heat equation: the largest difference a step, its turns,
    # the step where it is largest, and the differences next to each end.
    peak = 1
    for (n = 1; n <= steps; n++) {
        largest[n] = -1
        for (i = 1; i <= interior; i++) {
            d = abs(report[n, i] - exact(i * L, n * dt))
            if (d > largest[n]) { largest[n] = d; where[n] = i }
        }
        if (largest[n] > largest[peak]) peak = n
    }
    n = 1
    split("first_peak dip second_peak", turn, " ")
    for (k = 1; k <= 3; k++) {
        while (n < steps && (k == 2 ? largest[n + 1] < largest[n] : largest[n + 1] > largest[n])) n++
        expect(turn[k], sprintf("%.3g", largest[n]))
        expect_tie(turn[k] "_node", abs(report[n, printed[turn[k] "_node"]] - \
            exact(printed[turn[k] "_node"] * L, n * dt)), largest[n])
        expect(turn[k] "_step", n)
    }
    expect("largest_step", peak)
    # The steps shown: the first, the largest, a ninth, a third and two thirds of the way, the last.
    split("1 " peak " " int(steps / 9 + 0.5) " " int(steps / 3 + 0.5) " " int(2 * steps / 3 + 0.5) " " steps, pick, " ")
    count = 0
    for (s = 1; s <= steps; s++) {
        for (k = 1; k <= 6; k++) if (pick[k] == s) { shown[++count] = s; break }
    }
    list = shown[1]
    for (k = 2; k < count; k++) list = list ", " shown[k]
    expect("shown_steps", list " and " shown[count])
    expect("layer_first", sprintf("%.2g", sqrt(a * dt)))
    expect("layer_peak", sprintf("%.2g", sqrt(a * peak * dt)))
    expect("layer_last", sprintf("%.2g", sqrt(a * steps * dt)))
    expect("last", sprintf("%.3g", largest[steps]))
    expect_tie("last_node", abs(report[steps, printed["last_node"]] - exact(printed["last_node"] * L, \
        steps * dt)), largest[steps])
    compared = shown[3]
    expect("compared_step", compared)
    expect("hot_at_compared", sprintf("%.3g", stepped[compared, interior] - exact(interior * L, compared * dt)))
    expect("cold_at_compared", sprintf("%.3g", stepped[compared, 1] - exact(L, compared * dt)))

    # Stability on this grid, from its shortest mode.
    shortest = sin((M - 1) * pi / (2 * M)) ^ 2
    expect("cos2", sprintf("%.6f", shortest))
    expect("half_step", sprintf("%g", 0.5 * C * L * L / K))
    expect("half_ratio", sprintf("%g", 0.5 * C * L * L / K / dt))
    expect("limit_mnoj", down6(1 / (2 * shortest)))
    limit = C * L * L / K / (2 * shortest)
    expect("limit_step", down6(limit))
    below = printed["below_limit"] + 0
    above = printed["above_limit"] + 0
    if (!(below < limit && limit < above && below > 0.9 * limit && above < 1.1 * limit)) {
        print "below_limit and above_limit: " below " and " above " are not a little below and above " limit
        bad++
    }
    checked["below_limit"] = checked["above_limit"] = 1
    expect("outside", outside)

    # The slowest mode, in the heat equation and in the scheme.
    tau = len ^ 2 / (a * pi ^ 2)
    expect("tau", rounded(tau))
    expect("tau_steps", rounded(tau / dt))
    expect("cover", sprintf("%.0f%%", 100 * steps * dt / tau))
    expect("g1", sprintf("%.6f", g[1]))
    expect("scheme_tau", rounded(-1 / log(g[1])))
    theta = pi / (2 * M)
    expect("space_factor", sprintf("%.5f", (sin(theta) / theta) ^ 2))
    y = 1 - g[1]
    expect("time_factor", sprintf("%.5f", -log(1 - y) / y))

    # How long each takes to come within 10 and within 1 of the line: the scheme's first step, as
    # the caller found it by stepping; the heat equation's first time, stepping forwards by a
    # fiftieth of its time constant until it is within, then halving down to the time units.
    expect("within_10_steps", grouped(within_10))
    expect("within_1_steps", grouped(within_1))
    split("10 1", tolerance, " ")
    t = 0
    for (k = 1; k <= 2; k++) {
        while (far(t + tau / 50) >= tolerance[k]) t += tau / 50
        hi = t + tau / 50
        lo = t
        while (hi - lo > 0.005) {
            mid = (lo + hi) / 2
            if (far(mid) < tolerance[k]) hi = mid; else lo = mid
        }
        expect("within_" tolerance[k] "_time", rounded(hi))
        expect("within_" tolerance[k] "_equation", rounded(hi / dt))
    }

    # The picture's own choices, checked where it is drawn (tests/panels.gp).
    checked["stability_after"] = checked["runs"] = 1
    for (name in printed) {
        if (!(name in checked)) {
            print name ": no check of the test's own"
            bad++
        }
    }
    exit bad > 0
}
