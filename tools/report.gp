# Reads the heat program's report from standard input, for the drawing and accuracy scripts beside
# this one to load after exact.gp, with `script` set to their name. Anything but a whole report is
# refused with one line on standard error and exit status 1, before anything is drawn or printed.
#
# Afterwards $history holds one line per time step, 90 in all, with the temperatures of all 20
# nodes: the fixed ends 100 and 400 around the 18 interior values of the report.

steps = 90
nodes = 20

# awk checks the input before gnuplot reads any of it: a whole report it passes on as it is,
# anything else as one line, "!" and the reason. It stops at the first fault it finds.
check = "awk -v steps=" . steps . " -v values=" . (nodes - 2) . " '" . \
    "NF != values {" . \
    "  why = sprintf(\"line %d holds %d %s, not %d\"," . \
    "                NR, NF, NF == 1 ? \"value\" : \"values\", values); exit }" . \
    "{ for (i = 1; i <= NF; i++) if ($i !~ " . \
    "    /^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$/) {" . \
    "    word = substr($i, 1, 20); gsub(/\"/, \"\\047\", word);" . \
    "    why = sprintf(\"line %d holds %s, not a number\", NR, word); exit } }" . \
    "NR > steps { why = sprintf(\"more than %d lines\", steps); exit }" . \
    "{ text[NR] = $0 }" . \
    "END {" . \
    "  if (why == \"\" && NR < steps) why = sprintf(\"it ends after %d lines, not %d\", NR, steps);" . \
    "  if (NR == 0) print \"!no report on standard input\";" . \
    "  else if (why != \"\") print \"!not a report of the heat program: \" why;" . \
    "  else for (n = 1; n <= NR; n++) print text[n] }'"

# One datablock line per input line: standard input can be read only once.
set datafile separator "\n"
set datafile commentschars ""
set table $input
plot "< " . check using (strcol(1)) with table
unset table
set datafile separator whitespace
set datafile commentschars "#"

if (|$input| == 0) {
    print script . ": standard input could not be read (awk is needed)"
    exit status 1
}
if ($input[1][1:1] eq "!") {
    print script . ": " . $input[1][2:*]
    exit status 1
}

set print $history
do for [n = 1:steps] {
    print sprintf("%g %s%g", Tmin, $input[n], Tmax)
}
unset print
