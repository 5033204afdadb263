"""The documents and their pictures, brought up to date with the parameters. README.md,
docs/analysis.md and docs/testing.md are each rendered from their template in docs/src/, with the
study's figures and conditions and the output of every command a template shows; a picture in
docs/ is drawn again only where what it is drawn from, its data or its script, has changed. Each
file is replaced whole, one after the other, so that a refresh that is stopped leaves each file
its old or its new self, and the next one finishes the job."""

import difflib
import functools
import os
import shlex
import subprocess
import tempfile

import jinja2

from . import Refused, drawing, figures, files, forms, pictures, report, stops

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


def bash(top, stage, data):
    """STAGE run by bash at TOP, DATA on its standard input: what it prints, what it says on
    standard error, and its status. DATA comes from a file, which the stage may leave unread, as
    `head` does, without a write to it failing."""
    with tempfile.TemporaryFile() as given, stops.children() as started:
        given.write(data.encode())
        given.seek(0)
        child = stops.start(
            started,
            ["bash", "--noprofile", "--norc", "-c", stage],
            cwd=top,
            env=environment(),
            stdin=given,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        printed, said = child.communicate()
    return printed.decode(errors="replace"), said.decode(errors="replace"), child.returncode


def run(top, command, heat, study):
    """What COMMAND prints, standard error after standard output, and its status, as a reader who
    types it at TOP sees them. Its stages, parted by " | ", run one after the other:
    `./build/heat` is the report HEAT in hand, `build/study ...` the engine in this process,
    STUDY(arguments, input), and any other stage runs in bash, given what the stage before
    printed; the status is the last stage's, as in a shell."""
    data, said, status = "", "", 0
    for stage in command.split(" | "):
        if stage == "./build/heat":
            data, line, status = heat.decode(), "", 0
        elif stage.startswith("build/study "):
            data, line, status = study(shlex.split(stage)[1:], data.encode())
        else:
            data, line, status = bash(top, stage, data)
        said += line
    return data + said, status


def render(top, found, ran):
    """Each document's text, by its path: its template rendered with the figures FOUND, each
    command it shows given its (output, status) by RAN(command, status), STATUS the one the
    template shows it ending with."""

    def output(command, status):
        printed, ended = ran(command, status)
        if ended != status:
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

    commands = dict(shell=shell, table=table, shown=lambda command: "```\n$ %s\n```" % command)
    texts = {}
    for path, source in DOCUMENTS.items():
        try:
            texts[path] = MADE % source + templates(top).get_template(source).render(
                found, **commands
            )
        except jinja2.TemplateError as error:
            raise Refused("docs/src/%s: %s" % (source, error.message))
    return texts


@functools.cache
def templates(top):
    """The templates of TOP, each compiled once however often it is rendered, and again only once
    it has changed."""
    found = jinja2.Environment(
        loader=jinja2.FileSystemLoader(os.path.join(top, "docs", "src")),
        undefined=jinja2.StrictUndefined,
        keep_trailing_newline=True,
        trim_blocks=True,
        lstrip_blocks=True,
    )
    found.filters.update(forms.FILTERS)
    return found


def read_text(path):
    try:
        with open(path) as text:
            return text.read()
    except FileNotFoundError:
        return ""


def stale_pictures(top, rod, heat):
    """Each picture of docs/ whose data or script has changed: its name, the files it is drawn
    from, and its path."""
    found = []
    for name in pictures.PICTURES:
        drawn = pictures.picture_files(name, rod, lambda: report.read(rod, heat))
        path = os.path.join(top, "docs", name + ".png")
        if drawing.drawn_from(path) != drawing.digest(name, drawn):
            found.append((name, drawn, path))
    return found


def refresh(top, rod, heat, check, tell, study):
    """Brings the documents and pictures of TOP up to date with the rod and the report HEAT that
    its program prints, telling each file replaced; the documents' `build/study` commands run as
    STUDY(arguments, input). With CHECK, tells a diff of each stale document and the name of each
    stale picture, and changes nothing. The status: 1 for a check that finds anything stale, else
    0."""
    ran = functools.cache(lambda command, status: run(top, command, heat, study))
    stored = {path: read_text(os.path.join(top, path)) for path in DOCUMENTS}
    rendered = render(top, figures.study(rod), ran)
    stale = [(path, text) for path, text in rendered.items() if stored[path] != text]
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
    drawing.draw(drawn, lambda name: tell("refreshed docs/%s.png\n" % name))
    return 0
