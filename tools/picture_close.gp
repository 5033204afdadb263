# Closes the PNG that picture_open.gp opened, and fails if it did not reach its place; the shell
# that writes it has said why on standard error.

unset output
if (!tabulating && word(system("ls -di -- " . quoted(picture) . " 2>/dev/null"), 1) eq \
        word(replaced, 1)) {
    exit status 1
}
