# Draws the rod's start under Crank-Nicolson at a large r beside Rannacher's start, BTCS and
# TR-BDF2, from the data files that `build/study picture schemes-start` writes into the folder it
# runs this script in; every number comes from them and from settings.gp. The rod after each of
# its first steps, and a node's history. See docs/analysis.md, "The schemes a user would pick
# instead".

load "settings.gp"
set terminal pngcairo size 1000,940 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

# Crank-Nicolson, with Rannacher's start, BTCS and TR-BDF2, as in the factor picture.
colours = "#D55E00 #E69F00 #0072B2 #009E73"
shapes = "7 5 9 13"
set multiplot layout 2, 2 title title font ",15" margins 0.1, 0.98, 0.17, 0.88 spacing 0.11, 0.1
set grid
set xlabel "node" offset 0, 0.3
# The titles name the temperature, so that no width of its tics can push a label onto a panel.
set xrange [first_node - 0.5:last_node + 0.5]
set xtics first_node, node_tics, last_node
set yrange [low:high]
set style textbox opaque noborder
# One key for the schemes, below the panels, from the first.
set key at screen 0.5, screen 0.075 center top maxrows 3 font ",11" samplen 2 spacing 1.1
# Where nothing moves, it says so once, in the first panel.
set label 1 note at graph 0.5, graph 0.3 center front boxed font ",11"
do for [p = 1:|profile_title|] {
    set title profile_title[p] font ",12" offset 0, -0.3
    # The tests' hook, which a picture never defines: it has each panel write what it draws.
    if (exists("panel")) { eval panel }
    plot for [c = 2:5] "profiles.dat" index p - 1 using 1:c with linespoints linewidth 1.5 \
             pointtype int(word(shapes, c - 1)) pointsize point_size \
             linecolor rgb word(colours, c - 1) title (p == 1 ? key[c - 1] : ""), \
         range_low with lines dashtype 2 linecolor "gray40" title (p == 1 ? range_label : ""), \
         range_high with lines dashtype 2 linecolor "gray40" notitle
    unset label 1
}

set title history_title font ",12" offset 0, -0.3
set xlabel "step"
set xrange [0:steps]
set xtics autofreq
set yrange [history_low:history_high]
# Its own key within it, on the right, on the side away from the line the rod settles to.
eval "set key inside right " . history_key . " box opaque font ',10'"
if (exists("panel")) eval panel
plot for [c = 2:5] "history.dat" using 1:c with linespoints linewidth 1.5 \
         pointtype int(word(shapes, c - 1)) pointsize 0.8 linecolor rgb word(colours, c - 1) notitle, \
     end with lines dashtype 2 linecolor "gray40" title end_label, \
     line with lines dashtype 3 linecolor "black" title line_label
unset multiplot
