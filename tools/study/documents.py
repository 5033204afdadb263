"""The documents and their pictures, brought up to date with the parameters. README.md,
docs/analysis.md and docs/testing.md are each rendered from their template in docs/src/, with the
study's figures and conditions and the output of every command a template runs; a picture in
docs/ is drawn again only where what it is drawn from, its data or its script, has changed. Each
file is replaced whole, one after the other, so that a refresh that is stopped leaves each file
its old or its new self, and the next one finishes the job."""

import difflib
import os
import signal
import subprocess

import jinja2

from . import Refused, files, forms, pictures, report

# Each document, and its template in docs/src/.
DOCUMENTS = {
    "README.md": "README.md",
    "docs/analysis.md": "analysis.md",
    "docs/testing.md": "testing.md",
}
MADE = "<!-- Made from docs/src/%s by build/study refresh: edit that file, not this one. -->\n"


def environment():
    """The commands' environment: what they need, and nothing of the user's set-up, so that each
    prints what a reader who types it sees."""
    kept = {name: os.environ[name] for name in ("PATH", "HOME", "TMPDIR") if name in os.environ}
    return dict(kept, LC_ALL="C.UTF-8")


def run(top, commands):
    """Each command's output, standard error after standard output, and status: all run at once,
    each in a session of its own, and those still running ended if the refresh is stopped."""
    started = {}
    try:
        for command in commands:
            started[command] = subprocess.Popen(
                ["bash", "--noprofile", "--norc", "-c", command],
                cwd=top,
                env=environment(),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                start_new_session=True,
            )
        ran = {}
        for command, process in started.items():
            printed, said = process.communicate()
            ran[command] = ((printed + said).decode(errors="replace"), process.returncode)
        return ran
    finally:
        for process in started.values():
            if process.poll() is None:
                # Ended as a stop ends them, so that each removes what it made.
                os.killpg(process.pid, signal.SIGTERM)
                process.wait()


def render(top, found, outputs):
    """Each document's text, by its path: its template rendered with the figures FOUND, each
    command it runs given its (output, status) by OUTPUTS, or (output, None) where the status is
    not yet known."""

    def output(command, status):
        printed, ended = outputs(command)
        if ended is not None and ended != status:
            raise Refused(
                "%s ended with status %d, not %d: %s"
                % (
                    command,
                    ended,
                    status,
                    printed.splitlines()[0][:200] if printed.strip() else "it printed nothing",
                )
            )
        return printed

    def shell(command, status=0):
        """A command and what it prints, as a reader who types it sees them."""
        return "```\n$ %s\n%s```" % (command, output(command, status))

    def table(command):
        """A command, and the table it prints as the Markdown that it is."""
        return "```\n$ %s\n```\n\n%s" % (command, output(command, 0).rstrip("\n"))

    templates = jinja2.Environment(
        loader=jinja2.FileSystemLoader(os.path.join(top, "docs", "src")),
        undefined=jinja2.StrictUndefined,
        keep_trailing_newline=True,
        trim_blocks=True,
        lstrip_blocks=True,
    )
    templates.filters.update(forms.FILTERS)
    templates.globals.update(
        shell=shell, table=table, shown=lambda command: "```\n$ %s\n```" % command
    )
    texts = {}
    for path, source in DOCUMENTS.items():
        try:
            texts[path] = MADE % source + templates.get_template(source).render(found)
        except jinja2.TemplateError as error:
            raise Refused("docs/src/%s: %s" % (source, error.message))
    return texts


def commands(top, found):
    """The commands the documents run, each once."""
    seen = {}
    render(top, found, lambda command: seen.setdefault(command, ("", None)))
    return list(seen)


def read_text(path):
    try:
        with open(path) as text:
            return text.read()
    except FileNotFoundError:
        return ""


def stale_pictures(top, rod, heat):
    """Each picture of docs/ whose data or script has changed, with its data."""
    found = []
    for name, (panels, reads) in pictures.PICTURES.items():
        data = panels(rod, report.read(rod, heat)) if reads else panels(rod)
        path = os.path.join(top, "docs", name + ".png")
        if pictures.drawn_from(path) != pictures.digest(name, data):
            found.append((name, data, path))
    return found


def refresh(top, rod, heat, found, check, tell):
    """Brings the documents and pictures of TOP up to date with the rod, the report HEAT that its
    program prints and its figures FOUND, telling each file replaced; with CHECK, tells a diff of
    each stale document and the name of each stale picture, and changes nothing. The status: 1
    for a check that finds anything stale, else 0."""
    ran = run(top, commands(top, found))
    stored = {path: read_text(os.path.join(top, path)) for path in DOCUMENTS}
    stale = [
        (path, text) for path, text in render(top, found, ran.get).items() if stored[path] != text
    ]
    drawn = stale_pictures(top, rod, heat)
    if check:
        tell(
            "".join(
                "".join(
                    difflib.unified_diff(
                        stored[path].splitlines(True),
                        text.splitlines(True),
                        "a/" + path,
                        "b/" + path,
                    )
                )
                for path, text in stale
            )
            + "".join(
                "docs/%s.png is not drawn from what it would be drawn from now\n" % name
                for name, _, _ in drawn
            )
        )
        return 1 if stale or drawn else 0
    for path, text in stale:
        files.replace(os.path.join(top, path), text.encode())
        tell("refreshed %s\n" % path)
    for name, data, path in drawn:
        pictures.draw(name, data, path)
        tell("refreshed docs/%s.png\n" % name)
    return 0
