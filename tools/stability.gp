# Draws where the heat program's scheme stops being stable on the rod's grid, and what happens
# past that point, as a PNG:
#     tools/picture.sh tools/stability.gp build/stability.png
# picture.sh replaces the picture only with a whole one; run on its own, as
# `gnuplot -c tools/stability.gp PICTURE.png`, the script draws straight to the path it is given.
# Top: each grid mode's factor per step against the time step, and a close-up of the limit.
# Bottom: the rod under time steps a little below, at and above the limit, from the scheme's
# closed form. Needs gnuplot's pngcairo terminal. See docs/analysis.md, "Stability".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"

usage = "gnuplot -c " . caller . " PICTURE.png"
# A file that a script loads sees no arguments of its own, so they are handed on.
named = ARGC == 1 ? ARG1 : ""
load here . "picture.gp"

set terminal pngcairo size 1000,1300 enhanced font "DejaVu Sans,13" linewidth 2
set output picture

load here . "scheme.gp"

modes = nodes - 2
# Mode j's factor per step with the time step dt.
factor(j, dt) = gain(j, factor_for(dt))
half_step = step_for(0.5)
limit_step = step_for(limit_mnoj)
# The time-step axis runs a little past the run above the limit, in round hundreds or whatever
# power of ten fits; the close-up spans r = 1/2 and the limit.
axis_unit = 10**floor(log10(above_limit))
axis_end = ceil(1.06 * above_limit / axis_unit) * axis_unit
closeup_from = 0.976 * half_step
closeup_to = larger(1.04 * half_step, limit_step + 0.016 * half_step)

# Below, at and above the limit (rod.gp): the rod after some steps, and how far it is from the
# straight line. The run at the limit is drawn last, so that the nearly equal run below it cannot
# hide it.
tried = sprintf("%.10g %.10g %.10g", below_limit, above_limit, limit_step)
tried_colours = "#74add1 #d7191c #000000"
tried_step(k) = real(word(tried, k))
tried_label(k) = k == 3 ? sprintf("%.6g, the limit", down_to(tried_step(k), 6)) : \
    sprintf("%g, %s the limit", tried_step(k), k == 1 ? "below" : "above")

set print $profiles
set print $distance
do for [k = 1:words(tried)] {
    grid_nodes = nodes
    grid_mnoj = factor_for(tried_step(k))
    load here . "scheme.gp"
    set print $profiles append
    do for [i = 0:nodes - 1] {
        print sprintf("%d %.17g", i, i == 0 ? Tmin : i == nodes - 1 ? Tmax : scheme(i, stability_after))
    }
    print ""
    print ""
    set print $distance append
    # Every fourth step is enough for a smooth curve on a log scale, and a quarter of the work.
    do for [n = 0:runs:4] {
        largest = 0
        do for [i = 1:nodes - 2] {
            largest = larger(largest, abs(scheme(i, n) - grid_line(i)))
        }
        print sprintf("%d %.17g", n, largest)
    }
    print ""
    print ""
}
unset print


set multiplot title sprintf("Where the scheme stops being stable on a rod of %d nodes\n" . \
    "{/*0.8 spacing L = %g; each step multiplies grid mode j by g_j = 1 - 4 mnoj sin^2(j {/Symbol p} / %d), mnoj = time step * K / (C L^2)}", \
    nodes, L, 2 * (nodes - 1)) font ",16"
set lmargin at screen 0.09
set rmargin at screen 0.86
set grid
set samples 701
# One colour a mode: a light-to-dark scale for the long modes, and a colour of its own for each of
# the four shortest, which meet the limit first.
own = modes < 4 ? modes : 4
shortest_colours = "#1b9e77 #7570b3 #e7298a #000000"
palette = modes > own ? sprintf('0.5 "#fee8c8", %g "#b30000", ', modes - own + 0.5) : ""
do for [k = 1:own] {
    palette = palette . sprintf('%g "%s", %g "%s"', modes - own + k - 0.5, \
        word(shortest_colours, 4 - own + k), modes - own + k + 0.5, \
        word(shortest_colours, 4 - own + k)) . (k < own ? ", " : "")
}
eval "set palette defined (" . palette . ")"
set palette maxcolors modes
set cbrange [0.5:modes + 0.5]
# No more than about twenty labels, however many modes there are.
set cbtics 1, ceil(modes / 20.0), modes
set cblabel "mode j" offset 1, 0
set colorbox user origin screen 0.89, screen 0.66 size screen 0.025, screen 0.22

set tmargin at screen 0.88
set bmargin at screen 0.66
set title "Each mode's factor per step, |g_j|, against the time step: stable while every |g_j| <= 1" \
    offset 0, -0.3
set xlabel "time step" offset 0, 0.3
set ylabel "|g_j|"
set xrange [0:axis_end]
set yrange [0:1.3]
set xtics 0, axis_unit, axis_end
set ytics 0, 0.25, 1.25
unset key
# The labels above |g| = 1, where no mode is left of the limit, on the side of their line away
# from the other one, and one above the other.
set arrow 1 from time_step, graph 0 to time_step, graph 1 nohead dashtype 3 linecolor "gray30"
set arrow 2 from limit_step, graph 0 to limit_step, graph 1 nohead dashtype 2 linecolor "black"
if (time_step < 0.5 * axis_end) {
    set label 1 sprintf("the program's time step, %g", time_step) \
        at time_step + axis_end / 140, 1.2 left font ",11"
} else {
    set label 1 sprintf("the program's time step, %g", time_step) \
        at time_step - axis_end / 140, 1.2 right font ",11"
}
set label 2 "the limit" at limit_step - axis_end / 140, 1.1 right font ",11"
if (tabulating) { set table $table; set format "%.17g" }
plot for [j = 1:modes] abs(factor(j, x)) with lines linewidth 1 linecolor palette cb j \
         title sprintf("mode %d", j), \
     1 with lines dashtype 2 linecolor "gray40" notitle
unset table
if (tabulating) { table = "factors.txt"; load here . "table.gp" }
unset arrow
unset label

set tmargin at screen 0.59
set bmargin at screen 0.43
set title sprintf("Close to the limit: mode %d, the shortest, reaches |g| = 1 first", modes) \
    offset 0, -0.3
set xrange [closeup_from:closeup_to]
set yrange [0.9:1.04]
set xtics 5
set ytics 0.02
set style textbox opaque noborder
set arrow 3 from half_step, graph 0 to half_step, graph 1 nohead dashtype 3 linecolor "gray30"
set label 3 sprintf("mnoj = 1/2: %g", half_step) at half_step - 0.0008 * half_step, 1.03 right \
    boxed front font ",11"
set arrow 2 from limit_step, graph 0 to limit_step, graph 1 nohead dashtype 2 linecolor "black"
set label 2 sprintf("this grid's limit: %.6g", down_to(limit_step, 6)) \
    at limit_step + 0.0008 * half_step, 1.03 left \
    boxed front font ",11"
# The program's time step too, where it lies inside the close-up, named in the title, where no
# label can lie over a line.
if (time_step > closeup_from && time_step < closeup_to) {
    set arrow 4 from time_step, graph 0 to time_step, graph 1 nohead dashtype 4 linecolor "gray30"
    set title sprintf("Close to the limit: mode %d, the shortest, reaches |g| = 1 first; " . \
        "dash-dotted, the program's time step, %g", modes, time_step) offset 0, -0.3
}
# Each line named on itself, in its own colour; the shorter modes, which are steeper, further left.
label_at(j) = half_step * (1 - 0.0192 + 0.0192 * (modes - j))
# The three shortest modes, or all of them on a rod with fewer.
closest = larger(1, modes - 2)
# A label goes where its line is inside the close-up: at its place if the line is there, else at
# the first point of the line that is, or nowhere if none is.
# The label's half width, about a sixteenth of the close-up, keeps it inside too.
inside(x, y) = x > closeup_from + (closeup_to - closeup_from) / 16 && \
    x < closeup_to - (closeup_to - closeup_from) / 16 && y > 0.905 && y < 1.035
do for [j = closest:modes] {
    spot = label_at(j)
    if (!inside(spot, abs(factor(j, spot)))) {
        spot = NaN
        do for [q = 1:99] {
            tried_x = closeup_from + (closeup_to - closeup_from) * q / 100.0
            if (spot != spot && inside(tried_x, abs(factor(j, tried_x)))) {
                spot = tried_x
            }
        }
    }
    if (spot == spot) {
        set label 10 + j sprintf("mode %d", j) at spot, abs(factor(j, spot)) center \
            boxed front textcolor palette cb j font ",11"
    }
}
if (tabulating) { set table $table; set format "%.17g" }
plot for [j = closest:modes] abs(factor(j, x)) with lines linewidth 1.5 linecolor palette cb j \
         title sprintf("mode %d", j), \
     1 with lines dashtype 2 linecolor "gray40" notitle
unset table
if (tabulating) { table = "closeup.txt"; load here . "table.gp" }
unset colorbox
unset arrow
unset label

set tmargin at screen 0.35
set bmargin at screen 0.13
set lmargin at screen 0.09
set rmargin at screen 0.46
set title sprintf("The rod after %d steps", stability_after) offset 0, -0.3
set xlabel "node"
set ylabel "temperature"
set xrange [-0.5:nodes - 0.5]
# Node labels at most about ten across this half-width panel.
set xtics 0, 2 * ceil(nodes / 20.0), nodes - 1
# Every run whole, however far the one above the limit has gone.
set yrange [*:*]
stats $profiles using 1:2 nooutput
profile_low = STATS_min_y < Tmin ? STATS_min_y : Tmin
profile_high = STATS_max_y > Tmax ? STATS_max_y : Tmax
profile_pad = 0.08 * (profile_high - profile_low)
set yrange [profile_low - profile_pad:profile_high + profile_pad]
set ytics autofreq
# The key below the panel, clear of the values that leave the ends' range.
set key at screen 0.275, screen 0.075 center top font ",11" samplen 2 spacing 1.1 maxrows 4 \
    title "time step" noopaque nobox
if (tabulating) { set table $table; set format "%.17g" }
# The run below the limit a broad light band, so that it shows beside the limit's thin black line
# drawn over it, however close the two lie.
plot for [k = 1:words(tried)] $profiles index k - 1 using 1:2 with linespoints \
         pointtype k == 1 ? 6 : 7 pointsize k == 1 ? 1.5 : 0.6 linewidth k == 1 ? 7 : 1.5 \
         linecolor rgb word(tried_colours, k) title tried_label(k), \
     Tmin with lines dashtype 4 linecolor "gray30" title sprintf("%g and %g, the ends", Tmin, Tmax), \
     Tmax with lines dashtype 4 linecolor "gray30" notitle
unset table
if (tabulating) { table = "profiles.txt"; load here . "table.gp" }

set lmargin at screen 0.56
set rmargin at screen 0.97
set title "Largest distance from the straight line" offset 0, -0.3
set xlabel "steps"
set ylabel "largest distance" offset 1, 0
set xrange [0:runs]
set xtics 0, 100, runs
# Whole powers of ten around every distance drawn.
set yrange [*:*]
stats $distance using 1:2 nooutput
set yrange [10**floor(log10(STATS_min_y > 0 ? STATS_min_y : 1e-3)):10**ceil(log10(STATS_max_y))]
set logscale y
set ytics autofreq
set format y "10^{%T}"
set key at screen 0.765, screen 0.075 center top font ",11" samplen 2 spacing 1.1 maxrows 3 \
    title "time step" noopaque nobox
if (tabulating) { set table $table; set format "%.17g" }
plot for [k = 1:words(tried)] $distance index k - 1 using 1:2 with lines \
         linewidth k == 1 ? 6 : 1.5 linecolor rgb word(tried_colours, k) title tried_label(k)
unset table
if (tabulating) { table = "distance.txt"; load here . "table.gp" }

unset multiplot
unset output
