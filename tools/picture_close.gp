# Closes the PNG that picture_open.gp opened, the last lines of a drawing script: the go-ahead
# that lets the picture replace the earlier one. The script fails if the picture did not reach
# its place; the writer has said why on standard error.

if (!tabulating) {
    system(keeper . " go " . quoted(drawing))
}
unset output
if (!tabulating && word(system("ls -di -- " . quoted(picture) . " 2>/dev/null"), 1) eq \
        word(replaced, 1)) {
    exit status 1
}
