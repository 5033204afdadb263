# Draws the heat program's report beside the exact solution of the heat equation, as a PNG:
#     ./build/heat | tools/picture.sh tools/temperature.gp build/temperature.png
# picture.sh replaces the picture only with a whole one; run on its own, as
# `gnuplot -c tools/temperature.gp PICTURE.png`, the script draws straight to the path it is given.
# Top: the temperature along the rod after a few steps, report and exact solution. Middle: the
# report minus the exact solution at those steps. Bottom: every step as a colour map. Needs
# gnuplot's pngcairo terminal. See docs/analysis.md, "How close the report is to the heat equation".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"

usage = "./build/heat | gnuplot -c " . caller . " PICTURE.png"
# A file that a script loads sees no arguments of its own, so they are handed on.
named = ARGC == 1 ? ARG1 : ""
load here . "picture.gp"
load here . "exact.gp"
load here . "report.gp"
load here . "furthest.gp"
load here . "shown.gp"

set terminal pngcairo size 1000,1400 enhanced font "DejaVu Sans,13" linewidth 2
set output picture

# The steps drawn are `shown`, from shown.gp. Colours and point shapes tell them apart even where
# their points lie close together, next to the hot end.
colours = "#E69F00 #009E73 #D55E00 #56B4E9 #0072B2 #000000"
shapes = "7 5 9 13 11 6"
step(i) = int(word(shown, i))
colour(i) = word(colours, i)
shape(i) = int(word(shapes, i))
# In matrix form column $1 is the node, row $2 the step counted from 0, $3 the temperature.
row(i) = step(i) - 1
# The solution holds on the rod only; off it the curves are left out.
on_rod(u, node) = node >= 0 && node <= nodes - 1 ? u : NaN

set multiplot title sprintf("Heat conduction along a rod of %d nodes, ends held at %g and %g\n" . \
    "{/*0.8 spacing L = %g, time step %g, mnoj = time step * K / (C L^2) = %g}", \
    nodes, Tmin, Tmax, L, time_step, mnoj) font ",16"
# The same margins in every panel keep each node in one column of the picture.
set lmargin at screen 0.09
set rmargin at screen 0.86
set xrange [-0.5:nodes - 0.5]
# Node labels at most about twenty across, and position labels half as many.
thinned = ceil(nodes / 20.0)
set xtics 0, thinned, nodes - 1
set xlabel "node" offset 0, 0.3
set samples 400


# Along the top of the first panel only, the position x = L * node.
set x2range [-0.5 * L:(nodes - 0.5) * L]
set x2tics 0, 2 * L * thinned, (nodes - 1) * L
set x2label "position x" offset 0, -0.3
set tmargin at screen 0.89
set bmargin at screen 0.655
set title "Temperature along the rod: the report (points) and the exact solution (lines)" \
    offset 0, 0.3
set ylabel "temperature"
set yrange [range_low:range_high]
set ytics autofreq
set grid
# The keys stand in the right margin, beside their panels, where they cover no data: the report's
# steps as points, the exact solution's times as lines.
set key at screen 0.865, screen 0.89 left top box opaque reverse Left maxrows words(shown) * 2 + 1 \
    font ",10" samplen 1.5 spacing 1.1
if (tabulating) { set table $table; set format "%.17g" }
plot for [i = 1:words(shown)] $history matrix every :::row(i)::row(i) using 1:3 \
         with points pointtype shape(i) pointsize 1.1 linecolor rgb colour(i) \
         title sprintf("step %d", step(i)), \
     on_rod(steady(x * L), x) with lines dashtype 2 linecolor "gray40" title "steady state", \
     for [i = 1:words(shown)] on_rod(exact(x * L, step(i) * time_step), x) \
         with lines linewidth 0.75 linecolor rgb colour(i) \
         title sprintf("t = %g", step(i) * time_step)
unset table
if (tabulating) { table = "temperature.txt"; load here . "table.gp" }
unset x2tics
unset x2label

set tmargin at screen 0.585
set bmargin at screen 0.37
set title "Report minus exact solution at the same steps, at the nodes, where the report has values" \
    offset 0, -0.3
set ylabel "difference"
set autoscale y
set ytics autofreq
set key at screen 0.865, screen 0.585 left top box opaque reverse Left maxrows words(shown) \
    font ",10" samplen 1
if (tabulating) { set table $table; set format "%.17g" }
plot for [i = 1:words(shown)] $history matrix every :::row(i)::row(i) \
         using 1:($3 - exact($1 * L, step(i) * time_step)) \
         with points pointtype shape(i) pointsize 1.1 linecolor rgb colour(i) \
         title sprintf("step %d", step(i)), \
     0 with lines linecolor "gray40" notitle
unset table
if (tabulating) { table = "difference.txt"; load here . "table.gp" }

set tmargin at screen 0.29
set bmargin at screen 0.04
set title sprintf("Every step at a glance, the interior nodes: cooler than the starting %g in " . \
    "blue, warmer in red", Tstart) offset 0, -0.3
set ylabel "step"
set yrange [0.5:steps + 0.5]
set ytics 10
set mytics 2
unset grid
unset key
set cblabel "temperature" offset 1.5, 0
# The fixed ends are left out, so that the colours span what the interior does. The scale is
# centred on the starting temperature and as strong for a change one way as for the same change the
# other way; it follows the square root of the change, so that the small changes far from the ends
# still show.
changed(T) = T - Tstart
spread = 0
reached_low = Tstart
reached_high = Tstart
do for [n = 1:steps] {
    do for [i = 2:nodes - 1] {
        value = real(word($history[n], i))
        spread = larger(spread, abs(changed(value)))
        reached_low = value < reached_low ? value : reached_low
        reached_high = value > reached_high ? value : reached_high
    }
}
squeezed(d) = sgn(d) * sqrt(abs(d))
# A rod that never leaves its starting temperature still gets a scale, one degree either way.
spread = spread > 0 ? spread : 1
set cbrange [-sqrt(spread):sqrt(spread)]
# Labels at a few changes either way from the starting temperature, only at temperatures that the
# interior reaches.
set cbtics ()
do for [d in "-100 -50 -10 0 10 50 100"] {
    if (Tstart + real(d) >= reached_low && Tstart + real(d) <= reached_high) {
        set cbtics add (sprintf("%g", Tstart + real(d)) squeezed(real(d)))
    }
}
# The fixed end columns, which the map leaves out, in grey rather than the white of the start.
set object 1 rectangle from graph 0, graph 0 to graph 1, graph 1 behind \
    fillcolor rgb "#bdbdbd" fillstyle solid noborder
set palette defined (-1 "#053061", -0.75 "#2166ac", -0.5 "#4393c3", -0.25 "#92c5de", \
    -0.08 "#d1e5f0", 0 "#f7f7f7", 0.08 "#fddbc7", 0.25 "#f4a582", 0.5 "#d6604d", \
    0.75 "#b2182b", 1 "#67001f")
if (tabulating) { set table $table; set format "%.17g" }
plot $history matrix every ::1::nodes - 2 using 1:($2 + 1):(squeezed(changed($3))) with image
unset table
unset object 1
if (tabulating) { table = "history.txt"; load here . "table.gp" }

unset multiplot
unset output
