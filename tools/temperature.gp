# Draws the heat program's report beside the exact solution of the heat equation, from the data
# files that `build/study picture temperature` writes into the folder it runs this script in;
# every number comes from them and from settings.gp. Top: the temperature along the rod after a
# few steps, report and exact solution, and where few nodes move, a close-up of them. Then the
# report minus the exact solution at those steps, and every step as a colour map. See
# docs/analysis.md.

load "settings.gp"
set terminal pngcairo size 1000,1400 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

# Colours and point shapes tell the steps apart even where their points lie close together.
colours = "#E69F00 #009E73 #D55E00 #56B4E9 #0072B2 #000000 #CC79A7"
shapes = "7 5 9 13 11 6 4"
colour(k) = word(colours, k)
shape(k) = int(word(shapes, k))

# The panels' tops and bottoms on the screen, in pairs; the second pair the close-ups', where the
# engine has some.
rows = windows ? "0.89 0.685 0.62 0.485 0.415 0.27 0.2 0.04" : "0.89 0.655 0 0 0.585 0.37 0.29 0.04"
row(k) = real(word(rows, k))

set multiplot title title font ",16"
# The same margins in every panel keep each node in one column of the picture.
set lmargin at screen 0.09
set rmargin at screen 0.86
set xrange [-0.5:last_node + 0.5]
set xtics 0, node_tics, last_node
set xlabel "node" offset 0, 0.3

# Along the top of the first panel only, the position x = L * node.
set x2range [-0.5 * spacing:(last_node + 0.5) * spacing]
set x2tics 0, position_tics, length
set x2label "position x" offset 0, -0.3
set tmargin at screen row(1)
set bmargin at screen row(2)
set title "Temperature along the rod: the report (points) and the exact solution (lines)" offset 0, 0.3
set ylabel "temperature"
set yrange [low:high]
set grid
# A run that leaves the range of its ends and start is drawn within it, and says so; so does a
# rod that moves little or not at all: in a box of its own over the lines.
set style textbox opaque noborder
set label 1 point_note at graph 0.5, graph 0.11 center front boxed font ",11"
# The keys stand in the right margin, beside their panels, where they cover no data.
set key at screen 0.865, screen 0.89 left top box opaque reverse Left maxrows shown * 2 + 1 \
    font ",10" samplen 1.5 spacing 1.1
# The tests' hook, which a picture never defines: it has each panel write what it draws.
if (exists("panel")) eval panel
plot for [k = 1:shown] "points.dat" index k - 1 using 1:2 with points pointtype shape(k) \
         pointsize point_size linecolor rgb colour(k) title point_title[k], \
     "steady.dat" using 1:2 with lines dashtype 2 linecolor "gray40" title "steady state", \
     for [k = 1:shown] "exact.dat" index k - 1 using 1:2 with lines linewidth 0.75 \
         linecolor rgb colour(k) title "t = " . shown_time[k]
unset x2tics
unset x2label
unset label 1

# The close-ups, side by side, on the first panel's scale and in its colours, which its key tells.
if (windows) {
    set tmargin at screen row(3)
    set bmargin at screen row(4)
    unset key
    set xtics window_tics
    do for [w = 1:windows] {
        set lmargin at screen (w == 1 ? 0.09 : 0.485)
        set rmargin at screen (w == windows ? 0.86 : 0.465)
        # The second shares the first's temperatures, labelled once.
        if (w == 2) {
            set format y ""
            unset ylabel
        }
        set title window_title[w] offset 0, -0.3
        set xrange [window_from[w] - 0.5:window_to[w] + 0.5]
        if (exists("panel")) { eval panel }
        plot for [k = 1:shown] "closeup_points.dat" index (w - 1) * shown + k - 1 using 1:2 \
                 with points pointtype shape(k) pointsize window_point_size linecolor rgb colour(k) \
                 notitle, \
             for [k = 1:shown] "closeup_exact.dat" index (w - 1) * shown + k - 1 using 1:2 \
                 with lines linewidth 0.75 linecolor rgb colour(k) notitle
    }
    set lmargin at screen 0.09
    set rmargin at screen 0.86
    set format y "% h"
    set xrange [-0.5:last_node + 0.5]
    set xtics 0, node_tics, last_node
}

set tmargin at screen row(5)
set bmargin at screen row(6)
set title "Report minus exact solution at the same steps, at the nodes, where the report has values" \
    offset 0, -0.3
set ylabel "difference"
set yrange [difference_low:difference_high]
set label 1 clipped_note at graph 0.5, graph 0.11 center front boxed font ",11"
set key at screen 0.865, screen row(5) left top box opaque reverse Left maxrows shown font ",10" samplen 1
set label 4 difference_note at graph 0.5, graph 0.9 center front font ",11"
if (exists("panel")) eval panel
plot for [k = 1:shown] "difference.dat" index k - 1 using 1:2 with points pointtype shape(k) \
         pointsize point_size linecolor rgb colour(k) title difference_title[k], \
     0 with lines linecolor "gray40" notitle
unset label 1
unset label 4

set tmargin at screen row(7)
set bmargin at screen row(8)
set title map_title offset 0, -0.3
set ylabel map_ylabel
set yrange [0.5:steps + 0.5]
if (logarithmic) {
    set logscale y
    set ytics autofreq
} else {
    set ytics step_tics
}
unset mytics
unset grid
unset key
# The colour bar's title above it, where no width of its labels can push it off the picture.
set label 2 "temperature" at graph 1.055, graph 1 center offset 0, 0.9 font ",11"
# What the map cannot show, in a box of its own over the map.
if (strlen(map_note) > 0) {
    set label 3 map_note at graph 0.5, graph 0.94 center front boxed font ",10"
}
# The palette's stops, from the engine, as far as the changes reach; labelled at temperatures.
eval "set palette defined (" . palette . ")"
set cbtics () font ",10"
do for [k = 1:|colour_at|] {
    set cbtics add (colour_label[k] colour_at[k])
}
# The fixed end columns, which the map leaves out, in grey rather than the white of the start.
set object 1 rectangle from graph 0, graph 0 to graph 1, graph 1 behind \
    fillcolor rgb "#bdbdbd" fillstyle solid noborder
set cbrange [colour_low:colour_high]
if (exists("panel")) eval panel
plot "map.dat" using 1:2:3:4:5:6:7 with boxxyerror fillstyle solid 1.0 border linewidth 0.5 \
    linecolor palette
unset multiplot
