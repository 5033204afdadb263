# Draws the difference from the heat equation against t through the whole run, on the program's
# grid and on two finer ones with r kept, from the data files that `build/study picture
# transient` writes into the folder it runs this script in; every number comes from them and
# from settings.gp. Left: the largest over the nodes. Right: at the node next to an end. See
# docs/analysis.md, "The start that jumps".

load "settings.gp"
set terminal pngcairo size 1000,560 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

colours = "#0072B2 #D55E00 #009E73"
set multiplot layout 1, 2 title title font ",15"
set logscale xy
set format x "10^{%T}"
set format y "10^{%T}"
set grid
set xrange [left:right]
set yrange [low:high]
set xlabel "t"
set key bottom left font ",10" spacing 1.1 samplen 2 box opaque
# What the panel cannot show, at its top, where the differences, falling in time, leave room.
set style textbox opaque noborder
set label 1 note at graph 0.5, graph 0.93 center front boxed font ",10"
if (!keyed) { set key off }

set title "The largest over the nodes" font ",12"
set ylabel "largest difference"
# The tests' hook, which a picture never defines: it has each panel write what it draws.
if (exists("panel")) eval panel
plot for [k = 1:|grid_label|] "largest.dat" index k - 1 using 1:2 with lines \
         linecolor rgb word(colours, k) title grid_label[k], \
     "guide.dat" using 1:2 with lines dashtype 2 linecolor "gray40" title guide_label

set title "At the node next to the end with the larger jump" font ",12"
set ylabel "difference there"
if (exists("panel")) eval panel
plot for [k = 1:|grid_label|] "near.dat" index k - 1 using 1:2 with lines \
         linecolor rgb word(colours, k) title grid_label[k]
unset multiplot
