# Draws where the heat program's scheme stops being stable on the rod's grid, from the data files
# that `build/study picture stability` writes into the folder it runs this script in; every
# number comes from them and from settings.gp. Top: each grid mode's factor per step against the
# time step, and a close-up of the limit. Bottom: the rod under time steps a little below, at and
# above the limit, and the program's own. See docs/analysis.md, "Stability".

load "settings.gp"
set terminal pngcairo size 1000,1300 enhanced font "DejaVu Sans,13" linewidth 2
set output "picture.png"

# The runs below, above and at the limit, and the program's; the limit's is drawn after the run
# below it, so that the nearly equal run below cannot hide it.
run_colours = "#74add1 #d7191c #000000 #1a9850"
closeup_colours = "#7570b3 #e7298a #000000"

set multiplot title title font ",16"
set lmargin at screen 0.09
set rmargin at screen 0.86
set grid

set tmargin at screen 0.88
set bmargin at screen 0.66
set title "Each mode's factor per step, |g_j|, against the time step: stable while every |g_j| <= 1" \
    offset 0, -0.3
set xlabel "time step" offset 0, 0.3
set ylabel "|g_j|"
set xrange [0:axis_end]
set yrange [0:1.3]
set ytics 0, 0.25, 1.25
# Long modes light, short modes dark, along the colour bar; a single mode in black. Of many
# modes, forty are drawn, evenly spread, and the three shortest.
set palette defined (0 "#fdd49e", 1 "#b30000")
set cbrange [0.5:modes + 0.5]
set cbtics 0, mode_tics
# The colour bar's title above it, where no width of its labels can push it off the picture.
set label 3 "mode j" at screen 0.9025, screen 0.895 center font ",11"
set colorbox user origin screen 0.89, screen 0.66 size screen 0.025, screen 0.22
if (modes == 1) {
    unset colorbox
    unset label 3
    set palette defined (0 "black", 1 "black")
}
# Above |g| = 1 and left of the limit no mode's line can be: the key stands there.
set key top left opaque box font ",11" samplen 2
# The tests' hook, which a picture never defines: it has each panel write what it draws.
if (exists("panel")) eval panel
plot for [k = 1:|drawn_mode|] "factors.dat" using 1:k + 1 with lines linewidth 1 \
         linecolor palette cb drawn_mode[k] notitle, \
     1 with lines dashtype 2 linecolor "gray40" notitle, \
     "marks.dat" index 0 using 1:2 with lines dashtype 3 linecolor "gray30" title program_label, \
     "marks.dat" index 1 using 1:2 with lines dashtype 2 linecolor "black" title limit_label
unset colorbox
unset label 3

set tmargin at screen 0.59
set bmargin at screen 0.43
set title sprintf("Close to the limit: mode %d, the shortest, reaches |g| = 1 first", modes) offset 0, -0.3
set xrange [near_from:near_to]
set yrange [closeup_low:closeup_high]
set xtics autofreq
set ytics 0.02
# Where its lines lie too close to tell apart, it says so at its foot, to the right, where no
# line is when they lie together.
set label 1 closeup_note at graph 0.98, graph 0.13 right front font ",11"
# The two time steps as lines up to |g| = 1, where the shortest mode crosses it at the limit; above
# that line and left of the limit the key stands, where no mode's line can be.
if (exists("panel")) eval panel
plot for [k = 1:modes - closest + 1] "closeup.dat" using 1:k + 1 with lines linewidth 1.5 \
         linecolor rgb word(closeup_colours, k + 3 - (modes - closest + 1)) \
         title closeup_label[k], \
     1 with lines dashtype 2 linecolor "gray40" notitle, \
     "marks.dat" index 2 using 1:2 with lines dashtype 3 linecolor "gray30" title half_label, \
     "marks.dat" index 3 using 1:2 with lines dashtype 2 linecolor "black" title limit_label
unset label 1

set tmargin at screen 0.35
set bmargin at screen 0.13
set rmargin at screen 0.46
set title sprintf("The rod after %d steps", after) offset 0, -0.3
set xlabel "node"
set ylabel "temperature"
set xrange [-0.5:last_node + 0.5]
set xtics 0, node_tics, last_node
set yrange [low:high]
set ytics autofreq
# A run that leaves the range of the ends and the start is drawn clipped to it, and named where it
# first leaves, on the side of the node where the label stays within the panel, in a box of its own
# over the lines.
set style textbox opaque noborder
do for [k = 1:|clip_label|] {
    if (clip_right[k]) {
        set label 10 + k clip_label[k] at first clip_node[k], graph (clip_top[k] ? 0.94 : 0.06) \
            right offset -1, 0 front boxed font ",10"
    } else {
        set label 10 + k clip_label[k] at first clip_node[k], graph (clip_top[k] ? 0.94 : 0.06) \
            left offset 1, 0 front boxed font ",10"
    }
}
# The key below the panel, clear of the values.
set key at screen 0.275, screen 0.075 center top font ",10" samplen 2 spacing 1.1 maxrows 5 \
    title "time step" noopaque nobox
# The run below the limit a broad light band, so that it shows beside the limit's thin line.
if (exists("panel")) eval panel
plot for [k = 1:4] "profiles.dat" index k - 1 using 1:2 with linespoints \
         pointtype k == 1 ? 6 : 7 pointsize (k == 1 ? 1.5 : 0.6) * point_size linewidth k == 1 ? 7 : 1.5 \
         linecolor rgb word(run_colours, k) title run_label[k], \
     Tmin with lines dashtype 4 linecolor "gray30" title sprintf("%g and %g, the ends", Tmin, Tmax), \
     Tmax with lines dashtype 4 linecolor "gray30" notitle
do for [k = 1:|clip_label|] {
    unset label 10 + k
}

set lmargin at screen 0.56
set rmargin at screen 0.97
set title "Largest distance from the straight line" offset 0, -0.3
set xlabel "steps"
set ylabel "largest distance" offset 1, 0
set xrange [0:runs]
set xtics 0, 100, runs
set yrange [far_low:far_high]
set logscale y
set format y "10^{%T}"
set key at screen 0.765, screen 0.075 center top font ",10" samplen 2 spacing 1.1 maxrows 4 \
    title distance_key noopaque nobox
set label 2 distance_note at graph 0.5, graph 0.5 center front font ",11"
if (exists("panel")) eval panel
plot for [k = 1:4] "distance.dat" index k - 1 using 1:2 with lines \
         linewidth k == 1 ? 6 : 1.5 linecolor rgb word(run_colours, k) title distance_label[k]
unset multiplot
