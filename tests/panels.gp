# Checks what each panel of a picture plots, from the tables that its drawing script writes with
# `tables` set, against values found here:
#     gnuplot -c panels.gp temperature TOOLS/ TABLES/ REPORT
#     gnuplot -c panels.gp stability TOOLS/ TABLES/
# The report's values are read from the report itself, the exact solution comes from exact.gp
# (checked against independent values by a test of its own), and the scheme is time-stepped here.
# The tables hold six significant digits. Prints one line a fault, and exits 1 if there is any.

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : ""
caller = ARG0
load ARG2 . "lib/rod.gp"
folder = ARG3
set print "-"
faults = 0

# Each table split into one file a curve, FILE.K for curve K counted from 0, with its points
# only, and the titles of its curves, one a line, in FILE.titles.
system("cd " . quoted(folder) . " && for file in *.txt; do awk '" . \
    "/^# Curve [0-9]+ of/ { c = $3; next } " . \
    "/^# Curve title: / { sub(/^# Curve title: \"/, \"\"); sub(/\"$/, \"\"); " . \
    "title[c] = $0; next } /^#/ { next } NF { print > (FILENAME \".\" c) } " . \
    "END { for (k = 0; k <= c; k++) print title[k] > (FILENAME \".titles\") }' \"$file\"; done")
title(file, k) = system(sprintf("sed -n %dp %s", k + 1, quoted(folder . file . ".titles")))
curves(file) = int(system("wc -l <" . quoted(folder . file . ".titles")))
# The points of curve k that gnuplot drew (type i), on the rod if asked.
drawn(file, k) = int(system(sprintf("awk '$NF != \"u\"' %s | wc -l", quoted(sprintf("%s%s.%d", \
    folder, file, k)))))
# A title's number after `before`: "step 7" gives 7 after "step ", "t = 140" 140 after "t = ".
trimmed(w) = w[strlen(w):] eq ":" || w[strlen(w):] eq "," ? w[:strlen(w) - 1] : w
after(text, before) = strstrt(text, before) ? \
    real(trimmed(word(text[strstrt(text, before) + strlen(before):], 1))) : NaN

# The command that compares curve k of `file`, point by point, with the expression `want` of the
# point's $1, and counts its points against `points`. gnuplot holds the values of matrix data as
# single-precision floats: a value may be off by 1e-4 at 1 and by 1e-5 of itself at 100 or more.
# With `stride` above 1 it compares only every stride-th point, and does not count them. The file
# is named by the variables, so that no path needs quoting.
stride = 1
check(want) = sprintf("stats sprintf('%%s%%s.%%d', folder, file, k) every %d using " . \
    "(strcol(3) ne 'u' ? ", stride) . \
    "abs($2 - (" . want . ")) / (10 + abs(" . want . ")) : NaN) nooutput; " . \
    "if ((stride == 1 && STATS_records != points) || STATS_max > 1e-5) { faults = faults + 1; " . \
    "print sprintf('FAIL: %s, curve %d (%s): %d points, %d expected, off by up to %g', " . \
    "file, k, title(file, k), STATS_records, points, STATS_max) }"
expect(ok, text) = ok ? "" : text
complain = 'if (strlen(problem) > 0) { faults = faults + 1; print "FAIL: " . problem }'

if (ARG1 eq "temperature") {
    set datafile separator "\n"
    set table $report
    plot ARG4 using (strcol(1)) with table
    unset table
    set datafile separator whitespace
    load here . "exact.gp"
    reported(s, node) = node == 0 ? Tmin : node == nodes - 1 ? Tmax : real(word($report[s], int(node)))
    # The steps drawn, from the titles of the report's points: ascending, each once, the first and
    # the last step among them, and the step where the report is furthest from the heat equation,
    # found here from the report.
    shown = ""
    shown_count = 0
    do for [k = 0:curves("temperature.txt") - 1] {
        if (strstrt(title("temperature.txt", k), "step ") == 1) {
            shown = shown . sprintf(" %d", after(title("temperature.txt", k), "step "))
            shown_count = shown_count + 1
        }
    }
    furthest = 1
    furthest_by = 0
    do for [s = 1:steps] {
        do for [i = 1:nodes - 2] {
            by = abs(reported(s, i) - exact(i * L, s * time_step))
            if (by > furthest_by) {
                furthest = s
                furthest_by = by
            }
        }
    }
    ascending = 1
    do for [i = 2:shown_count] {
        ascending = ascending && int(word(shown, i)) > int(word(shown, i - 1))
    }
    problem = expect(ascending && int(word(shown, 1)) == 1 && \
        int(word(shown, shown_count)) == steps && strstrt(shown . " ", sprintf(" %d ", furthest)), \
        sprintf("the steps drawn,%s, are not ascending from 1 to %d with step %d among them", \
        shown, steps, furthest))
    eval complain

    # The temperatures: the report's points after each step shown, the steady line, and the exact
    # solution at the same times, on the rod only.
    file = "temperature.txt"
    problem = expect(curves(file) == 2 * shown_count + 1, sprintf("%s has %d curves, not %d", \
        file, curves(file), 2 * shown_count + 1))
    eval complain
    do for [i = 1:shown_count] {
        s = int(word(shown, i))
        k = i - 1
        problem = expect(title(file, k) eq sprintf("step %d", s), \
            sprintf("%s curve %d is \"%s\", not step %d", file, k, title(file, k), s))
        eval complain
        points = nodes
        eval check("reported(s, $1)")
        k = shown_count + i
        t = s * time_step
        problem = expect(after(title(file, k), "t = ") == t, \
            sprintf("%s curve %d is \"%s\", not t = %g", file, k, title(file, k), t))
        eval complain
        # Each point costs a whole series; every fifth is enough to tell another time.
        points = drawn(file, k)
        stride = 5
        eval check("exact($1 * L, t)")
        stride = 1
        # Most of the samples across the picture lie on the rod, between its end nodes.
        problem = expect(points > 300.0 * (nodes - 1) / nodes, \
            sprintf("%s curve %d: only %d points on the rod", file, k, points))
        eval complain
    }
    k = shown_count
    points = drawn(file, k)
    eval check("steady($1 * L)")

    # The differences at the nodes, for the same steps.
    file = "difference.txt"
    do for [i = 1:shown_count] {
        s = int(word(shown, i))
        k = i - 1
        problem = expect(title(file, k) eq sprintf("step %d", s), \
            sprintf("%s curve %d is \"%s\", not step %d", file, k, title(file, k), s))
        eval complain
        points = nodes
        eval check("reported(s, $1) - exact($1 * L, s * time_step)")
    }

    # Every step of the interior nodes, the colour following the square root of the change from
    # the starting temperature, with its sign.
    # The colours are printed to six digits, which near the scale's ends is 1e-3 of temperature.
    file = "history.txt"
    stats folder . file . ".0" using (abs(Tstart + sgn($3) * $3**2 - reported(int($2), $1))) nooutput
    problem = expect(STATS_records == steps * (nodes - 2) && STATS_max < 2e-3, \
        sprintf("%s: %d values, %d expected, off by up to %g", file, STATS_records, \
        steps * (nodes - 2), STATS_max))
    eval complain
    stats folder . file . ".0" using 1:2 nooutput
    problem = expect(STATS_min_x == 1 && STATS_max_x == nodes - 2 && STATS_min_y == 1 && \
        STATS_max_y == steps, sprintf("%s covers nodes %g to %g and steps %g to %g", file, \
        STATS_min_x, STATS_max_x, STATS_min_y, STATS_max_y))
    eval complain
}

if (ARG1 eq "stability") {
    M = nodes - 1
    # Each mode's factor per step, from its own formula.
    mode_factor(j, dt) = abs(1 - 4 * factor_for(dt) * sin(j * pi / (2 * M))**2)
    limit = 1 / (2 * cos(pi / (2 * M))**2) * C * L * L / K

    file = "factors.txt"
    do for [j = 1:nodes - 2] {
        k = j - 1
        problem = expect(title(file, k) eq sprintf("mode %d", j), \
            sprintf("%s curve %d is \"%s\", not mode %d", file, k, title(file, k), j))
        eval complain
        points = 701
        eval check("mode_factor(j, $1)")
    }
    # The close-up: the three shortest modes, or every mode of a shorter rod.
    file = "closeup.txt"
    first = nodes - 4 > 1 ? nodes - 4 : 1
    problem = expect(curves(file) == nodes - 2 - first + 2, sprintf("%s has %d curves, not %d", \
        file, curves(file), nodes - 2 - first + 2))
    eval complain
    do for [k = 0:nodes - 2 - first] {
        j = first + k
        problem = expect(title(file, k) eq sprintf("mode %d", j), \
            sprintf("%s curve %d is \"%s\", not mode %d", file, k, title(file, k), j))
        eval complain
        points = 701
        eval check("mode_factor(j, $1)")
    }

    # The runs below, above and at the limit, time-stepped here: the rod after some steps, and
    # its largest distance from the straight line after each step.
    tried = sprintf("%.10g %.10g %.10g", below_limit, above_limit, limit)
    # stepped.awk, beside this file, time-steps the run in IEEE doubles, as the program does, and
    # far quicker than gnuplot's loops; the rod's largest distance from the straight line after
    # each step, the start included, and the rod after some steps are taken from its lines.
    taken = "'BEGIN { M = N - 1; far = 0; for (i = 1; i < M; i++) { d = Tstart - line(i); " . \
        "if (d < 0) d = -d; if (d > far) far = d } printf \"0 %.17g\\n\", far > (out \"distance\") } " . \
        "function line(i) { return Tmin + (Tmax - Tmin) * i / M } " . \
        "{ far = 0; for (i = 1; i <= NF; i++) { d = $i - line(i); if (d < 0) d = -d; " . \
        "if (d > far) far = d } printf \"%d %.17g\\n\", NR, far > (out \"distance\"); " . \
        "if (NR == after) { printf \"0 %.17g\\n\", Tmin > (out \"profile\"); " . \
        "for (i = 1; i <= NF; i++) printf \"%d %.17g\\n\", i, $i > (out \"profile\"); " . \
        "printf \"%d %.17g\\n\", M, Tmax > (out \"profile\") } }'"
    option(name, value) = sprintf(" -v %s=%.17g", name, value)
    do for [r = 1:3] {
        dt = real(word(tried, r))
        k = r - 1
        problem = expect(abs(after(title("profiles.txt", k), "") - dt) < 5e-4 * dt && \
            title("distance.txt", k) eq title("profiles.txt", k), \
            sprintf("the run %d is \"%s\" and \"%s\", not time step %g", k, \
            title("profiles.txt", k), title("distance.txt", k), dt))
        eval complain
        expected = sprintf("%sstepped.%d.", folder, k)
        rod = option("N", nodes) . option("Tmin", Tmin) . option("Tmax", Tmax) . \
            option("Tstart", Tstart)
        system("awk" . rod . option("L", L) . option("C", C) . option("K", K) . \
            option("dt", dt) . option("steps", runs) . " -f " . quoted(dir(ARG0) . "stepped.awk") . \
            " | awk -v out=" . quoted(expected) . rod . option("after", stability_after) . " " . taken)
        set table $stepped
        plot expected . "profile" using 1:2 with table
        set table $far
        plot expected . "distance" using 1:2 with table
        unset table
        file = "profiles.txt"
        points = nodes
        eval check("real(word($stepped[int($1) + 1], 2))")
        file = "distance.txt"
        points = runs / 4 + 1
        eval check("real(word($far[int($1) + 1], 2))")
    }
    file = "profiles.txt"
    problem = expect(curves(file) == 5, sprintf("%s has %d curves, not the three runs and the ends", \
        file, curves(file)))
    eval complain
}

if (faults > 0) {
    exit status 1
}
print sprintf("%s: every panel plots what it should", ARG1)
