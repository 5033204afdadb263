# Writes the datablock $out to standard output, for the scripts beside this one to load last.
# gnuplot itself does not notice a failed write, so the shell writes it: if the output cannot be
# written in full (a full disk, a file-size limit, a closed output), one line on standard error
# names the script, and the exit status is 1. The shell ignores SIGPIPE and SIGXFSZ, since gnuplot
# takes a shell ended by a signal for one that succeeded.

unset print
command = "trap '' PIPE XFSZ; printf '%s\\n'"
do for [k = 1:|$out|] {
    command = command . " " . quoted($out[k])
}
system command . " 2>/dev/null"
if (GPVAL_SYSTEM_ERRNO != 0) {
    print script . ": the output could not be written in full"
    exit status 1
}
