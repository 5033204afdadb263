"""The refresh: brings the stored report, the documents' marked figures, the output under every
command they show and their pictures up to date with the parameters, and tells each claim that
no longer holds. All files are replaced at once, or none.

In a document a figure stands as VALUE<!--name-->, a claim's sentence ends with <!--claim:name-->,
and a command's output follows it in its code block, or, for a table, stands between the lines
<!--output--> and <!--/output--> after the block."""

import glob
import os
import re
import signal
import subprocess
import tempfile

from . import Refused, files, stability

FENCE = "```"
NUMBER = r"[-+]?[0-9]+(?:,[0-9]{3})*(?:\.[0-9]+)?(?:e[-+]?[0-9]+)?"
# What a figure may be stated as in a document that is out of date: any of the figures' forms.
ANY_FIGURE = r"(?:never|unstable|inf|nan|(?:%s, )*%s and %s|%s%%?)" % (NUMBER, NUMBER, NUMBER, NUMBER)
MARKER = re.compile(r"<!--(.*?)-->")
# A command that draws one of the documents' pictures into build/, and the picture's name.
DRAWS = re.compile(r"^(?:\./build/heat \| )?build/study picture [a-z]+ build/([a-z_]+\.png)$")


def form(value):
    """The pattern of a printed value's form: each number in it stands for any number, and a
    list, "A, B and C", for a list of any length."""
    pattern = ""
    parts = re.split("(%s)" % NUMBER, value)
    for k, part in enumerate(parts):
        pattern += "\0" if k % 2 else re.escape(part)
    pattern = re.sub(r"(?:\0, )+\0 and \0", "(?:\0, )*\0 and \0", pattern)
    return pattern.replace("\0", NUMBER)


def stated(before, printed):
    """The whole figure that ends the text BEFORE its marker: of the printed value's form, or of
    any figure's form, and not preceded by a further part of a number; or None."""
    for pattern in (form(printed), ANY_FIGURE):
        match = re.search("(?:%s)$" % pattern, before)
        if match and not (match.start() > 0 and before[match.start() - 1] in "-+0123456789.,"):
            return match
    return None


def marks(name, text, figures, claims, marked):
    """TEXT, the document NAME, with every marked figure made the printed one; the stale places
    and the claims that fail, as listing lines; NAME of every marker added to MARKED. A marker
    that no refresh can mend is Refused."""
    out, stale, failed = [], [], []
    for number, line in enumerate(text.split("\n"), 1):
        new, position = "", 0
        for match in MARKER.finditer(line):
            before, key = line[position:match.start()], match.group(1)
            position = match.end()
            marked.add(key)
            if key in ("output", "/output"):
                new += before + match.group(0)
                continue
            if key.startswith("claim:"):
                if key[6:] not in claims:
                    raise Refused("%s:%d: %s is marked, but the study evaluates no claim of that name"
                                  % (name, number, key[6:]))
                saying, why = claims[key[6:]]
                if why is not None:
                    failed.append("%s:%d: %s no longer holds: %s" % (name, number, saying, why))
                new += before + match.group(0)
                continue
            if key not in figures:
                raise Refused("%s:%d: %s is marked, but the study prints no figure of that name"
                              % (name, number, key))
            found = stated(before, figures[key])
            if found is None:
                raise Refused("%s:%d: %s: no whole figure of the form \"%s\" stands before its marker"
                              % (name, number, key, figures[key]))
            if found.group(0) != figures[key]:
                stale.append("%s:%d: %s: the text says %s, the study prints %s"
                             % (name, number, key, found.group(0), figures[key]))
            new += before[:found.start()] + figures[key] + match.group(0)
        out.append(new + line[position:])
    return "\n".join(out), stale, failed


def commands(text):
    """Each command the document TEXT shows: (its line index, the command, and the first and the
    past-the-last index of the lines shown as its output, in its block or, for a table, between
    the output markers after it)."""
    lines = text.split("\n")
    found, i = [], 0
    while i < len(lines):
        if lines[i] == FENCE and i + 1 < len(lines) and lines[i + 1].startswith("$ "):
            start = end = i + 2
            while end < len(lines) and lines[end] != FENCE:
                end += 1
            if end == len(lines):
                raise Refused("a code block at line %d without its end" % (i + 1))
            close = end
            if end == start and lines[end + 1:end + 3] == ["", "<!--output-->"]:
                start = close = end + 3
                while close < len(lines) and lines[close] != "<!--/output-->":
                    close += 1
                if close == len(lines):
                    raise Refused("<!--output--> at line %d without its <!--/output-->" % (end + 3))
            found.append((i + 1, lines[i + 1][2:], start, close))
            i = close
        i += 1
    return found


def masked(text):
    """TEXT with every number made N, to tell one refusal from another."""
    return re.sub(r"[0-9]+(\.[0-9]+)?", "N", text)


def outputs(name, text, ran, stale, failed):
    """TEXT with the output under each command made what it printed; RAN maps each command's
    place to (status, output lines). A command may fail only where its document shows it
    failing, with one line of the study's refusal."""
    lines = text.split("\n")
    out, previous = [], 0
    for line, command, start, close in commands(text):
        status, printed = ran[(name, line)]
        shown = lines[start:close]
        out += lines[previous:start]
        previous = close
        if status != 0 and not (len(shown) == 1 and len(printed) == 1 and shown[0].startswith("study: ")
                                and masked(shown[0]) == masked(printed[0])):
            failed.append("%s:%d: %s: exit status %d: %s" % (name, line + 1, command, status,
                                                            printed[0][:200] if printed else ""))
            out += shown
            continue
        out += printed
        for k in range(max(len(shown), len(printed))):
            a = shown[k] if k < len(shown) else "(nothing)"
            b = printed[k] if k < len(printed) else "(nothing)"
            if a != b:
                stale.append('%s:%d: %s: shows "%s", prints "%s"' % (name, start + k + 1, command, a, b))
    return "\n".join(out + lines[previous:])


def environment():
    """The documents' commands' environment: the user's, less whatever would make bash run more
    than the command (start-up files, inherited options, exported functions), and one locale, so
    that the output is what a reader who types the command sees."""
    kept = {name: value for name, value in os.environ.items()
            if name not in ("BASH_ENV", "ENV", "SHELLOPTS", "BASHOPTS", "CDPATH", "GLOBIGNORE")
            and not name.startswith(("BASH_FUNC_", "LC_"))}
    return dict(kept, LC_ALL="C.UTF-8")


def run_all(top, documents, check, started):
    """Starts every command of the documents at once, each in its own session, its process and
    output kept in STARTED; a check leaves out the commands that draw, which print nothing."""
    for name, text in documents.items():
        for line, command, start, close in commands(text):
            if check and DRAWS.match(command) and start == close:
                started[(name, line)] = None
                continue
            output = tempfile.TemporaryFile()
            # A child inherits the signals held off here; each command gets them back.
            started[(name, line)] = (subprocess.Popen(
                ["bash", "--noprofile", "--norc", "-c", command], cwd=top, env=environment(),
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                start_new_session=True, preexec_fn=files.let_in), output)


def collect(started):
    ran = {}
    for key, entry in started.items():
        if entry is None:
            ran[key] = (0, [])
            continue
        process, output = entry
        status = process.wait()
        output.seek(0)
        ran[key] = (status if status >= 0 else 128 - status,
                    output.read().decode(errors="replace").splitlines())
    return ran


def stop_all(started):
    """Ends every command still running, given the time to clean up after itself."""
    running = [entry[0] for entry in started.values() if entry is not None and entry[0].poll() is None]
    for process in running:
        os.killpg(process.pid, signal.SIGTERM)
    for process in running:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def refresh(top, rod, study_lines, check, say, tell):
    """Brings TOP up to date, or with CHECK lists what is stale and changes nothing. STUDY_LINES
    computes the figures' lines; SAY takes each line for standard error, TELL the files replaced.
    Returns the status: 0, or 1 where a place is stale (with CHECK) or a claim no longer holds."""
    program = os.path.join(top, "build", "heat")
    if not os.access(program, os.X_OK):
        raise Refused("build the program first: there is no build/heat")
    if os.path.getmtime(os.path.join(top, "main.cpp")) > os.path.getmtime(program):
        raise Refused("build/heat is older than main.cpp: build it again")
    if rod.mnoj > rod.limit:
        say("time step %g is above this grid's stability limit, %g" % (
            rod.time, stability.shown_limit(rod)[1]))
    # A check changes nothing, and takes no lock.
    if check:
        return locked(top, program, study_lines, check, say, tell)
    with files.exclusive(top):
        return locked(top, program, study_lines, check, say, tell)


def locked(top, program, study_lines, check, say, tell):
    names = ["README.md"] + sorted(os.path.relpath(p, top) for p in glob.glob(os.path.join(top, "docs", "*.md")))
    read, documents = {}, {}
    for name in names:
        read[name] = files.read_target(os.path.join(top, name))
        if read[name] is None:
            raise Refused("there is no %s" % name)
        documents[name] = read[name].decode()
    changes, stale, failed = [], [], []
    # Started with the stopping signals held off, so that each is known to stop_all below.
    started, held = {}, files.held_off()
    try:
        run_all(top, documents, check, started)
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
        heat = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True)
        if heat.returncode != 0:
            raise Refused("build/heat exited with status %d" % heat.returncode)
        stored = os.path.join(top, "tests", "report.txt")
        kept = files.read_target(stored)
        if kept != heat.stdout:
            stale.append("tests/report.txt: not the report that build/heat prints")
            changes.append((stored, kept, heat.stdout))
        figures, claims = {}, {}
        for line in study_lines():
            key, value = line.split(" ", 1)
            if key.startswith("claim:"):
                verdict, said = value.split(": ", 1)
                saying, _, why = said.partition(": ")
                claims[key[6:]] = (saying, None if verdict == "holds" else why)
            else:
                figures[key] = value
        marked, updated, claimed = set(), {}, {}
        for name, text in documents.items():
            updated[name], places, claimed[name] = marks(name, text, figures, claims, marked)
            stale += places
        for key in list(figures) + ["claim:" + c for c in claims]:
            if key not in marked:
                raise Refused("the study prints %s, and no document marks it" % key)
        ran = collect(started)
    finally:
        # Held off, so that the clean-up runs to its end whatever arrives meanwhile.
        files.held_off()
        stop_all(started)
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
    drawn = []
    for name, text in updated.items():
        new = outputs(name, text, ran, stale, failed)
        # A claim that fails is told at its line in the document as it will stand.
        failed += claimed[name] if check else marks(name, new, figures, claims, set())[2]
        for line, command, _, _ in commands(text):
            match = DRAWS.match(command)
            if match and ran[(name, line)][0] == 0:
                drawn.append(match.group(1))
        if new != documents[name]:
            changes.append((os.path.join(top, name), read[name], new.encode()))
    if check:
        for line in stale + failed:
            say(line)
        if stale:
            say("%d %s not up to date; build/study refresh mends %s" % (
                len(stale), "place is" if len(stale) == 1 else "places are",
                "it" if len(stale) == 1 else "them"))
        return 1 if stale or failed else 0
    for picture in drawn:
        new = files.read_target(os.path.join(top, "build", picture))
        kept = files.read_target(os.path.join(top, "docs", picture))
        if new is not None and new != kept:
            changes.append((os.path.join(top, "docs", picture), kept, new))
    files.install(changes)
    for line in stale + failed:
        say(line)
    try:
        if changes:
            tell("".join("refreshed %s\n" % os.path.relpath(path, top) for path, _, _ in changes))
    except Refused as refusal:
        raise Refused("the files were replaced, but %s" % refusal)
    return 1 if failed else 0
