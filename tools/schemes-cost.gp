# Draws each scheme's largest difference from the heat equation against its arithmetic a node,
# from the data files that `build/study picture schemes-cost` writes into the folder it runs this
# script in; every number comes from them and from settings.gp. See docs/analysis.md, "The schemes
# a user would pick instead".

load "settings.gp"
set terminal pngcairo size 1000,640 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

# FTCS, BTCS, Crank-Nicolson, with Rannacher's start and TR-BDF2, as in the other two pictures.
colours = "#000000 #0072B2 #D55E00 #E69F00 #009E73"
shapes = "6 9 7 5 13"
set title title font ",14"
set logscale xy
set format x "10^{%T}"
set format y "10^{%T}"
set grid
set xlabel "operations a node, over the whole run"
set ylabel "largest difference from the heat equation"
set xrange [left:right]
set yrange [bottom:top]
# Every scheme's difference comes down as its arithmetic grows: the top right stays clear for
# the key.
set key top right box opaque font ",11" samplen 2 spacing 1.1
if (!keyed) { set key off }
# A scheme with nothing to draw named at the top on the left, in the decade above every point.
set label 1 note at graph 0.02, graph 0.95 left front font ",10"
# The tests' hook, which a picture never defines: it has each panel write what it draws.
if (exists("panel")) eval panel
plot for [k = 1:|key|] "costs.dat" index k - 1 using 1:2 with linespoints linewidth 1.5 \
         pointtype int(word(shapes, k)) pointsize 0.8 linecolor rgb word(colours, k) title key[k]
