#!/usr/bin/env bash
# Brings everything that follows from the parameters up to date, from the top of the repository
# once the program is built in build/:
#     tools/refresh.sh
# rewrites tests/report.txt, the output shown under every command that README.md and docs/*.md
# show after "$ ", every marked figure, VALUE<!--name-->, and the two pictures in docs/; it
# never touches the prose around them, and a second run changes nothing. A command's output is
# shown in its code block, after the command, or, where it is a table, between the lines
# <!--output--> and <!--/output--> that follow the block.
#     tools/refresh.sh --check
# changes nothing, lists every place that a refresh would change, as FILE:LINE and what is stated
# and what is printed, and exits 1 if there is any; the pictures, whose bytes depend on gnuplot and
# its fonts, are left out and not drawn.
#     tools/refresh.sh --pictures
# prints the commands that draw the documents' pictures, one a line, as the documents show them.
#
# Every file is replaced whole and all of them together: each new file is written beside its
# target first, and only once all are written are they renamed over their targets. Any failure,
# or an interrupt (INT, TERM, HUP) before the renames, gives one line on standard error and exit
# status 2, changes nothing, and leaves no temporary file behind. A second refresh while one is
# running refuses to start. See docs/analysis.md, "Trying other parameters".
#
# A sentence marked with <!--claim:NAME--> says something that follows from the numbers, and
# figures.gp evaluates it. Each that fails for the parameters is listed, after everything else is
# brought up to date, as "FILE:LINE: WHAT IT SAYS no longer holds: WHY", and the status is then 1,
# with --check as without it.
set -euo pipefail

say() {
    printf 'refresh.sh: %s\n' "$*" >&2
}
die() {
    say "$*"
    exit 2
}

usage="usage: tools/refresh.sh [--check | --pictures]"
mode=refresh
case ${1:-} in
--check) mode=check ;;
--pictures) mode=pictures ;;
"") ;;
*) die "$usage" ;;
esac
[ $# -le 1 ] || die "$usage"
[ -f tools/refresh.sh ] && [ -f README.md ] || die "run it from the top of the repository"
documents=(README.md docs/*.md)

# The documents' commands that draw a picture into build/, the picture named last.
draws='^(\./build/heat \| )?tools/picture\.sh tools/[a-z_]+\.gp build/([a-z_]+\.png)$'
if [ "$mode" = pictures ]; then
    sed -n 's/^\$ //p' "${documents[@]}" | grep -E "$draws" || true
    exit 0
fi

[ -x build/heat ] || die "build the program first: there is no build/heat"
command -v gnuplot >/dev/null || die "gnuplot is needed, and it is not installed"
# Everything below follows from the parameters and the program: first, that both copies of the
# parameters agree and the program was built from main.cpp as it is.
mismatch=$(sh tools/lib/parameters.sh . --agree 2>&1) || die "$(tr '\n' ';' <<<"$mismatch" | sed 's/;$//; s/;/; /g')"
[ ! main.cpp -nt build/heat ] || die "build/heat is older than main.cpp: build it again"
# A time step above this grid's stability limit is said before anything else: much of what the
# documents say then no longer holds.
beyond=$(cd tools && gnuplot 2>&1 <<'EOF'
caller = "./refresh.gp"
load "./lib/rod.gp"
set print "-"
if (time_step > rod_limit_step) {
    print sprintf("time step %g is above this grid's stability limit, %g", time_step, \
        down_to(rod_limit_step, 6))
}
EOF
) || die "tools/lib/rod.gp cannot be read: $(tail -n 1 <<<"$beyond")"
[ -z "$beyond" ] || say "$beyond"
command -v flock >/dev/null || die "flock is needed, and it is not installed"
# The repository's top folder is never replaced, so its lock holds for the whole run.
exec 9<.
flock -n 9 || die "another refresh is running in this repository"

work=
temporaries=()
cleanup() {
    # The documents' commands, started below, end before their folder goes.
    wait
    [ -z "$work" ] || rm -rf -- "$work"
    [ ${#temporaries[@]} -eq 0 ] || rm -f -- "${temporaries[@]}"
}
trap cleanup EXIT
interrupted() {
    trap - INT TERM HUP
    die "interrupted: nothing was changed"
}
trap interrupted INT TERM HUP

work=$(mktemp -d "${TMPDIR:-/tmp}/refresh.XXXXXX") || die "cannot create a temporary folder"
stale=0
installs=()
# Every stale place, listed on standard error only once the run has done all it has to.
: >"$work/listing"

# install NEW FILE: FILE is to become NEW, once everything is known to be sound. A symbolic link
# is not followed, nor replaced.
install() {
    [ ! -L "$2" ] || die "$2 is a symbolic link"
    installs+=("$1" "$2")
}

# differ FILE NEW: whether NEW is not what FILE holds.
differ() {
    ! cmp -s "$1" "$2"
}

status=0
./build/heat >"$work/report.txt" || status=$?
[ "$status" -eq 0 ] || die "build/heat exited with status $status"
if differ tests/report.txt "$work/report.txt"; then
    echo "tests/report.txt: not the report that build/heat prints" >>"$work/listing"
    stale=$((stale + 1))
    install "$work/report.txt" tests/report.txt
fi

# Every command that the documents show, started at once, in the order they stand in, while the
# figures are computed: command k's output in $work/command.k and its exit status in
# $work/command.k.status. A check leaves out a picture that is drawn, which prints nothing.
fence='```'
commands=0
for file in "${documents[@]}"; do
    mapfile -t lines <"$file"
    for ((i = 0; i < ${#lines[@]}; i++)); do
        [ "${lines[i]}" = "$fence" ] && [[ ${lines[i + 1]:-} == '$ '* ]] || continue
        command=${lines[i + 1]#\$ }
        commands=$((commands + 1))
        if [ "$mode" = check ] && [[ $command =~ $draws ]] && [ "${lines[i + 2]:-}" = "$fence" ]; then
            : >"$work/command.$commands"
            echo 0 >"$work/command.$commands.status"
        else
            (
                status=0
                bash -c "$command" >"$work/command.$commands" 2>&1 </dev/null || status=$?
                echo "$status" >"$work/command.$commands.status"
            ) &
        fi
        # On to the block's end, as blocks() below goes.
        for ((i += 2; i < ${#lines[@]}; i++)); do
            [ "${lines[i]}" != "$fence" ] || break
        done
    done
done

gnuplot tools/figures.gp >"$work/figures.txt" 2>"$work/said" ||
    die "tools/figures.gp failed: $(grep . "$work/said" | tail -n 1)"
[ -z "$(cut -d' ' -f1 "$work/figures.txt" | sort | uniq -d)" ] || die "figures.gp repeats a name"

# masked TEXT: TEXT with every number in it made N, to tell one refusal from another.
masked() {
    sed -E 's/[0-9]+([.][0-9]+)?/N/g' <<<"$1"
}

# blocks FILE NEW NAME: FILE, known to the reader as NAME, with the output under each command it
# shows made what the command printed, the commands counted from the last one before. A command
# may fail only where what it shows is one line of a drawing script's refusal, and then only with
# such a refusal. Each picture that a command draws in build/ is one of docs/.
drawn=()
ran=0
blocks() {
    local file=$3 i n command start end k status
    local -a lines output shown
    mapfile -t lines <"$1"
    n=${#lines[@]}
    : >"$2"
    for ((i = 0; i < n; i++)); do
        printf '%s\n' "${lines[i]}" >>"$2"
        [ "${lines[i]}" = "$fence" ] && [[ ${lines[i + 1]:-} == '$ '* ]] || continue
        command=${lines[i + 1]#\$ }
        printf '%s\n' "${lines[i + 1]}" >>"$2"
        # What is shown now: the block's lines after the command, or the lines between the output
        # markers after the block.
        start=$((i + 2))
        for ((end = start; end < n; end++)); do
            [ "${lines[end]}" != "$fence" ] || break
        done
        [ "$end" -lt "$n" ] || die "$file:$((i + 1)): a code block without its end"
        local table=no
        if [ "$end" -eq "$start" ] && [ "${lines[end + 1]-x}" = "" ] &&
            [ "${lines[end + 2]:-}" = "<!--output-->" ]; then
            table=yes
            start=$((end + 3))
            for ((end = start; end < n; end++)); do
                [ "${lines[end]}" != "<!--/output-->" ] || break
            done
            [ "$end" -lt "$n" ] || die "$file:$((start - 1)): <!--output--> without its <!--/output-->"
        fi
        shown=("${lines[@]:start:end-start}")

        ran=$((ran + 1))
        status=$(cat "$work/command.$ran.status")
        mapfile -t output <"$work/command.$ran"
        if [ "$status" -ne 0 ]; then
            [ "${#shown[@]}" -eq 1 ] && [ "${#output[@]}" -eq 1 ] &&
                [[ ${shown[0]} =~ ^[a-z_]+\.gp:\  ]] &&
                [ "$(masked "${shown[0]}")" = "$(masked "${output[0]}")" ] ||
                die "$file:$((i + 2)): $command: exit status $status: $(head -n 1 "$work/command.$ran" | head -c 200)"
        elif [[ $command =~ $draws ]]; then
            drawn+=("${BASH_REMATCH[2]}")
        fi

        if [ "$table" = yes ]; then
            printf '%s\n\n<!--output-->\n' "$fence" >>"$2"
        fi
        [ "${#output[@]}" -eq 0 ] || printf '%s\n' "${output[@]}" >>"$2"
        if [ "$table" = yes ]; then
            printf '%s\n' "<!--/output-->" >>"$2"
        else
            printf '%s\n' "$fence" >>"$2"
        fi
        for ((k = 0; k < ${#shown[@]} || k < ${#output[@]}; k++)); do
            [ "${shown[k]-(nothing)}" != "${output[k]-(nothing)}" ] || continue
            printf '%s:%d: %s: shows "%s", prints "%s"\n' "$file" $((start + k + 1)) "$command" \
                "${shown[k]-(nothing)}" "${output[k]-(nothing)}" >>"$work/listing"
            stale=$((stale + 1))
        done
        i=$end
    done
}

: >"$work/marked"
: >"$work/stale"
: >"$work/claims"
number=0
for file in "${documents[@]}"; do
    number=$((number + 1))
    status=0
    awk -v document="$file" -v marked="$work/marked" -v claims="$work/claims" -f tools/lib/marks.awk \
        "$work/figures.txt" "$file" >"$work/marked.$number" 2>"$work/faults" || status=$?
    [ "$status" -le 1 ] || die "tools/lib/marks.awk failed on $file"
    if [ "$status" -eq 1 ]; then
        # A stale value is mended; any other fault is still there once the values are rewritten.
        awk -v document="$file" -v marked=/dev/null -v claims=/dev/null -f tools/lib/marks.awk \
            "$work/figures.txt" "$work/marked.$number" >/dev/null 2>"$work/unmended" ||
            die "a marked figure that no refresh can mend: $(head -n 1 "$work/unmended")"
        cat "$work/faults" >>"$work/stale"
    fi
done
while read -r name value; do
    grep -qx -- "$name" "$work/marked" && continue
    case $name in
    claim:*) die "figures.gp evaluates the claim ${name#claim:}, and no document marks it" ;;
    *) die "figures.gp prints $name, $value, and no document marks it" ;;
    esac
done <"$work/figures.txt"
# Every marker is sound: the stale figures are listed, and the commands' outputs taken in.
if [ -s "$work/stale" ]; then
    cat "$work/stale" >>"$work/listing"
    stale=$((stale + $(wc -l <"$work/stale")))
fi
wait
number=0
for file in "${documents[@]}"; do
    number=$((number + 1))
    blocks "$work/marked.$number" "$work/new.$number" "$file"
    if differ "$file" "$work/new.$number"; then
        install "$work/new.$number" "$file"
    fi
done

if [ "$mode" = check ]; then
    cat "$work/listing" "$work/claims" >&2
    if [ "$stale" -gt 0 ]; then
        if [ "$stale" -eq 1 ]; then
            say "1 place is not up to date; tools/refresh.sh mends it"
        else
            say "$stale places are not up to date; tools/refresh.sh mends them"
        fi
        exit 1
    fi
    [ ! -s "$work/claims" ] || exit 1
    exit 0
fi

for picture in "${drawn[@]}"; do
    if differ "docs/$picture" "build/$picture"; then
        install "build/$picture" "docs/$picture"
    fi
done

# Each new file beside its target, with the target's mode; then all the renames at once, which
# an interrupt can no longer split: it is acted on once they are done.
mode_for_new=$(printf %o $((0666 & ~0$(umask))))
for ((k = 0; k < ${#installs[@]}; k += 2)); do
    target=${installs[k + 1]}
    temporary=$(mktemp "$(dirname "$target")/.refresh.XXXXXX" 2>/dev/null) ||
        die "cannot write beside $target: nothing was changed"
    temporaries+=("$temporary")
    mode=$mode_for_new
    [ ! -e "$target" ] || mode=$(stat -c %a "$target")
    cat "${installs[k]}" >"$temporary" 2>/dev/null && chmod "$mode" "$temporary" ||
        die "cannot write beside $target: nothing was changed"
done
caught=
trap 'caught=${caught:-130}' INT
trap 'caught=${caught:-143}' TERM
trap 'caught=${caught:-129}' HUP
for ((k = 0; k < ${#installs[@]}; k += 2)); do
    mv -f -T "${temporaries[k / 2]}" "${installs[k + 1]}" ||
        die "${installs[k + 1]} could not be replaced"
    echo "refreshed ${installs[k + 1]}"
done
temporaries=()
cat "$work/listing" "$work/claims" >&2
[ -z "$caught" ] || exit "$caught"
# The figures are up to date; a sentence that no longer holds is for its author to rewrite.
[ ! -s "$work/claims" ] || exit 1
