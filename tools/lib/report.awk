# Checks that standard input is a whole report of the heat program, for report.gp beside it. Run as
#     { head -c LIMIT; echo x; } | LC_ALL=C script=NAME awk -v steps=90 -v values=18 \
#         -v lowest=100 -v highest=400 -v limit=LIMIT -f report.awk
# A report passes as `steps` lines of `values` numbers, each line rebuilt with one space between
# its values, so that line endings and spacing cannot change what is drawn. Anything else gives one
# line on standard error, "NAME: " and the first fault found, and a single "!" on standard output,
# and reading stops there. NAME comes from the environment, where no escape in it is interpreted.
#
# Accepted as they are: a line without its trailing space, CRLF line endings, blank lines after
# the last report line and a last line without its line break. Every temperature of a report lies
# within the range of the fixed ends and the start, `lowest` to `highest`; a value outside it is
# refused. An input of
# LIMIT bytes or more is refused.
#
# The "x" after the input ends its last record, whether or not the input ended with a line break:
# each record is taken only once the next has arrived, and the last one without its "x" is a line
# without a line break, or nothing if the input ended with one. So every byte is counted exactly.

BEGIN {
    # Bytes outside printable ASCII are shown as \xHH, so that a message cannot be cut short or
    # change the terminal it is shown on.
    for (i = 1; i < 256; i++) {
        code[sprintf("%c", i)] = i
    }
    bytes = 0
    lines = 0
    line = 0
    held = 0
    script = ENVIRON["script"]
}

# Keeps the first fault found; `exit` leaves the input unread, but within END it would end awk
# before the fault is told, so there the caller returns instead.
function refuse(why) {
    refused = why
    if (!ending) {
        exit
    }
    return 1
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

# A value as gnuplot reads it back as the same number: kept where it is a short plain decimal
# without leading zeros, and otherwise written anew, since gnuplot takes 0250 for octal, refuses
# 2e2 and cuts a data line at 1,024 characters.
function plain(word,    out, digits) {
    if (length(word) <= 17 && word ~ /^-?(0|[1-9][0-9]*)([.][0-9]+)?$/) {
        return word
    }
    # The fewest digits that still spell the same double.
    for (digits = 15; digits < 17; digits++) {
        out = sprintf("%." digits "g", word + 0)
        if (out + 0 == word + 0) {
            break
        }
    }
    out = sprintf("%." digits "g", word + 0)
    if (out ~ /e/ && out !~ /[.]/) {
        sub(/e/, ".0e", out)
    }
    return out
}

# One line of the input, with `ended` 1 if a line break followed it.
function take(record, ended,    i) {
    line++
    bytes += length(record) + ended
    if (bytes >= limit) {
        return refuse(sprintf("%d bytes or more, longer than any report", limit))
    }
    $0 = record
    sub(/\r$/, "")
    if (NF == 0) {
        if (line <= steps) {
            return refuse(sprintf("line %d is empty", line))
        }
        return
    }
    if (line > steps) {
        return refuse(sprintf("more than %d lines", steps))
    }
    for (i = 1; i <= NF; i++) {
        if ($i !~ /^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$/) {
            return refuse(sprintf("line %d holds %s, not a number", line, shown($i)))
        }
    }
    if (NF != values) {
        return refuse(sprintf("line %d holds %d %s, not %d", line, NF, NF == 1 ? "value" : "values",
            values))
    }
    for (i = 1; i <= NF; i++) {
        if ($i + 0 < lowest || $i + 0 > highest) {
            return refuse(sprintf("line %d holds %s, outside the range %g to %g of every report",
                line, $i, lowest, highest))
        }
        $i = plain($i)
    }
    text[++lines] = $0
}

{
    record = $0
    if (held) {
        take(previous, 1)
    }
    previous = record
    held = 1
}

END {
    ending = 1
    if (refused == "" && held) {
        sub(/x$/, "", previous)
        if (previous != "") {
            take(previous, 0)
        }
    }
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
