# Draws the heat program's report as a PNG:
#     ./build/heat | gnuplot tools/plot.gp > temperature.png
# The report, read from standard input, has one line per time step and one column per interior
# node. Top: the temperature along the rod after a few steps. Bottom: the whole history.

# Standard input can be read only once, so keep the report in a datablock, one line per step.
set datafile separator "\n"
set table $report
plot '< cat' using (strcol(1)) with table
unset table
set datafile separator whitespace

nodes = 18
steps = |$report|
if (steps == 0) { print "plot.gp: no report on standard input"; exit status 1 }

set terminal pngcairo size 1000,1000 enhanced font "DejaVu Sans,13" linewidth 2
set output

set multiplot layout 2,1 title "Heat conduction along a rod of 20 nodes, ends held at 100 and 400" font ",16"
# The same margins in both panels keep each node in one column of the picture.
set lmargin at screen 0.09
set rmargin at screen 0.86

set title "Temperature along the rod after selected time steps"
set xlabel "interior node"
set ylabel "temperature"
set xrange [0.5:nodes + 0.5]
set yrange [100:400]
set xtics 1, 1, nodes
set ytics 100, 50, 400
set grid
set key inside left top title "after step" box opaque
shown = "1 10 30 60 90"
colours = "#fdae61 #d7191c #762a83 #2166ac #1b7837"
# In matrix form column $1 is the node (from 0), row $2 the step (from 0), $3 the temperature.
# The dashed line is where the rod settles: straight from 100 at node 0 to 400 at node 19.
plot for [i = 1:words(shown)] $report matrix \
         every :::(word(shown, i) - 1)::(word(shown, i) - 1) using ($1 + 1):3 \
         with linespoints pointtype 7 pointsize 0.8 linecolor rgb word(colours, i) \
         title word(shown, i), \
     100 + 300 * x / (nodes + 1) with lines dashtype 2 linecolor "gray40" title "steady state"

set title "Every time step at a glance"
set ylabel "time step"
set yrange [0.5:steps + 0.5]
set ytics 10
set mytics 2
unset grid
unset key
set cblabel "temperature"
set cbrange [100:400]
set cbtics 100, 50, 400
set palette defined (0 "#2c7bb6", 0.33 "#abd9e9", 0.5 "#ffffbf", 0.67 "#fdae61", 1 "#d7191c")
plot $report matrix using ($1 + 1):($2 + 1):3 with image

unset multiplot
