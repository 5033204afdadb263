#!/usr/bin/env bash
# Brings everything that follows from the parameters up to date, from the top of the repository
# once the program is built in build/:
#     tools/refresh.sh
# rewrites tests/report.txt, the output shown under every command that README.md and docs/*.md
# show after "$ ", every marked figure, VALUE<!--name-->, and the two pictures in docs/; it
# never touches the prose around them, and a second run changes nothing.
#     tools/refresh.sh --check
# changes nothing, lists every place that a refresh would change, as FILE:LINE and what is stated
# and what is printed, and exits 1 if there is any; the pictures, whose bytes depend on gnuplot and
# its fonts, are left out. Any other failure gives one line on standard error and exit status 2,
# and leaves every file as it was. See docs/analysis.md, "Trying other parameters".
set -euo pipefail

die() {
    printf 'refresh.sh: %s\n' "$*" >&2
    exit 2
}

checking=no
case ${1:-} in
--check) checking=yes ;;
"") ;;
*) die "usage: tools/refresh.sh [--check]" ;;
esac
[ $# -le 1 ] || die "usage: tools/refresh.sh [--check]"
[ -f tools/refresh.sh ] && [ -f README.md ] || die "run it from the top of the repository"
[ -x build/heat ] || die "build the program first: there is no build/heat"
command -v gnuplot >/dev/null || die "gnuplot is needed, and it is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/refresh.XXXXXX") || die "cannot create a temporary folder"
trap 'rm -rf "$work"' EXIT
stale=0
installs=()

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

./build/heat >"$work/report.txt" || die "build/heat exited with status $?"
if differ tests/report.txt "$work/report.txt"; then
    echo "tests/report.txt: not the report that build/heat prints" >&2
    stale=$((stale + 1))
    install "$work/report.txt" tests/report.txt
fi

gnuplot tools/figures.gp >"$work/figures.txt" || die "tools/figures.gp failed"
[ -z "$(cut -d' ' -f1 "$work/figures.txt" | sort | uniq -d)" ] || die "figures.gp repeats a name"

# blocks FILE NEW NAME: FILE, known to the reader as NAME, with the output under each command it
# shows made what the command prints, run from here: the lines of the command's block, or, where
# the block is empty and a Markdown table follows it, that table. A command may fail only as a
# drawing script refuses its input. Each picture that a command draws in build/ is one of docs/.
fence='```'
draws='^(\./build/heat \| )?gnuplot -c tools/[a-z_]+\.gp build/([a-z_]+\.png)$'
drawn=()
blocks() {
    local file=$3 i n command start k status
    local -a lines output shown
    mapfile -t lines <"$1"
    n=${#lines[@]}
    : >"$2"
    for ((i = 0; i < n; i++)); do
        printf '%s\n' "${lines[i]}" >>"$2"
        [ "${lines[i]}" = "$fence" ] && [ "${lines[i + 1]:-}" != "${lines[i + 1]#\$ }" ] || continue
        command=${lines[i + 1]#\$ }
        printf '%s\n' "${lines[i + 1]}" >>"$2"
        status=0
        (bash -c "$command") >"$work/out" 2>&1 </dev/null || status=$?
        if [ "$status" -ne 0 ] && ! grep -q '^[a-z_]*\.gp: ' "$work/out"; then
            die "$file:$((i + 2)): $command: exit status $status: $(head -c 200 "$work/out")"
        fi
        if [ "$status" -eq 0 ] && [[ $command =~ $draws ]]; then
            drawn+=("${BASH_REMATCH[2]}")
        fi
        mapfile -t output <"$work/out"
        # What is shown now: the block's lines, or else the table after it.
        start=$((i + 2))
        for ((i += 2; i < n; i++)); do
            [ "${lines[i]}" != "$fence" ] || break
        done
        if [ "$i" -gt "$start" ] || [ "${#output[@]}" -eq 0 ] || [ "${output[0]:0:1}" != '|' ]; then
            shown=("${lines[@]:start:i-start}")
            [ "${#output[@]}" -eq 0 ] || printf '%s\n' "${output[@]}" >>"$2"
            printf '%s\n' "$fence" >>"$2"
        else
            printf '%s\n' "$fence" >>"$2"
            for ((i++; i < n; i++)); do
                [ -z "${lines[i]}" ] || break
                printf '\n' >>"$2"
            done
            start=$i
            for (( ; i < n; i++)); do
                [ "${lines[i]:0:1}" = '|' ] || break
            done
            shown=("${lines[@]:start:i-start}")
            printf '%s\n' "${output[@]}" >>"$2"
            i=$((i - 1))
        fi
        for ((k = 0; k < ${#shown[@]} || k < ${#output[@]}; k++)); do
            [ "${shown[k]-(nothing)}" != "${output[k]-(nothing)}" ] || continue
            printf '%s:%d: %s: shows "%s", prints "%s"\n' "$file" $((start + k + 1)) "$command" \
                "${shown[k]-(nothing)}" "${output[k]-(nothing)}" >&2
            stale=$((stale + 1))
        done
    done
}

: >"$work/marked"
number=0
for file in README.md docs/*.md; do
    number=$((number + 1))
    status=0
    awk -v document="$file" -v marked="$work/marked" -f tools/marks.awk "$work/figures.txt" \
        "$file" >"$work/marked.$number" 2>"$work/faults" || status=$?
    [ "$status" -le 1 ] || die "tools/marks.awk failed on $file"
    if [ "$status" -eq 1 ]; then
        cat "$work/faults" >&2
        stale=$((stale + $(wc -l <"$work/faults")))
        # A stale value is mended; any other fault is still there once the values are rewritten.
        awk -v document="$file" -v marked=/dev/null -f tools/marks.awk "$work/figures.txt" \
            "$work/marked.$number" >/dev/null 2>"$work/faults" ||
            die "a marked figure that no refresh can mend: $(head -n 1 "$work/faults")"
    fi
    blocks "$work/marked.$number" "$work/new.$number" "$file"
    differ "$file" "$work/new.$number" && install "$work/new.$number" "$file"
done
while read -r name value; do
    if ! grep -qx -- "$name" "$work/marked"; then
        die "figures.gp prints $name, $value, and no document marks it"
    fi
done <"$work/figures.txt"

if [ "$checking" = yes ]; then
    [ "$stale" -eq 0 ] || {
        echo "refresh.sh: $stale places are not up to date; tools/refresh.sh mends them" >&2
        exit 1
    }
    exit 0
fi

for picture in "${drawn[@]}"; do
    ! differ "docs/$picture" "build/$picture" || install "build/$picture" "docs/$picture"
done

# Each file is replaced whole: copied beside itself first, with its mode, then renamed over it.
for ((k = 0; k < ${#installs[@]}; k += 2)); do
    target=${installs[k + 1]}
    temporary=$(mktemp "$(dirname "$target")/.refresh.XXXXXX") || die "cannot write beside $target"
    mode=$(printf %o $((0666 & ~0$(umask))))
    [ ! -e "$target" ] || mode=$(stat -c %a "$target")
    if ! cat "${installs[k]}" >"$temporary" || ! chmod "$mode" "$temporary" ||
        ! mv -f -T "$temporary" "$target"; then
        rm -f "$temporary"
        die "$target could not be replaced"
    fi
    echo "refreshed $target"
done
