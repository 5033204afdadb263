# Prints the heat program's report as the scheme's closed form gives it, in the program's own
# format, with no time stepping:
#     gnuplot tools/closed_form.gp
# The closed form and the time stepping round differently, and differ by at most 6e-13; the
# printed value nearest to a rounding boundary of its six digits lies 5.7e-7 from it, so every
# printed digit is the same and so is every byte. figures.gp computes both figures.

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : ""
caller = ARG0
load dir(ARG0) . "rod.gp"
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
