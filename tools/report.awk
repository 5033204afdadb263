# Checks that standard input is a whole report of the heat program, for tools/report.gp. Run as
#     head -c $((limit + 1)) | LC_ALL=C awk -v script=NAME -v steps=90 -v values=18 \
#         -v lowest=100 -v highest=400 -v limit=BYTES -f report.awk
# A report passes as `steps` lines of `values` numbers, each line rebuilt with one space between
# its values, so that line endings and spacing cannot change what is drawn. Anything else gives one
# line on standard error, "NAME: " and the first fault found, and a single "!" on standard output,
# and reading stops there.
#
# Accepted as they are: a line without its trailing space, CRLF line endings, blank lines after
# the last report line and a last line without its line break. Every temperature of a report lies
# between the fixed ends, `lowest` and `highest`; a value outside them is refused.

BEGIN {
    # Bytes outside printable ASCII are shown as \xHH, so that a message cannot be cut short or
    # change the terminal it is shown on.
    for (i = 1; i < 256; i++) {
        code[sprintf("%c", i)] = i
    }
    bytes = 0
    lines = 0
}

function refuse(why) {
    refused = why
    exit
}

function shown(word,    out, i, c) {
    if (length(word) > 20) {
        word = substr(word, 1, 20) "..."
    }
    out = ""
    for (i = 1; i <= length(word); i++) {
        c = substr(word, i, 1)
        if (c ~ /[ -~]/) {
            out = out c
        } else {
            out = out sprintf("\\x%02x", code[c] + 0)
        }
    }
    return out
}

{
    # At most limit + 1 bytes arrive; a last line without its line break is counted as if it had
    # one, so only an input of limit bytes or more gets past limit here.
    bytes += length($0) + 1
    if (bytes > limit) {
        refuse(sprintf("%d bytes or more, longer than any report", limit))
    }
    sub(/\r$/, "")
    if (NF == 0) {
        if (NR <= steps) {
            refuse(sprintf("line %d is empty", NR))
        }
        next
    }
    if (NR > steps) {
        refuse(sprintf("more than %d lines", steps))
    }
    for (i = 1; i <= NF; i++) {
        if ($i !~ /^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$/) {
            refuse(sprintf("line %d holds %s, not a number", NR, shown($i)))
        }
    }
    if (NF != values) {
        refuse(sprintf("line %d holds %d %s, not %d", NR, NF, NF == 1 ? "value" : "values", values))
    }
    for (i = 1; i <= NF; i++) {
        if ($i + 0 < lowest || $i + 0 > highest) {
            refuse(sprintf("line %d holds %s, outside the range %d to %d of every report", NR,
                $i, lowest, highest))
        }
    }
    $1 = $1
    text[++lines] = $0
}

END {
    if (refused == "" && lines == 0) {
        refused = "no report on standard input"
    } else if (refused == "" && lines < steps) {
        refused = sprintf("it ends after %d lines, not %d", lines, steps)
    }
    if (refused != "") {
        printf "%s: %s\n", script, refused > "/dev/stderr"
        print "!"
        exit 1
    }
    for (n = 1; n <= lines; n++) {
        print text[n]
    }
}
