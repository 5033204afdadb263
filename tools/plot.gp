# Draws the heat program's report beside the exact solution of the heat equation, as a PNG:
#     ./build/heat | gnuplot -c tools/plot.gp build/temperature.png
# Top: the temperature along the rod after a few steps, report and exact solution. Middle: the
# report minus the exact solution at those steps. Bottom: the whole history as a colour map.
# Needs gnuplot's pngcairo terminal.

script = "plot.gp"
load ARG0[:strlen(ARG0) - strlen(script)] . "rod.gp"

if (ARGC != 1) {
    print "usage: ./build/heat | gnuplot -c " . ARG0 . " PICTURE.png"
    exit status 1
}
if (strstrt(GPVAL_TERMINALS . " ", " pngcairo ") == 0) {
    print script . ": this gnuplot has no pngcairo terminal to draw the PNG with"
    exit status 1
}
load here . "exact.gp"
load here . "report.gp"

set terminal pngcairo size 1000,1400 enhanced font "DejaVu Sans,13" linewidth 2
# Only now that the report has been accepted: a refused input leaves an earlier picture as it was.
set output ARG1

# Step 7 is where the difference from the heat equation is largest.
shown = "1 7 10 30 60 90"
colours = "#fdae61 #e66101 #d7191c #762a83 #2166ac #1b7837"
step(i) = int(word(shown, i))
colour(i) = word(colours, i)
# In matrix form column $1 is the node, row $2 the step counted from 0, $3 the temperature.
row(i) = step(i) - 1
# The series holds on the rod only; off it the curves are left out.
on_rod(u, node) = node >= 0 && node <= nodes - 1 ? u : NaN

set multiplot title sprintf("Heat conduction along a rod of %d nodes, ends held at %g and %g\n" . \
    "{/*0.8 spacing L = %g, time step %g, mnoj = time step * K / (C L^2) = %g}", \
    nodes, Tmin, Tmax, L, time_step, mnoj) font ",16"
# The same margins in every panel keep each node in one column of the picture.
set lmargin at screen 0.09
set rmargin at screen 0.86
set xrange [-0.5:nodes - 0.5]
set xtics 0, 1, nodes - 1
set xlabel "node" offset 0, 0.3
# Along the top, the position x = L * node.
set x2range [-0.5 * L:(nodes - 0.5) * L]
set x2tics 0, 2 * L, (nodes - 1) * L
set x2label "position x" offset 0, -0.3
set samples 1000

set tmargin at screen 0.905
set bmargin at screen 0.655
set title "Temperature along the rod: the report (points) and the exact solution (lines)" \
    offset 0, -0.3
set ylabel "temperature"
set yrange [Tmin:Tmax]
set ytics Tmin, 50, Tmax
set grid
set key inside left top box opaque
plot for [i = 1:words(shown)] $history matrix every :::row(i)::row(i) using 1:3 \
         with points pointtype 7 pointsize 1 linecolor rgb colour(i) \
         title sprintf("after step %d (t = %g)", step(i), step(i) * time_step), \
     for [i = 1:words(shown)] on_rod(exact(x * L, step(i) * time_step), x) \
         with lines linewidth 0.75 linecolor rgb colour(i) notitle, \
     on_rod(steady(x * L), x) with lines dashtype 2 linecolor "gray40" title "steady state"

set tmargin at screen 0.555
set bmargin at screen 0.36
set title "Report minus exact solution at the same steps, at the nodes, where the report has values" \
    offset 0, -0.3
set ylabel "difference"
set autoscale y
set ytics autofreq
plot for [i = 1:words(shown)] $history matrix every :::row(i)::row(i) \
         using 1:($3 - exact($1 * L, step(i) * time_step)) \
         with points pointtype 7 pointsize 1 linecolor rgb colour(i) \
         title sprintf("after step %d", step(i)), \
     0 with lines linecolor "gray40" notitle

set tmargin at screen 0.26
set bmargin at screen 0.04
set title "Every time step at a glance: cooler than the starting 200 in blue, warmer in red" \
    offset 0, -0.3
set ylabel "time step"
set yrange [0.5:steps + 0.5]
set ytics 10
set mytics 2
unset grid
unset key
set cblabel "temperature"
set cbrange [Tmin:Tmax]
set cbtics Tmin, 50, Tmax
# Neutral at the starting temperature, and as strong a colour for a change from it one way as for
# the same change the other way: the diverging scale runs from 200 - 200 to 200 + 200 in steps of
# 40, and the rod uses it from 100 up, where the colour is halfway between those of 80 and 120.
set palette defined (100 "#6bacd1", 120 "#92c5de", 160 "#d1e5f0", 200 "#f7f7f7", \
    240 "#fddbc7", 280 "#f4a582", 320 "#d6604d", 360 "#b2182b", 400 "#67001f")
plot $history matrix using 1:($2 + 1):3 with image

unset multiplot
