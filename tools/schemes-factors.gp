# Draws each scheme's factor per step over the grid's modes against the heat equation's, from the
# data files that `build/study picture schemes-factors` writes into the folder it runs this script
# in; every number comes from them and from settings.gp. A panel an r. See docs/analysis.md, "The
# schemes a user would pick instead".

load "settings.gp"
set terminal pngcairo size 1000,940 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

# The heat equation, FTCS, BTCS, Crank-Nicolson, Rannacher's start and TR-BDF2.
colours = "#7f7f7f #000000 #0072B2 #D55E00 #E69F00 #009E73"
set multiplot layout 2, 2 title title font ",15" margins 0.1, 0.98, 0.17, 0.88 spacing 0.11, 0.1
set xrange [0:last_mode]
set yrange [-1.1:1.1]
set xlabel "mode j" offset 0, 0.3
set ylabel "factor per step"
set grid
# Where FTCS falls beyond the panel, it says so at the top on the right, where at such r only
# the longest modes, near 1, are; in a box of its own.
set style textbox opaque noborder
# One key for every panel, below them, from the first.
set key at screen 0.5, screen 0.075 center top maxrows 3 font ",11" samplen 2 spacing 1.1
do for [p = 1:|panel_title|] {
    set title panel_title[p] font ",12" offset 0, -0.3
    set label 1 panel_note[p] at graph 0.97, graph 0.9 right front boxed font ",10"
    # The tests' hook, which a picture never defines: it has each panel write what it draws.
    if (exists("panel")) { eval panel }
    plot for [c = 2:7] "lines.dat" index p - 1 using 1:c with lines linewidth 1.5 \
             dashtype 1 + (c == 2) linecolor rgb word(colours, c - 1) \
             title (p == 1 ? key[c - 1] : ""), \
         for [c = 2:7] "marks.dat" index p - 1 using 1:c with points pointtype 7 \
             pointsize point_size linecolor rgb word(colours, c - 1) notitle
}
unset multiplot
