"""The refresh: brings the stored report, the documents' marked figures, the output under every
command they show and their pictures up to date with the parameters, and tells each claim that
no longer holds. Each file is replaced whole, one after the other, so that a refresh that is
stopped leaves each file its old or its new self, and the next one finishes the job. A check
changes nothing, and compares the pictures too, drawn in a folder of its own.

In a document a figure stands between its marks, <!--name-->VALUE<!--/name-->, so that the
refresh replaces exactly what stands between them; a claim's sentence ends with
<!--claim:name-->; and a command's output follows it in its code block, or, for a table, stands
between the lines <!--output--> and <!--/output--> after the block. The marks are HTML comments,
which Markdown does not show."""

import glob
import os
import re
import shlex
import signal
import subprocess
import tempfile

from . import Refused, files, stability

FENCE = "```"
MARKER = re.compile(r"<!--(.*?)-->")
# A command that draws one of the documents' pictures into build/: all but the path, and the
# picture's name.
DRAWS = re.compile(r"^((?:\./build/heat \| )?build/study picture [a-z]+ )build/([a-z_]+\.png)$")


def line_of(text, position):
    return text.count("\n", 0, position) + 1


def marks(name, text, figures, claims, marked):
    """TEXT, the document NAME, with what stands between each figure's marks made the printed
    figure; the stale places and the claims that fail, as listing lines; NAME of every mark
    added to MARKED. A mark that no refresh can mend is Refused."""
    out, stale, failed, position, opened = [], [], [], 0, None
    for match in MARKER.finditer(text):
        key, number = match.group(1), line_of(text, match.start())
        if opened is not None:
            figure, begins, at = opened
            if key != "/" + figure:
                raise Refused("%s:%d: <!--%s--> is not closed before <!--%s-->" % (name, at, figure, key))
            if text[begins:match.start()] != figures[figure]:
                stale.append("%s:%d: %s: the text says %s, the study prints %s"
                             % (name, at, figure, text[begins:match.start()], figures[figure]))
            out.append(figures[figure])
            position, opened = match.start(), None
        elif key.startswith("claim:"):
            if key[6:] not in claims:
                raise Refused("%s:%d: %s is marked, but the study evaluates no claim of that name"
                              % (name, number, key[6:]))
            marked.add(key)
            saying, why = claims[key[6:]]
            if why is not None:
                failed.append("%s:%d: %s no longer holds: %s" % (name, number, saying, why))
        elif key not in ("output", "/output"):
            if key.startswith("/"):
                raise Refused("%s:%d: <!--%s--> closes no figure" % (name, number, key))
            if key not in figures:
                raise Refused("%s:%d: %s is marked, but the study prints no figure of that name"
                              % (name, number, key))
            marked.add(key)
            out.append(text[position:match.end()])
            position, opened = match.end(), (key, match.end(), number)
    if opened is not None:
        raise Refused("%s:%d: <!--%s--> is never closed" % (name, opened[2], opened[0]))
    return "".join(out) + text[position:], stale, failed


def commands(name, text):
    """Each command the document TEXT shows: (its line index, the command, and the first and the
    past-the-last index of the lines shown as its output: in its block, or, for a block with
    none, between the output marks that follow it after blank lines). Output marks that no
    command owns, or a block without its end, are Refused."""
    lines = text.split("\n")
    found, owned, i = [], set(), 0
    while i < len(lines):
        if lines[i] == FENCE and i + 1 < len(lines) and lines[i + 1].startswith("$ "):
            start = end = i + 2
            while end < len(lines) and lines[end] != FENCE:
                end += 1
            if end == len(lines):
                raise Refused("%s:%d: a code block without its end" % (name, i + 1))
            close, after = end, end + 1
            while after < len(lines) and not lines[after]:
                after += 1
            if end == start and after < len(lines) and lines[after] == "<!--output-->":
                owned.add(after)
                start = close = after + 1
                while close < len(lines) and lines[close] != "<!--/output-->":
                    close += 1
                if close == len(lines):
                    raise Refused("%s:%d: <!--output--> without its <!--/output-->" % (name, after + 1))
            found.append((i + 1, lines[i + 1][2:], start, close))
            i = close
        elif lines[i] in ("<!--output-->", "<!--/output-->") and i not in owned:
            raise Refused("%s:%d: %s follows no command whose output it holds" % (name, i + 1, lines[i]))
        i += 1
    return found


def outputs(name, text, ran, stale):
    """TEXT with the output under each command made what it printed; RAN maps each command's
    place to (status, output lines, error lines). A command may fail only where its document
    shows it failing with one line of the study's refusal, and where it still fails so; any
    other failure is Refused, with the command's first line of error."""
    lines = text.split("\n")
    out, previous = [], 0
    for line, command, start, close in commands(name, text):
        status, printed, said = ran[(name, line)]
        printed, shown = printed + said, lines[start:close]
        refusal = [row[:7] for row in shown + printed] == ["study: "] * 2
        if status != 0 and not refusal:
            raise Refused("%s:%d: %s: exit status %d: %s" % (
                name, line + 1, command, status, said[0][:200] if said else "nothing on standard error"))
        out += lines[previous:start] + printed
        previous = close
        for k in range(max(len(shown), len(printed))):
            a = shown[k] if k < len(shown) else "(nothing)"
            b = printed[k] if k < len(printed) else "(nothing)"
            if a != b:
                stale.append('%s:%d: %s: shows "%s", prints "%s"' % (name, start + k + 1, command, a, b))
    return "\n".join(out + lines[previous:])


def environment():
    """The documents' commands' environment: what they need and nothing of the user's set-up, so
    that the output is what a reader who types the command sees."""
    kept = {name: os.environ[name] for name in ("PATH", "HOME", "TMPDIR") if name in os.environ}
    return dict(kept, LC_ALL="C.UTF-8")


def run_all(top, documents, drawing):
    """Every command of the documents, each (status, output lines, error lines) by its place,
    run at once, each in a session of its own, so that an interrupt ends all that still run.
    With DRAWING, a folder, a command that draws a picture into build/ draws it there instead."""
    started = {}
    try:
        for name, text in documents.items():
            for line, command, _, _ in commands(name, text):
                draws = DRAWS.match(command)
                if drawing and draws:
                    command = draws.group(1) + shlex.quote(os.path.join(drawing, draws.group(2)))
                started[(name, line)] = subprocess.Popen(
                    ["bash", "--noprofile", "--norc", "-c", command], cwd=top, env=environment(),
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    start_new_session=True)
        ran = {}
        for key, process in started.items():
            printed, said = process.communicate()
            ran[key] = (process.returncode if process.returncode >= 0 else 128 - process.returncode,
                        printed.decode(errors="replace").splitlines(), said.decode(errors="replace").splitlines())
        return ran
    finally:
        for process in started.values():
            if process.poll() is None:
                # Ended as a stop ends them, so that each removes what it made.
                os.killpg(process.pid, signal.SIGTERM)
                process.wait()


def refresh(top, rod, study, check, say, tell):
    """Brings TOP up to date, or with CHECK lists what is stale and changes nothing. STUDY gives
    the figures and the claims; SAY takes each line for standard error, TELL the files replaced.
    The refresh tells the files it replaced, then each sentence that no longer holds and their
    count; a check tells each stale place. Returns the status: 0, or 1 where a place is stale
    (with CHECK) or a claim no longer holds."""
    program = os.path.join(top, "build", "heat")
    if not os.access(program, os.X_OK):
        raise Refused("build the program first: there is no build/heat")
    if os.path.getmtime(os.path.join(top, "main.cpp")) > os.path.getmtime(program):
        raise Refused("build/heat is older than main.cpp: build it again")
    if rod.mnoj > rod.limit:
        say("time step %g is above this grid's stability limit, %g" % (
            rod.time, stability.shown_limit(rod)[1]))
    return refreshed(top, program, study, check, say, tell)


def read_documents(top):
    """The documents' names, each one's bytes as read, and its text."""
    names = ["README.md"] + sorted(os.path.relpath(p, top) for p in glob.glob(os.path.join(top, "docs", "*.md")))
    read = {name: read_file(os.path.join(top, name)) for name in names}
    for name in names:
        if read[name] is None:
            raise Refused("there is no %s" % name)
    return read, {name: data.decode() for name, data in read.items()}


def read_file(path):
    """The bytes of PATH, or None where there is no such file."""
    try:
        with open(path, "rb") as held:
            return held.read()
    except FileNotFoundError:
        return None


def figures_and_claims(study):
    """STUDY's figures as the documents write them, and its claims, name to (saying, why), why
    None where it holds."""
    figures, claims = study()
    return ({name: form(value) for name, (value, form) in figures.items()},
            {name: (saying, None if holds else why) for name, (holds, saying, why) in claims.items()})


def marked(documents, figures, claims):
    """Each document with its figures made the printed ones, the stale places, and the claims
    that fail; Refused where a figure or a claim is marked nowhere."""
    seen, updated, stale, failed = set(), {}, [], []
    for name, text in documents.items():
        updated[name], places, failing = marks(name, text, figures, claims, seen)
        stale += places
        failed += failing
    for key in list(figures) + ["claim:" + c for c in claims]:
        if key not in seen:
            raise Refused("the study prints %s, and no document marks it" % key)
    return updated, stale, failed


def program_report(program):
    heat = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True)
    if heat.returncode != 0:
        raise Refused("build/heat exited with status %d" % heat.returncode)
    return heat.stdout


def pictures(top, documents, ran, drawn):
    """(path, bytes read, bytes drawn) of each picture of docs/ that a command of the documents
    draws, drawn in the folder DRAWN."""
    found = []
    for name, text in documents.items():
        for line, command, _, _ in commands(name, text):
            draws = DRAWS.match(command)
            if draws and ran[(name, line)][0] == 0:
                new = read_file(os.path.join(drawn, draws.group(2)))
                if new is None:
                    raise Refused("%s:%d: %s drew no picture" % (name, line + 1, command))
                path = os.path.join(top, "docs", draws.group(2))
                found.append((path, read_file(path), new))
    return found


def refreshed(top, program, study, check, say, tell):
    read, documents = read_documents(top)
    with tempfile.TemporaryDirectory(prefix="study.") as drawing:
        ran = run_all(top, documents, drawing if check else None)
        report = program_report(program)
        figures, claims = figures_and_claims(study)
        updated, stale, failed = marked(documents, figures, claims)
        drawn = pictures(top, documents, ran, drawing if check else os.path.join(top, "build"))
    stored = os.path.join(top, "tests", "report.txt")
    changes = [(stored, read_file(stored), report)]
    told = []
    for name, text in updated.items():
        new = outputs(name, text, ran, stale)
        changes.append((os.path.join(top, name), read[name], new.encode()))
        # A claim that fails is told at its line in the document as it will stand.
        told += marks(name, new, figures, claims, set())[2]
    changes = [change for change in changes + drawn if change[1] != change[2]]
    stale[:0] = ["%s: not %s" % (os.path.relpath(path, top), "the report that build/heat prints"
                                 if path == stored else "the picture that its command draws")
                 for path, _, _ in changes if not path.endswith(".md")]
    if check:
        return listed(stale, failed, say)
    for path, _, data in changes:
        files.replace(path, data)
    for line in told:
        say(line)
    if told:
        say("%d %s no longer %s: rewrite %s" % (len(told), "sentence" if len(told) == 1 else "sentences",
                                                "holds" if len(told) == 1 else "hold", "it" if len(told) == 1 else "them"))
    if changes:
        tell("".join("refreshed %s\n" % os.path.relpath(path, top) for path, _, _ in changes))
    return 1 if told else 0


def listed(stale, failed, say):
    """What a check finds, told; its status."""
    for line in stale + failed:
        say(line)
    if stale:
        say("%d %s not up to date; build/study refresh mends %s" % (
            len(stale), "place is" if len(stale) == 1 else "places are", "it" if len(stale) == 1 else "them"))
    return 1 if stale or failed else 0
