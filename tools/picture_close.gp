# Closes the PNG that picture_open.gp opened, the last lines of a drawing script: the go-ahead
# that lets the picture replace the earlier one. The script fails unless the path then holds the
# file that the picture was written to; the writer has said why on standard error.

if (!tabulating) {
    system(keeper . " go " . quoted(drawing))
}
unset output
if (!tabulating && (written eq "" || \
        system(keeper . " placed " . quoted(picture) . " " . quoted(written)) ne "yes")) {
    exit status 1
}
