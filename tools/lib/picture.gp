# The start of the two drawing scripts, loaded after rod.gp with `usage` set to how the script is
# run and `named` to the picture's path, its one argument, or "" if it was not given as the only
# one. The PNG is drawn with the pngcairo terminal.
# Each script sets its terminal and then its output to `picture`, only once its input has been
# accepted, so that a refused input leaves an earlier picture as it was.
#
# With `tables` set to a folder, as in `gnuplot -e "tables = 'DIR/'" -c SCRIPT PICTURE.png`, no
# picture is made: each panel writes what it plots to a table in that folder instead (table.gp),
# for the tests to check.

if (named eq "") {
    print "usage: " . usage
    exit status 1
}
if (strstrt(GPVAL_TERMINALS . " ", " pngcairo ") == 0) {
    print script . ": this gnuplot has no pngcairo terminal to draw the PNG with"
    exit status 1
}
tabulating = exists("tables")
picture = tabulating ? "/dev/null" : named
