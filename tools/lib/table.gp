# Writes the datablock $table, what one panel plots, to the file `table` in the folder `tables`,
# for the drawing scripts in their tabulating mode (picture.gp). gnuplot does not notice a
# failed write, so the file's size is checked: a table that cannot be written in full fails the
# script with one line naming it, as the other outputs do.

set print tables . table
print $table
unset print
# print ends a datablock with a blank line of its own.
size = 1
do for [k = 1:|$table|] {
    size = size + strlen($table[k]) + 1
}
if (real(system("wc -c <" . quoted(tables . table) . " 2>/dev/null || echo -1")) != size) {
    print script . ": the table " . table . " could not be written in full"
    exit status 1
}
