# Opens the PNG `picture` for the drawing scripts beside this one, once they have set their
# terminal; picture_close.gp closes it. picture.sh writes it in a folder of its own beside the
# picture and moves it into place only once the drawing script has reached its last line and the
# PNG is whole, so that a failed, interrupted or killed draw leaves an earlier picture as it was,
# or none, and nothing else behind. Anything that stops it gives one line on standard error,
# naming the script, and exit status 1.
#
# With `tables` set to a folder, as in `gnuplot -e "tables = 'DIR/'" -c SCRIPT PICTURE.png`, no
# picture is made: each panel writes what it plots to a table in that folder instead, for the
# tests to check.

tabulating = exists("tables")
if (tabulating) {
    set output "/dev/null"
} else {
    keeper = "sh -- " . quoted(here . "picture.sh")
    drawing = system(keeper . " open " . quoted(picture) . " " . quoted(script))
    if (drawing eq "") {
        exit status 1
    }
    # The file that the picture is written to: once moved into place, the path holds that inode.
    written = word(system("ls -di -- " . quoted(drawing . "/picture.png") . " 2>/dev/null"), 1)
    # The writer runs in a session of its own, where neither a signal to this script's process
    # group nor the end of gnuplot can stop it before it has cleaned up.
    writer = keeper . " write " . quoted(drawing) . " " . quoted(picture) . " " . quoted(script)
    set output "| if command -v setsid >/dev/null 2>&1; then exec setsid -w " . writer . \
        "; else exec " . writer . "; fi"
    # Until then a signal to the whole group would end the writer too, and leave its folder behind.
    if (system(keeper . " started " . quoted(drawing)) ne "yes") {
        print script . ": cannot draw " . picture . ": the writer of the picture did not start"
        exit status 1
    }
}
