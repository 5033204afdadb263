# Draws where the heat program's scheme stops being stable on the rod's grid, from the data files
# that `build/study picture stability` writes into the folder it runs this script in; every
# number comes from them and from settings.gp. Top: each grid mode's factor per step against the
# time step, and a close-up of the limit. Bottom: the rod under time steps a little below, at and
# above the limit. See docs/analysis.md, "Stability".

load "settings.gp"
set terminal pngcairo size 1000,1300 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

# The runs below, above and at the limit; the one at the limit is drawn last, so that the nearly
# equal run below it cannot hide it.
tried_colours = "#74add1 #d7191c #000000"

set multiplot title title font ",16"
set lmargin at screen 0.09
set rmargin at screen 0.86
set grid
eval "set palette defined (" . palette . ")"
set palette maxcolors modes
set cbrange [0.5:modes + 0.5]
set cbtics 1, mode_tics, modes
set cblabel "mode j" offset 1, 0
set colorbox user origin screen 0.89, screen 0.66 size screen 0.025, screen 0.22

set tmargin at screen 0.88
set bmargin at screen 0.66
set title "Each mode's factor per step, |g_j|, against the time step: stable while every |g_j| <= 1" \
    offset 0, -0.3
set xlabel "time step" offset 0, 0.3
set ylabel "|g_j|"
set xrange [0:axis_end]
set yrange [0:1.3]
set xtics 0, axis_unit, axis_end
set ytics 0, 0.25, 1.25
unset key
# The labels above |g| = 1, on the side of their line away from the other one.
set arrow 1 from time_step, graph 0 to time_step, graph 1 nohead dashtype 3 linecolor "gray30"
set arrow 2 from limit_step, graph 0 to limit_step, graph 1 nohead dashtype 2 linecolor "black"
if (time_step_left) {
    set label 1 sprintf("the program's time step, %g", time_step) at graph 0.01, first 1.2 \
        left font ",11"
    set label 1 at first time_step, first 1.2 offset character 0.5, 0
} else {
    set label 1 sprintf("the program's time step, %g", time_step) at first time_step, first 1.2 \
        right offset character -0.5, 0 font ",11"
}
set label 2 "the limit" at first limit_step, first 1.1 right offset character -0.5, 0 font ",11"
plot for [j = 1:modes] "factors.dat" using 1:j + 1 with lines linewidth 1 linecolor palette cb j, \
     1 with lines dashtype 2 linecolor "gray40"
unset arrow
unset label

set tmargin at screen 0.59
set bmargin at screen 0.43
set title sprintf("Close to the limit: mode %d, the shortest, reaches |g| = 1 first", modes) \
    offset 0, -0.3
set xrange [near_from:near_to]
set yrange [0.9:1.04]
set xtics autofreq
set ytics 0.02
set style textbox opaque noborder
# The two time steps as lines up to |g| = 1, where the shortest mode crosses it at the limit, and
# each named above its line's top, where no mode's line can be: every |g_j| <= 1 below the limit.
# Each label ends at its line, unless the panel's edge is too near; the limit's above the other.
set arrow 3 from half_step, graph 0 to half_step, first 1 nohead dashtype 3 linecolor "gray30"
if (half_label_left) {
    set label 3 sprintf("mnoj = 1/2: %g", half_step) at first half_step, first 1.012 right \
        offset character -0.3, 0 boxed front font ",11"
} else {
    set label 3 sprintf("mnoj = 1/2: %g", half_step) at first half_step, first 1.012 left \
        offset character 0.3, 0 boxed front font ",11"
}
set arrow 2 from limit_step, graph 0 to limit_step, first 1 nohead dashtype 2 linecolor "black"
set label 2 limit_label at first limit_step, first 1.03 right offset character -0.3, 0 \
    boxed front font ",11"
# The program's time step too, where it lies inside the close-up, named in the title, where no
# label can lie over a line.
if (time_step_near) {
    set arrow 4 from time_step, graph 0 to time_step, first 1 nohead dashtype 4 linecolor "gray30"
    set title sprintf("Close to the limit: mode %d reaches |g| = 1 first; dash-dotted, the program's %g", \
        modes, time_step) offset 0, -0.3
}
# Each line named on itself, where it is inside the close-up; where the lines lie too close
# together for that, in a key in the corner below |g| = 1 to the right of the limit, which no
# line reaches.
do for [k = 1:|label_x|] {
    if (label_x[k] == label_x[k]) {
        set label 10 + k sprintf("mode %d", closest + k - 1) at label_x[k], label_y[k] center \
            boxed front textcolor palette cb closest + k - 1 font ",11"
    }
}
if (closeup_key) {
    set key inside right bottom opaque font ",11" samplen 2
}
plot for [k = 1:modes - closest + 1] "closeup.dat" using 1:k + 1 with lines linewidth 1.5 \
         linecolor palette cb closest + k - 1 title closeup_key ? sprintf("mode %d", closest + k - 1) : "", \
     1 with lines dashtype 2 linecolor "gray40" notitle
unset colorbox
unset arrow
unset label

set tmargin at screen 0.35
set bmargin at screen 0.13
set lmargin at screen 0.09
set rmargin at screen 0.46
set title sprintf("The rod after %d steps", after) offset 0, -0.3
set xlabel "node"
set ylabel "temperature"
set xrange [-0.5:last_node + 0.5]
set xtics 0, node_tics, last_node
set yrange [low:high]
set ytics autofreq
# The key below the panel, clear of the values that leave the ends' range.
set key at screen 0.275, screen 0.075 center top font ",11" samplen 2 spacing 1.1 maxrows 4 \
    title "time step" noopaque nobox
# The run below the limit a broad light band, so that it shows beside the limit's thin line.
plot for [k = 1:3] "profiles.dat" index k - 1 using 1:2 with linespoints \
         pointtype k == 1 ? 6 : 7 pointsize k == 1 ? 1.5 : 0.6 linewidth k == 1 ? 7 : 1.5 \
         linecolor rgb word(tried_colours, k) title profile_label[k], \
     Tmin with lines dashtype 4 linecolor "gray30" title sprintf("%g and %g, the ends", Tmin, Tmax), \
     Tmax with lines dashtype 4 linecolor "gray30" notitle

set lmargin at screen 0.56
set rmargin at screen 0.97
set title "Largest distance from the straight line" offset 0, -0.3
set xlabel "steps"
set ylabel "largest distance" offset 1, 0
set xrange [0:runs]
set xtics 0, 100, runs
set yrange [far_low:far_high]
set logscale y
set ytics autofreq
set format y "10^{%T}"
set key at screen 0.765, screen 0.075 center top font ",11" samplen 2 spacing 1.1 maxrows 3 \
    title "time step" noopaque nobox
set label 5 far_note at graph 0.5, graph 0.5 center font ",11"
plot for [k = 1:3] "distance.dat" index k - 1 using 1:2 with lines \
         linewidth k == 1 ? 6 : 1.5 linecolor rgb word(tried_colours, k) title tried_label[k]
unset multiplot
