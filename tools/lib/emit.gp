# Writes the datablock $out to standard output, for the scripts in tools/ to load last.
# gnuplot itself does not notice a failed write, so a printf of its own writes it: if the output
# cannot be written in full (a full disk, a file-size limit, a closed output), one line on standard
# error names the script, and the exit status is 1. A reader that has left early, as `head` does,
# is no failure to report: the script then ends quietly with status 141, as a program ended by
# SIGPIPE does in the shell. gnuplot ignores SIGPIPE, and so its printf sees a broken pipe as an
# error, told apart by its message; SIGXFSZ is ignored too, so that a file-size limit is one.

unset print
command = "trap '' XFSZ; exec 3>&1; problem=$(LC_ALL=C env printf '%s\\n'"
do for [k = 1:|$out|] {
    command = command . " " . quoted($out[k])
}
system command . " 2>&1 >&3 3>&-); status=$?; case $problem in *'Broken pipe'*) exit 141 ;; esac; " . \
    "exit $status"
if (GPVAL_SYSTEM_ERRNO == 141) {
    exit status 141
}
if (GPVAL_SYSTEM_ERRNO != 0) {
    print script . ": the output could not be written in full"
    exit status 1
}
