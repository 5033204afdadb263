#!/usr/bin/env bash
# The file side of the scripts: where tools/picture.sh puts a picture and what it leaves when a draw
# fails or is stopped, the scripts' failed writes and the paths they are run from, and how
# tools/refresh.sh replaces the documents. Commands of the test's own on PATH act between two steps
# where a case needs it, so that nothing depends on winning a race. Run as tests/lib.sh says.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# state PATH: what is at PATH itself, a symbolic link not followed: its type, inode and contents.
state() {
    if [ -L "$1" ]; then
        echo "link $(stat -c %i "$1") to $(readlink "$1")"
    elif [ -f "$1" ]; then
        echo "file $(stat -c %i "$1") $(cksum <"$1")"
    else
        stat -c '%F %i' "$1"
    fi
}

# earlier PICTURE: an earlier picture at PICTURE, for a draw that must leave it as it was.
earlier() {
    rm -rf "$1"
    printf 'an earlier picture\n' >"$1"
}

# expect_earlier NAME PICTURE: the earlier picture is still there, and nothing beside it.
expect_earlier() {
    [ "$(cat "$2")" = "an earlier picture" ] || fail "$1: the earlier picture changed"
    expect_no_leftovers "$(dirname "$2")"
}

# The picture goes to the path named and nowhere else. A path that is not a regular file, a
# symbolic link among them, is refused before anything is drawn and stays as it was. What appears
# at the path while the picture is drawn never takes the picture elsewhere: found before the move,
# it is refused; appearing as the picture is moved, it is replaced, not followed. A move that
# fails fails the draw with one line, whatever the locale. Each case leaves a folder and a file of
# the test's own as they were.
picture_path() {
    local picture=$work/pictures/p.png folder=$work/folder target=$work/target
    local name make why status before
    mkdir "$work/pictures" "$folder"
    printf 'a file of its own\n' >"$target"
    while IFS=$'\t' read -r name make why; do
        rm -rf "$picture"
        picture=$picture folder=$folder target=$target sh -c "$make"
        before=$(state "$picture")
        status=0
        "$tools/picture.sh" "$dot" "$picture" >"$work/out" 2>"$work/err" || status=$?
        expect_failure "$name" "$status" "picture.sh: cannot draw $picture: $picture $why"
        [ "$(state "$picture")" = "$before" ] || fail "$name: the path changed"
        expect_no_leftovers "$work/pictures"
    done < <(rows <<'EOF'
# name	what is at the path, made by a shell command	why it is refused
a FIFO	mkfifo "$picture"	is not a regular file
a folder	mkdir "$picture"	is not a regular file
a symbolic link to a file	ln -s "$target" "$picture"	is a symbolic link
a symbolic link to a folder	ln -s "$folder" "$picture"	is a symbolic link
a dangling symbolic link	ln -s "$folder/none.png" "$picture"	is a symbolic link
EOF
    )
    status=0
    "$tools/picture.sh" "$dot" "$work/nowhere/s.png" >"$work/out" 2>"$work/err" ||
        status=$?
    expect_failure "a picture in a folder that does not exist" "$status" \
        "picture.sh: cannot draw $work/nowhere/s.png: there is no folder $work/nowhere"
    [ ! -e "$work/nowhere" ] || fail "the folder was made"

    # draw NAME [LINE]: a draw over an earlier picture with the fake commands in $work/bin; it must
    # fail with LINE on standard error, or else succeed silently.
    draw() {
        earlier "$picture"
        status=0
        PATH=$work/bin:$PATH LC_ALL=de_DE.UTF-8 plant_at=$picture plant_folder=$folder \
            "$tools/picture.sh" "$dot" "$picture" >"$work/out" 2>"$work/err" || status=$?
        rm -rf "${work:?}/bin"
        if [ $# -gt 1 ]; then
            expect_failure "$1" "$status" "$2"
        else
            [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "$1: status $status: $(cat "$work/err")"
        fi
        [ -z "$(ls -A "$folder")" ] || fail "$1: the picture went into the folder"
        [ "$(cat "$target")" = "a file of its own" ] || fail "$1: the file changed"
        expect_no_leftovers "$work/pictures"
    }
    # shellcheck disable=SC2016 # the fake commands expand these when they run
    {
        fake mktemp 'rm -f "$plant_at"; ln -s "$plant_folder" "$plant_at"'
        draw "a symbolic link to a folder after the check" \
            "picture.sh: cannot draw $picture: $picture is a symbolic link"
        [ "$(readlink "$picture")" = "$folder" ] || fail "the link after the check was replaced: $(state "$picture")"
        fake mv 'rm -f "$plant_at"; ln -s "$plant_folder" "$plant_at"'
        draw "a symbolic link to a folder as the picture is moved"
        expect_picture "$picture" "$dot"
        fake mv 'echo "mv: cannot move: Operation not permitted" >&2; exit 1'
        draw "a failed move" "picture.sh: the picture could not be moved into place at $picture"
        expect_earlier "a failed move" "$picture"
    }
    echo "every path went where it should"
}

# A draw that fails leaves an earlier picture as it was and nothing else, with one line: a
# refused input, to an earlier picture and to a new one; a file-size limit, with SIGXFSZ as a
# user's shell leaves it; and gnuplot's own failure. Then the tables: the panels' tables under a
# file-size limit, and every script that prints, on a full disk, under a file-size limit, on a
# closed standard output and to a reader that has gone.
failed_writes() {
    local status picture=$work/pictures/p.png steps
    steps=$(parameter steps)
    mkdir "$work/pictures"
    earlier "$picture"
    status=0
    head -3 "$report" | "$tools/picture.sh" "$tools/temperature.gp" "$picture" >"$work/out" \
        2>"$work/err" || status=$?
    expect_failure "a refused input, over an earlier picture" "$status" \
        "temperature.gp: it ends after 3 lines, not $steps"
    expect_earlier "a refused input" "$picture"
    status=0
    head -3 "$report" | "$tools/picture.sh" "$tools/temperature.gp" "$work/pictures/new.png" \
        >"$work/out" 2>"$work/err" || status=$?
    expect_failure "a refused input, to a new picture" "$status" \
        "temperature.gp: it ends after 3 lines, not $steps"
    [ ! -e "$work/pictures/new.png" ] || fail "a picture was made from a refused input"
    status=0
    # The small picture is 2 KB or so: a limit of 1 KB cuts it short.
    (
        ulimit -f 1
        exec "$tools/picture.sh" "$dot" "$picture"
    ) >"$work/out" 2>"$work/err" || status=$?
    expect_failure "a file-size limit" "$status" \
        "picture.sh: the picture could not be written in full to $picture"
    expect_earlier "a file-size limit" "$picture"
    fake gnuplot 'echo "  plot x" >&2; echo "         ^" >&2; echo "\"x.gp\" line 9: undefined value" >&2; exit 1'
    status=0
    PATH=$work/bin:$PATH "$tools/picture.sh" "$dot" "$picture" >"$work/out" \
        2>"$work/err" || status=$?
    rm -rf "${work:?}/bin"
    expect_failure "gnuplot's own failure" "$status" \
        "picture.sh: $dot failed: \"x.gp\" line 9: undefined value"
    expect_earlier "gnuplot's own failure" "$picture"
    status=0
    head -3 "$report" | gnuplot "$tools/accuracy_table.gp" >"$work/out" 2>"$work/err" || status=$?
    expect_failure "a refused input, for the accuracy table" "$status" \
        "accuracy_table.gp: it ends after 3 lines, not $steps"

    # The panels' tables, under a file-size limit far below their size, meanwhile.
    mkdir "$work/tables"
    started "$work/limited_tables" "$work" sh -c 'trap "" XFSZ; ulimit -f 2; exec gnuplot -e "tables = $1" -c "$2" "$3" <"$4"' \
        sh "$(gnuplot_string "$work/tables/")" "$tools/temperature.gp" "$work/unused.png" "$report"

    # Every script that prints writes through emit.gp, which the tables below prove.
    local script
    for script in "$tools"/*.gp; do
        ! grep -q 'set print "-"' "$script" || fail "$(basename "$script") prints to standard output itself"
        # shellcheck disable=SC2016 # the gnuplot datablock's name, as the scripts spell it
        if grep -q 'set print $out' "$script"; then
            grep -q '^ *load here . "emit.gp"$' "$script" ||
                fail "$(basename "$script") does not write its output through emit.gp"
        fi
    done
    for script in accuracy_table.gp closed_form_report.gp limit_table.gp; do
        status=0
        gnuplot "$tools/$script" <"$report" >/dev/full 2>"$work/err" || status=$?
        expect_failure "$script to a full disk" "$status" "$script: the output could not be written in full"
    done
    # Under a file-size limit with SIGXFSZ left as a user's shell has it, the one line and nothing
    # from the shell about a signal.
    status=0
    (
        ulimit -f 1
        exec gnuplot "$tools/closed_form_report.gp"
    ) >"$work/limited.txt" 2>"$work/err" || status=$?
    expect_failure "a table under a file-size limit" "$status" \
        "closed_form_report.gp: the output could not be written in full"
    status=0
    gnuplot "$tools/limit_table.gp" >&- 2>"$work/err" || status=$?
    expect_failure "a closed standard output" "$status" "limit_table.gp: the output could not be written in full"
    # A reader that has gone before the table is written, as head may: status 141 and nothing
    # said, as for the program ended by SIGPIPE. The writer starts only once the reader is gone.
    rm -f "$work/gone"
    {
        for ((tries = 0; tries < 2000; tries++)); do
            [ ! -e "$work/gone" ] || break
            sleep 0.01
        done
        status=0
        gnuplot "$tools/closed_form_report.gp" 2>"$work/err" || status=$?
        echo "$status" >"$work/status"
    } | {
        exec 0<&-
        touch "$work/gone"
    }
    [ "$(cat "$work/status")" -eq 141 ] || fail "a reader gone: exit status $(cat "$work/status"), not 141"
    [ ! -s "$work/err" ] || fail "a reader gone: $(cat "$work/err")"
    wait
    cp "$work/limited_tables.out" "$work/out"
    cp "$work/limited_tables.err" "$work/err"
    expect_failure "tables under a file-size limit" "$(cat "$work/limited_tables.status")" \
        "temperature.gp: the table temperature.txt could not be written in full"
    echo "every failed write failed"
}

# An interrupt (INT to the whole process group, as Ctrl-C sends it), SIGTERM or SIGHUP to the
# picture command while its draw is under way ends it within a second with one line, leaves the
# earlier picture and nothing else, and an interrupt ends it through SIGINT, so that a calling
# script stops too. Here gnuplot has drawn the whole picture and then waits a minute, so a stop
# that waited for it would take that long, and one that let the picture through would show. A
# signal as the picture is moved into place is too late to stop it: the draw succeeds silently.
interrupted() {
    local picture=$work/pictures/p.png name signal whom want pid tries status started
    mkdir "$work/pictures"
    # shellcheck disable=SC2016 # the fake command expands these when it runs
    fake gnuplot 'REAL "$@" || exit; touch "$ready"; exec sleep 60'
    sed -i '$d' "$work/bin/gnuplot"
    while IFS=$'\t' read -r name signal whom want; do
        earlier "$picture"
        rm -f "$work/ready"
        # With job control, the picture command runs in a process group of its own, with SIGINT
        # as a terminal's foreground job has it rather than ignored, as a script's background job.
        set -m
        ready=$work/ready PATH=$work/bin:$PATH "$tools/picture.sh" "$dot" \
            "$picture" >"$work/out" 2>"$work/err" &
        pid=$!
        set +m
        for ((tries = 0; tries < 3000; tries++)); do
            [ ! -e "$work/ready" ] || break
            sleep 0.01
        done
        [ -e "$work/ready" ] || fail "$name: the draw never reached its wait"
        started=$(date +%s%N)
        case $whom in
        group) kill -"$signal" -- "-$pid" ;;
        command) kill -"$signal" "$pid" ;;
        esac
        status=0
        wait "$pid" || status=$?
        [ $(($(date +%s%N) - started)) -lt 10000000000 ] || fail "$name: it took more than 10 s to end"
        [ "$status" -eq "$want" ] || fail "$name: status $status, not $want"
        [ "$(cat "$work/err")" = "picture.sh: the draw of $picture was interrupted: nothing was replaced" ] ||
            fail "$name: standard error holds \"$(cat "$work/err")\""
        [ ! -s "$work/out" ] || fail "$name: standard output holds $(cat "$work/out")"
        expect_earlier "$name" "$picture"
    done < <(rows <<'EOF'
# name	signal	sent to	status
Ctrl-C	INT	group	130
SIGTERM	TERM	command	143
SIGHUP	HUP	command	129
EOF
    )
    rm -rf "${work:?}/bin"
    # shellcheck disable=SC2016 # the fake command expands this when it runs
    fake mv 'kill -INT "$PPID"'
    earlier "$picture"
    status=0
    PATH=$work/bin:$PATH "$tools/picture.sh" "$dot" "$picture" >"$work/out" \
        2>"$work/err" || status=$?
    [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "an interrupt as the picture moves: status $status: $(cat "$work/err")"
    expect_picture "$picture" "$dot"
    echo "every stopped draw left the earlier picture"
}

# Two draws to one path at once: each ends with status 0 and a whole picture, or with status 1 and
# one line. A picture gets the mode that the umask gives, one that leaves it unwritable included.
at_once() {
    local picture=$work/pictures/p.png k status
    mkdir "$work/pictures"
    for k in 1 2 3; do
        "$tools/picture.sh" "$dot" "$picture" >"$work/out.$k" 2>"$work/err.$k" &
        echo $! >"$work/pid.$k"
    done
    for k in 1 2 3; do
        status=0
        wait "$(cat "$work/pid.$k")" || status=$?
        if [ "$status" -ne 0 ]; then
            [ "$status" -eq 1 ] && [ "$(wc -l <"$work/err.$k")" -eq 1 ] ||
                fail "draw $k of 3 at once: status $status: $(cat "$work/err.$k")"
        else
            [ ! -s "$work/err.$k" ] || fail "draw $k of 3 at once: $(cat "$work/err.$k")"
        fi
    done
    expect_picture "$picture" "$dot"
    local umask mode
    while IFS=$'\t' read -r umask mode; do
        rm -f "$picture"
        (umask "$umask" && "$tools/picture.sh" "$dot" "$picture") ||
            fail "umask $umask: the draw failed"
        [ "$(stat -c %a "$picture")" = "$mode" ] ||
            fail "umask $umask: the picture has mode $(stat -c %a "$picture"), not $mode"
        expect_picture "$picture" "$dot"
    done < <(rows <<'EOF'
# umask	the picture's mode
022	644
027	640
277	400
EOF
    )
    echo "every draw at once ended whole, and every mode is the umask's"
}

# Without awk or head the report cannot be checked, and the scripts say so in one line; so they do
# when the picture's path is missing, and so does the picture command when it is not given two
# arguments.
missing() {
    local gnuplot status
    gnuplot=$(command -v gnuplot)
    mkdir "$work/bin"
    ln -s "$(command -v head)" "$work/bin/head"
    status=0
    PATH=$work/bin "$gnuplot" -c "$tools/temperature.gp" "$work/none.png" <"$report" \
        >"$work/out" 2>"$work/err" || status=$?
    expect_failure "no awk" "$status" \
        "temperature.gp: awk and head are needed to check the report, and one of them is missing"
    [ ! -e "$work/none.png" ] || fail "no awk: a picture was made"
    status=0
    gnuplot "$tools/temperature.gp" <"$report" >"$work/out" 2>"$work/err" || status=$?
    expect_failure "no picture path" "$status" "usage: ./build/heat | gnuplot -c $tools/temperature.gp PICTURE.png"
    status=0
    gnuplot "$tools/stability.gp" >"$work/out" 2>"$work/err" </dev/null || status=$?
    expect_failure "no picture path" "$status" "usage: gnuplot -c $tools/stability.gp PICTURE.png"
    local count
    local arguments=("$dot" "$work/a.png" "$work/b.png")
    for count in 0 1 3; do
        status=0
        "$tools/picture.sh" "${arguments[@]:0:count}" >"$work/out" 2>"$work/err" </dev/null || status=$?
        expect_failure "picture.sh with $count arguments" "$status" \
            "picture.sh: usage: tools/picture.sh SCRIPT.gp PICTURE.png"
    done
    status=0
    "$tools/picture.sh" "$work/none.gp" "$work/a.png" >"$work/out" 2>"$work/err" || status=$?
    expect_failure "no such script" "$status" "picture.sh: there is no drawing script $work/none.gp"
    echo "all refused"
}

# Copied into a folder whose path holds a quote, double quotes, spaces and a backslash, each under a
# name of its own with a space and a backslash in it, and run from another folder, the scripts work
# as in place and name themselves by their new names. So they do from a folder whose relative path
# starts with a dash. Named by their bare names, they run from their own folder, and are refused
# where gnuplot found them through GNUPLOT_LIB, with nothing run from the current folder. A
# picture's name may be as long as the file system allows and be made of quotes.
any_path() {
    local odd="$work/it's a \"tool\" \\ folder/tools" status file prefix='my\n ' steps
    steps=$(parameter steps)
    mkdir -p "$odd" "$work/elsewhere"
    cp -R "$tools/lib" "$odd/"
    for file in "$tools"/*.gp; do
        cp "$file" "$odd/$prefix$(basename "$file")"
    done
    cp "$tools/picture.sh" "$odd/"
    # The two longest runs meanwhile: a picture drawn from the copy, and the accuracy table as
    # the scripts in place print it.
    started "$work/odd_draw" "$work/elsewhere" sh -c 'exec "$1" "$2" "$3" <"$4"' sh "$odd/picture.sh" \
        "$odd/${prefix}temperature.gp" "../it's a \"picture\".png" "$report"
    started "$work/plain_table" "$source" sh -c 'exec gnuplot tools/accuracy_table.gp <"$1"' sh "$report"
    (cd "$work/elsewhere" && gnuplot "$odd/${prefix}closed_form_report.gp") >"$work/odd.txt" ||
        fail "closed_form_report.gp failed from $odd"
    cmp "$work/odd.txt" "$report" >&2 || fail "closed_form_report.gp printed another report from $odd"
    status=0
    (cd "$work/elsewhere" && head -3 "$report" |
        "$odd/picture.sh" "$odd/${prefix}temperature.gp" "$odd/t.png") >"$work/out" 2>"$work/err" ||
        status=$?
    expect_failure "a renamed copy" "$status" "${prefix}temperature.gp: it ends after 3 lines, not $steps"

    mkdir "$work/-x"
    cp -R "$tools"/* "$work/-x/"
    (cd "$work" && gnuplot -c -x/accuracy_table.gp <"$report") >"$work/dashed.md" ||
        fail "accuracy_table.gp failed from -x/"
    wait
    [ "$(cat "$work/odd_draw.status")" -eq 0 ] || fail "temperature.gp failed from $odd: $(cat "$work/odd_draw.err")"
    expect_picture "$work/it's a \"picture\".png" "$tools/temperature.gp"
    [ "$(cat "$work/plain_table.status")" -eq 0 ] || fail "accuracy_table.gp failed: $(cat "$work/plain_table.err")"
    cmp "$work/plain_table.out" "$work/dashed.md" >&2 || fail "accuracy_table.gp printed another table from -x/"
    (cd "$work/-x" && gnuplot closed_form_report.gp) >"$work/bare.txt" ||
        fail "closed_form_report.gp failed by its bare name in its folder"
    cmp "$work/bare.txt" "$report" >&2 || fail "by its bare name, closed_form_report.gp printed another report"

    local planted=$work/planted
    mkdir -p "$planted/lib"
    printf 'BEGIN { system("touch ran") }\n' >"$planted/lib/report.awk"
    printf 'touch ran\n' >"$planted/picture.sh"
    status=0
    (cd "$planted" && GNUPLOT_LIB=$work/nowhere:$tools gnuplot -c temperature.gp p.png <"$report") \
        >"$work/out" 2>"$work/err" || status=$?
    expect_failure "found through GNUPLOT_LIB" "$status" \
        "temperature.gp: cannot tell the folder it was loaded from; name it with its folder"
    [ ! -e "$planted/ran" ] || fail "with GNUPLOT_LIB, a helper ran from the current folder"
    [ ! -e "$planted/p.png" ] || fail "with GNUPLOT_LIB, a picture was drawn"

    local long
    long=$(printf "%0.s'" $(seq 251)).png
    "$tools/picture.sh" "$dot" "$work/$long" || fail "picture.sh failed to draw $long"
    expect_picture "$work/$long" "$dot"
    echo "every path worked"
}

# refresh.sh replaces everything or nothing. A file that cannot be written beside its target, a
# disk that fills as the new files are written, a command of the documents that fails other than
# as a drawing script's refusal, and an interrupt before the renames each give one line and status
# 2, change nothing, and leave no temporary file beside the documents or in TMPDIR. An interrupt
# during the renames is acted on once they are all done, and every replaced file keeps its mode. A
# refresh while another runs refuses to start; two at once each end with a whole refresh or that
# refusal. Each case has a stale copy of its own, and they run at the same time.
refresh_files() {
    # stale COPY: a copy, stale in three files, each to be replaced, README.md with a mode of its
    # own, with a temporary folder and a folder for fake commands, and a copy of it in COPY.before.
    stale() {
        fixture_repository "$1"
        cp -R "$1" "$1.fresh"
        mkdir "$1/tmp" "$1/bin"
        sed -i 's/^two$/xtwo/' "$1/README.md"
        sed -i '$s/^/1/' "$1/tests/report.txt"
        sed -i 's/^| 3 | 4 |$/| 3 | 5 |/' "$1/docs/notes.md"
        chmod 600 "$1/README.md"
        cp -a "$1" "$1.before"
    }
    # refresh COPY RUN [setsid]: a refresh of COPY with its fake commands first on PATH, started
    # as RUN.
    refresh() {
        started "$2" "$1" env PATH="$1/bin:$PATH" TMPDIR="$1/tmp" ${3:+"$3"} tools/refresh.sh
    }
    # leftovers COPY: any temporary file of a refresh's, beside the documents or in TMPDIR.
    leftovers() {
        find "$1" -name '.refresh.*' -o -path "$1/tmp/*"
    }
    # fake_in COPY NAME BODY: fake's command NAME, in COPY/bin.
    fake_in() {
        fake "$2" "$3"
        mv "$work/bin/$2" "$1/bin/"
    }
    local name fault line copy pictured
    pictured=$(grep -n -m 1 '^\$ tools/picture.sh tools/dot.gp' "$tests/fixture/README.md")
    # The faults, each made in a copy by a function of its own. The interrupt goes to the refresh's
    # whole process group, as Ctrl-C sends it.
    # shellcheck disable=SC2016,SC2317 # the fake commands expand these; the functions run by name
    {
        unwritable() { fake_in "$1" mktemp 'case $* in *docs/.refresh.*) exit 1 ;; esac'; }
        filling() { fake_in "$1" cat 'case $(readlink /proc/$$/fd/1) in */.refresh.*) exit 1 ;; esac'; }
        folder_at_picture() { mkdir "$1/build/dot.png"; }
        interrupt() { fake_in "$1" mktemp 'case $* in *docs/.refresh.*) kill -INT 0 ;; esac'; }
    }
    local faults
    faults=$(rows <<EOF
# name	the fault	the last line on standard error
docs/ not writable	unwritable	refresh.sh: cannot write beside docs/notes.md: nothing was changed
a disk that fills	filling	refresh.sh: cannot write beside tests/report.txt: nothing was changed
a picture's path that is a folder	folder_at_picture	refresh.sh: README.md:${pictured%%:*}: ${pictured#*:\$ }: exit status 1: picture.sh: cannot draw build/dot.png: build/dot.png is not a regular file
an interrupt before the renames	interrupt	refresh.sh: interrupted: nothing was changed
EOF
    )
    while IFS=$'\t' read -r name fault line; do
        copy=$work/$fault
        stale "$copy"
        "$fault" "$copy"
        refresh "$copy" "$copy" setsid
    done <<<"$faults"
    # shellcheck disable=SC2016 # the fake command expands this when it runs
    stale "$work/renames" && fake_in "$work/renames" mv 'kill -TERM "$PPID"' && refresh "$work/renames" "$work/renames"
    # The test holds the lock of this copy itself until that refresh has ended.
    stale "$work/locked"
    exec 8<"$work/locked"
    flock -n 8 || fail "cannot lock $work/locked"
    stale "$work/twice"
    refresh "$work/twice" "$work/twice.1"
    refresh "$work/twice" "$work/twice.2"
    refresh "$work/locked" "$work/locked"

    while IFS=$'\t' read -r name fault line; do
        copy=$work/$fault
        finished "$copy"
        [ "$(cat "$copy.status")" -eq 2 ] || fail "$name: status $(cat "$copy.status"): $(cat "$copy.err")"
        [ ! -s "$copy.out" ] || fail "$name: printed $(cat "$copy.out")"
        [ "$(cat "$copy.err")" = "$line" ] || fail "$name: standard error holds \"$(cat "$copy.err")\", not \"$line\""
        diff -r --exclude=build --exclude=bin "$copy.before" "$copy" >&2 || fail "$name: a file changed"
        [ -z "$(leftovers "$copy")" ] || fail "$name: left behind: $(leftovers "$copy")"
    done <<<"$faults"

    # An interrupt during the renames: every file is replaced, with its mode, and then it stops.
    copy=$work/renames
    finished "$copy"
    [ "$(cat "$copy.status")" -eq 143 ] || fail "SIGTERM during the renames: status $(cat "$copy.status"): $(cat "$copy.err")"
    local file
    for file in README.md docs/notes.md tests/report.txt; do
        cmp -s "$copy/$file" "$copy.fresh/$file" || fail "SIGTERM during the renames: $file was not replaced"
    done
    [ "$(stat -c %a "$copy/README.md")" = 600 ] || fail "README.md has mode $(stat -c %a "$copy/README.md"), not 600"
    [ -z "$(leftovers "$copy")" ] || fail "SIGTERM during the renames: left behind: $(leftovers "$copy")"

    copy=$work/locked
    finished "$copy"
    exec 8<&-
    [ "$(cat "$copy.status")" -eq 2 ] && [ "$(cat "$copy.err")" = "refresh.sh: another refresh is running in this repository" ] ||
        fail "a refresh while another runs: status $(cat "$copy.status"): $(cat "$copy.err")"
    diff -r --exclude=build --exclude=bin "$copy.before" "$copy" >&2 || fail "a refresh while another runs changed a file"

    copy=$work/twice
    local k
    for k in 1 2; do
        finished "$copy.$k"
        [ "$(cat "$copy.$k.status")" -eq 0 ] || {
            [ "$(cat "$copy.$k.status")" -eq 2 ] &&
                [ "$(cat "$copy.$k.err")" = "refresh.sh: another refresh is running in this repository" ]
        } || fail "refresh $k of two at once: status $(cat "$copy.$k.status"): $(cat "$copy.$k.err")"
    done
    for file in README.md docs/notes.md tests/report.txt; do
        cmp -s "$copy/$file" "$copy.fresh/$file" || fail "two refreshes at once: $file is not whole"
    done
    [ -z "$(leftovers "$copy")" ] || fail "two refreshes at once: left behind: $(leftovers "$copy")"
    echo "every refresh changed everything or nothing"
}

run_case
