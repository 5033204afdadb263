# Opens the PNG `picture` for the drawing scripts beside this one, once they have set their
# terminal; picture_close.gp closes it. picture.sh writes it under a temporary name in its own
# folder and moves it into place only once it is whole, so that a failed or interrupted draw
# leaves an earlier picture as it was, or none, and nothing else behind. Anything that stops it
# gives one line on standard error, naming the script, and exit status 1.
#
# With `tables` set to a folder, as in `gnuplot -e "tables = 'DIR/'" -c SCRIPT PICTURE.png`, no
# picture is made: each panel writes what it plots to a table in that folder instead, for the
# tests to check.

tabulating = exists("tables")
if (tabulating) {
    set output "/dev/null"
} else {
    keeper = "sh " . quoted(here . "picture.sh")
    problem = system(keeper . " check " . quoted(picture) . " " . quoted(script))
    if (problem ne "") {
        print script . ": cannot draw " . picture . ": " . problem
        exit status 1
    }
    # The file it replaces, if any: moving the new picture into place gives the path a new inode.
    replaced = system("ls -di -- " . quoted(picture) . " 2>/dev/null")
    set output "| " . keeper . " keep " . quoted(picture) . " " . quoted(script)
}
