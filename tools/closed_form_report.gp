# Prints the heat program's report as the scheme's closed form gives it, in the program's own
# format, with no time stepping:
#     gnuplot tools/closed_form_report.gp
# See docs/analysis.md, "The scheme's closed form", for why every byte is the program's.

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "scheme.gp"

set print $out
do for [n = 1:steps] {
    line = ""
    do for [i = 1:nodes - 2] {
        line = line . sprintf("%g ", scheme(i, n))
    }
    print line
}
load here . "emit.gp"
