# Brings the marked figures of a document up to date, for tools/refresh.sh, and tells the claims
# of its sentences that no longer hold:
#     awk -v document=NAME -v marked=LIST -v claims=FAILED -f marks.awk FIGURES DOCUMENT >NEW
# FIGURES holds `name value` lines, as figures.gp prints them. A figure stands in a document as
# VALUE<!--name-->, VALUE on the same line as its marker, and NEW is DOCUMENT with each VALUE
# made the printed one; nothing else changes. The stated VALUE is the whole figure before the
# marker: the longest text of the printed value's form, its numbers with their signs, digits,
# separators and exponents, and its words as they are, preceded by no further part of a number.
# Each stale or faulty place gives one line on standard error, "NAME:LINE: ...", and the status
# is then 1. The name of every figure marked is appended to LIST.
#
# A sentence whose truth follows from the numbers ends with the marker <!--claim:NAME-->, and
# FIGURES holds `claim:NAME holds: WHAT IT SAYS` or `claim:NAME fails: WHAT IT SAYS: WHY`, as
# figures.gp evaluates it for the parameters. For each that fails, the line
# "NAME:LINE: WHAT IT SAYS no longer holds: WHY" is appended to FAILED; the text is not changed.

BEGIN {
    number = "[-+]?[0-9]+(,[0-9][0-9][0-9])*([.][0-9]+)?(e[-+]?[0-9]+)?"
    faults = 0
}

function fault(why) {
    printf "%s:%d: %s\n", document, FNR, why > "/dev/stderr"
    faults++
}

function literal(text) {
    gsub(/[][\\^$.|()*+?{}\/]/, "\\\\&", text)
    return text
}

# The printed value's form as a pattern: each number in it stands for any number, and a list,
# "A, B and C", for a list of any length.
function form(value,    pattern, text) {
    pattern = ""
    text = value
    while (match(text, number)) {
        pattern = pattern literal(substr(text, 1, RSTART - 1)) "\001"
        text = substr(text, RSTART + RLENGTH)
    }
    pattern = pattern literal(text)
    gsub(/(\001, )+\001 and \001/, "(\001, )*\001 and \001", pattern)
    gsub(/\001/, "(" number ")", pattern)
    return pattern
}

NR == FNR {
    name = $1
    sub(/^[^ ]* /, "")
    printed[name] = $0
    shape[name] = form($0)
    next
}

{
    out = ""
    rest = $0
    while ((at = index(rest, "<!--")) > 0) {
        before = substr(rest, 1, at - 1)
        rest = substr(rest, at + 4)
        end = index(rest, "-->")
        if (end == 0) {
            fault("a marker without its end")
            out = out before "<!--"
            continue
        }
        name = substr(rest, 1, end - 1)
        rest = substr(rest, end + 3)
        marker = "<!--" name "-->"
        # The bounds of a command's output, refresh.sh's, are no figures.
        if (name == "output" || name == "/output") {
            out = out before marker
            continue
        }
        print name >> marked
        if (name ~ /^claim:/) {
            if (!(name in printed)) {
                fault(sprintf("%s is marked, but figures.gp evaluates no claim of that name",
                    substr(name, 7)))
            } else if (printed[name] ~ /^fails: /) {
                said = substr(printed[name], 8)
                printf "%s:%d: %s no longer holds: %s\n", document, FNR,
                    substr(said, 1, index(said, ": ") - 1), substr(said, index(said, ": ") + 2) >> claims
            } else if (printed[name] !~ /^holds: /) {
                fault(sprintf("claim %s is neither held nor failed: %s", substr(name, 7), printed[name]))
            }
            out = out before marker
            continue
        }
        if (!(name in printed)) {
            fault(sprintf("%s is marked, but figures.gp prints no figure of that name", name))
            out = out before marker
            continue
        }
        if (!match(before, shape[name] "$") ||
            (RSTART > 1 && substr(before, RSTART - 1, 1) ~ /[-+0-9.,]/)) {
            fault(sprintf("%s: no whole figure of the form \"%s\" stands before its marker",
                name, printed[name]))
            out = out before marker
            continue
        }
        stated = substr(before, RSTART)
        if (stated != printed[name]) {
            fault(sprintf("%s: the text says %s, figures.gp prints %s", name, stated,
                printed[name]))
        }
        out = out substr(before, 1, RSTART - 1) printed[name] marker
    }
    print out rest
}

END {
    exit faults > 0
}
