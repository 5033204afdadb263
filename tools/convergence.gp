# Draws how the difference from the heat equation shrinks as the grid is refined, from the data
# files that `build/study picture convergence` writes into the folder it runs this script in;
# every number comes from them and from settings.gp. Left: against the spacing, r kept.
# Right: against the time step alone. See docs/analysis.md, "Refinement".

load "settings.gp"
set terminal pngcairo size 1000,560 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

set multiplot layout 1, 2 title title font ",15"
set logscale xy
set format x "%g"
set format y "10^{%T}"
set grid
set key top left font ",11" spacing 1.1 samplen 2 box opaque

set title "From the heat equation, against the spacing, r kept" font ",12"
set xlabel "spacing L"
set ylabel "largest difference"
set xrange [spacing_left:spacing_right]
set yrange [spacing_low:spacing_high]
# What the panel cannot show, unstable grids or no difference at all, at its foot on the right,
# where the lines, which rise to the right, leave room.
set label 1 spacing_note at graph 0.97, graph 0.13 right font ",10"
# A key only where some line is drawn.
if (program_label . sixth_label . spacing_guide_label eq "") { set key off }
# The tests' hook, which a picture never defines: it has each panel write what it draws.
if (exists("panel")) eval panel
plot "program.dat" using 1:2 with linespoints pointtype 7 linecolor rgb "#0072B2" title program_label, \
     "sixth.dat" using 1:2 with linespoints pointtype 5 linecolor rgb "#D55E00" title sixth_label, \
     "spacing_guide.dat" using 1:2 with lines dashtype 2 linecolor "gray40" title spacing_guide_label

set label 1 time_note at graph 0.97, graph 0.13 right font ",10"
set title "From the grid's own solution continuous in time" font ",12"
set xlabel "time step"
set ylabel "largest difference"
set xrange [time_left:time_right]
set yrange [time_low:time_high]
if (time_label . time_guide_label eq "") { set key off } else { set key on }
if (exists("panel")) eval panel
plot "time.dat" using 1:2 with linespoints pointtype 9 linecolor rgb "#009E73" title time_label, \
     "time_guide.dat" using 1:2 with lines dashtype 2 linecolor "gray40" title time_guide_label
unset multiplot
