# Draws where the heat program's scheme stops being stable on the rod's grid, and what happens
# past that point, as a PNG:
#     gnuplot -c tools/stability_plot.gp build/stability.png
# Top: each grid mode's factor per step against the time step, and a close-up of the limit.
# Bottom: the rod under time steps a little below, at and above the limit, from the scheme's
# closed form. Needs gnuplot's pngcairo terminal.

script = "stability_plot.gp"
load ARG0[:strlen(ARG0) - strlen(script)] . "rod.gp"

if (ARGC != 1) {
    print "usage: gnuplot -c " . ARG0 . " PICTURE.png"
    exit status 1
}
if (strstrt(GPVAL_TERMINALS . " ", " pngcairo ") == 0) {
    print script . ": this gnuplot has no pngcairo terminal to draw the PNG with"
    exit status 1
}

load here . "scheme.gp"

modes = nodes - 2
# Mode j's factor per step with the time step dt.
factor(j, dt) = gain(j, factor_for(dt))
half_step = step_for(0.5)
limit_step = step_for(limit_mnoj)

# Below, at and above the limit: the rod after some steps, and how far it is from the straight line.
tried = sprintf("600 %.10g 660", limit_step)
tried_colours = "#2166ac #444444 #d7191c"
tried_step(k) = real(word(tried, k))
tried_label(k) = k == 2 ? sprintf("time step %.6g, the limit", tried_step(k)) : \
    sprintf("time step %g, %s the limit", tried_step(k), k == 1 ? "below" : "above")
shown_after = 50
runs = 600

set print $profiles
set print $distance
do for [k = 1:words(tried)] {
    grid_nodes = nodes
    grid_mnoj = factor_for(tried_step(k))
    load here . "scheme.gp"
    set print $profiles append
    do for [i = 0:nodes - 1] {
        print sprintf("%d %.17g", i, i == 0 ? Tmin : i == nodes - 1 ? Tmax : scheme(i, shown_after))
    }
    print ""
    print ""
    set print $distance append
    do for [n = 0:runs] {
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

set terminal pngcairo size 1000,1300 enhanced font "DejaVu Sans,13" linewidth 2
set output ARG1

set multiplot title sprintf("Where the scheme stops being stable on a rod of %d nodes\n" . \
    "{/*0.8 spacing L = %g; each step multiplies grid mode j by g_j = 1 - 4 mnoj sin^2(j {/Symbol p} / %d), mnoj = time step * K / (C L^2)}", \
    nodes, L, 2 * (nodes - 1)) font ",16"
set lmargin at screen 0.09
set rmargin at screen 0.86
set grid
set samples 1401
set palette defined (1 "#fdae61", modes / 2 "#d7191c", modes "#40004b")
set cbrange [0.5:modes + 0.5]
set cbtics 1, 1, modes
set cblabel "mode j" offset 1, 0
set colorbox user origin screen 0.89, screen 0.43 size screen 0.025, screen 0.45

set tmargin at screen 0.88
set bmargin at screen 0.66
set title "Each mode's factor per step, |g_j|, against the time step: stable while every |g_j| <= 1" \
    offset 0, -0.3
set xlabel "time step" offset 0, 0.3
set ylabel "|g_j|"
set xrange [0:700]
set yrange [0:1.3]
set xtics 0, 100, 700
set ytics 0, 0.25, 1.25
unset key
set arrow 1 from 20, graph 0 to 20, graph 1 nohead dashtype 3 linecolor "gray30"
set label 1 "the program's step, 20" at 25, 0.08 left font ",11"
set arrow 2 from limit_step, graph 0 to limit_step, graph 1 nohead dashtype 2 linecolor "black"
set label 2 "the limit" at limit_step - 5, 0.08 right font ",11"
plot for [j = 1:modes] abs(factor(j, x)) with lines linewidth 1 linecolor palette cb j, \
     1 with lines dashtype 2 linecolor "gray40"
unset arrow
unset label

set tmargin at screen 0.59
set bmargin at screen 0.43
set title "Close to the limit: mode 18, the shortest, reaches |g| = 1 first" offset 0, -0.3
set xrange [half_step - 15:half_step + 25]
set yrange [0.9:1.04]
set xtics 5
set ytics 0.02
set arrow 3 from half_step, graph 0 to half_step, graph 1 nohead dashtype 3 linecolor "gray30"
set label 3 sprintf("mnoj = 1/2: %g", half_step) at half_step - 0.5, 0.91 right font ",11"
set arrow 2 from limit_step, graph 0 to limit_step, graph 1 nohead dashtype 2 linecolor "black"
set label 2 sprintf("this grid's limit: %.6g", limit_step) at limit_step + 0.5, 0.91 left \
    font ",11"
# Each line labelled just below itself, the longer modes further right.
label_at(j) = half_step - 10 + 14 * (modes - j)
do for [j = modes - 2:modes] {
    set label 10 + j sprintf("mode %d", j) at label_at(j), abs(factor(j, label_at(j))) \
        left offset 0.5, -0.7 font ",11"
}
plot for [j = modes - 3:modes] abs(factor(j, x)) with lines linewidth 1.5 linecolor palette cb j, \
     1 with lines dashtype 2 linecolor "gray40"
unset colorbox
unset arrow
unset label

set tmargin at screen 0.35
set bmargin at screen 0.05
set lmargin at screen 0.09
set rmargin at screen 0.46
set title sprintf("The rod after %d steps", shown_after) offset 0, -0.3
set xlabel "node"
set ylabel "temperature"
set xrange [-0.5:nodes - 0.5]
set xtics 0, 2, nodes - 1
set yrange [0:500]
set ytics 0, 100, 500
set key inside left top font ",11" box opaque samplen 2 spacing 1.1
plot $profiles index 0 using 1:2 with linespoints pointtype 6 pointsize 1.6 linewidth 3 \
         linecolor rgb word(tried_colours, 1) title tried_label(1), \
     for [k = 2:words(tried)] $profiles index k - 1 using 1:2 with linespoints pointtype 7 \
         pointsize 0.7 linewidth 1.5 linecolor rgb word(tried_colours, k) title tried_label(k), \
     grid_line(x) with lines dashtype 2 linecolor "gray40" \
         title "steady state"

set lmargin at screen 0.56
set rmargin at screen 0.97
set title "Largest distance from the straight line" offset 0, -0.3
set xlabel "steps"
set ylabel "largest distance" offset 1, 0
set xrange [0:runs]
set xtics 0, 100, runs
set yrange [1e-2:1e6]
set logscale y
set ytics autofreq
set format y "10^{%T}"
set key inside left bottom font ",11" box opaque samplen 2
plot for [k = 1:words(tried)] $distance index k - 1 using 1:2 with lines linewidth 1.5 \
         linecolor rgb word(tried_colours, k) \
         title sprintf("time step %.6g", tried_step(k))

unset multiplot
