"""The study's one command, a verb a job; tools/README.md lists what each reads and writes.
Every failure gives one line on standard error and a non-zero status. The refresh runs the
documents' `build/study` commands through `run` too, in its own process, with the rod and the
program's report it has in hand."""

import argparse
import errno
import os
import signal

from . import (
    TOP,
    Refused,
    drawing,
    figures,
    forms,
    pictures,
    report,
    rod,
    schemes,
    stability,
    stops,
)
from . import tables


def say(line):
    """LINE on standard error, in one write; where standard error cannot be written, the status
    alone tells."""
    try:
        os.write(2, (forms.printable(line) + "\n").encode())
    except OSError:
        pass


def emit(text):
    """TEXT on standard output, written whole or Refused: a short write, as under a file-size
    limit, is written on until the system refuses it with an error. A reader that has gone
    stops the command as SIGPIPE does."""
    data = text.encode()
    try:
        while data:
            data = data[os.write(1, data) :]
    except OSError as error:
        if error.errno == errno.EPIPE:
            stops.stop(signal.SIGPIPE)
        raise Refused("standard output could not be written: %s" % error.strerror)


def standard_input(limit):
    """At most LIMIT bytes of standard input."""
    try:
        with open(0, "rb", closefd=False) as given:
            return given.read(limit)
    except OSError as error:
        raise Refused("standard input could not be read: %s" % error.strerror)


def lines(rows):
    return "".join(row + "\n" for row in rows)


def built():
    """The rod of main.cpp, and the report that its built program prints."""
    grid = rod.read(TOP)
    return grid, report.of_program(TOP, grid)


def figures_verb(options, grid, heat, given, tell):
    tell(lines(figures.lines(figures.study(grid))))


def table(options, grid, heat, given, tell):
    rows, reads = tables.TABLES[options.name]
    tell(lines(rows(grid, given()) if reads else rows(grid)))


def closed_form(options, grid, heat, given, tell):
    tell(report.closed_text(grid))


def report_verb(options, grid, heat, given, tell):
    tell(schemes.report_of(grid, options.scheme, options.time_step))


def picture(options, grid, heat, given, tell):
    drawing.draw([(options.name, pictures.picture_files(options.name, grid, given), options.path)])


def refresh(options, grid, heat, given, tell):
    # Imported here alone: Jinja2 is needed only where documents are rendered.
    from . import documents

    def study(arguments, data):
        """`build/study ARGUMENTS` in this process, DATA its standard input: what it prints,
        its line on standard error, and its status."""
        printed = []
        status, line = run(arguments, lambda limit: data[:limit], printed.append, (grid, heat))
        return "".join(printed), line + "\n" if line else "", status

    return documents.refresh(TOP, grid, heat, options.check, tell, study)


def png(path):
    """A picture's path, which must name a PNG file."""
    if not path.endswith(".png") or os.path.basename(path) == ".png":
        raise argparse.ArgumentTypeError(
            "a picture is a PNG file, whose name ends in .png, not %s" % forms.quoted(path)
        )
    return path


class Said(Exception):
    """What the command line gives without running a verb: its help, or a wrong word."""


class Parser(argparse.ArgumentParser):
    def print_help(self, file=None):
        raise Said(0, self.format_help())

    def error(self, message):
        raise Said(2, "study: %s" % message)


def parser():
    top = Parser(
        prog="study",
        description="The numerical study of the heat program, run from the top of its "
        "repository; docs/analysis.md shows what each verb gives. Status: 0 done, 1 refused or "
        "failed, 2 a word the command line does not take (and a refresh --check that fails, "
        "where 1 is stale), 128 + n stopped by signal n.",
        epilog="tables: %s. pictures: %s. parameters of set: %s."
        % (", ".join(tables.TABLES), ", ".join(pictures.PICTURES), ", ".join(rod.TYPES)),
    )
    verbs = top.add_subparsers(dest="verb", metavar="VERB", required=True)
    verbs.add_parser(
        "figures", help="every figure and condition the documents state, as name value lines"
    ).set_defaults(run=figures_verb)
    verb = verbs.add_parser(
        "table",
        help="one of the study's tables, in Markdown; accuracy reads the report on standard input",
    )
    verb.add_argument("name", choices=tables.TABLES)
    verb.set_defaults(run=table)
    verbs.add_parser("closed-form", help="the report, from the scheme's closed form").set_defaults(
        run=closed_form
    )
    verb = verbs.add_parser(
        "report",
        help="the report that the program would print with another scheme, at its time step or at "
        "TIME_STEP; ftcs is the program's own",
    )
    verb.add_argument("scheme", choices=schemes.NAMES)
    verb.add_argument("time_step", metavar="TIME_STEP", type=float, nargs="?")
    verb.set_defaults(run=report_verb)
    verb = verbs.add_parser(
        "picture",
        help="draws one of the study's pictures, a PNG; temperature reads the report on "
        "standard input",
    )
    verb.add_argument("name", choices=pictures.PICTURES)
    verb.add_argument("path", metavar="PATH.png", type=png)
    verb.set_defaults(run=picture)
    verb = verbs.add_parser(
        "refresh", help="brings the documents and their pictures up to date with the parameters"
    )
    verb.add_argument(
        "--check",
        action="store_true",
        help="prints a diff of each stale document and names each stale picture, changing "
        "nothing; status 1 where anything is stale",
    )
    verb.set_defaults(run=refresh)
    verb = verbs.add_parser(
        "set",
        help="sets parameters in main.cpp",
        description="Sets each NAME to its VALUE in main.cpp. The parameters: %s."
        % ", ".join(rod.TYPES),
        usage="%(prog)s [-h] NAME VALUE [NAME VALUE ...]",
    )
    # Every word after the verb, so that a VALUE such as -1e5 is not taken for an option.
    verb.add_argument("settings", nargs=argparse.REMAINDER, metavar="NAME VALUE")
    return top


def above_limit(grid):
    """Says so first where the time step lies above this grid's limit."""
    if grid.mnoj > grid.limit:
        say(
            "study: the time step %s lies above this grid's limit, %s: the scheme is unstable, "
            "and its report grows without bound"
            % (forms.g(grid.time), forms.g(stability.shown_limit(grid)[1]))
        )


def perform(arguments, given, tell, known):
    """Runs the verb of ARGUMENTS; its status."""
    commands = parser()
    try:
        options = commands.parse_args(arguments)
        if options.verb == "set" and (len(options.settings) % 2 or not options.settings):
            commands.error(
                "set takes a VALUE after each NAME"
                if options.settings
                else "set takes a NAME and a VALUE"
            )
    except Said as said:
        status, text = said.args
        if status:
            raise
        tell(text)
        return 0
    if options.verb == "set":
        rod.write(TOP, list(zip(options.settings[::2], options.settings[1::2])))
        return above_limit(rod.read(TOP))
    grid, heat = known or built()
    if options.verb == "refresh":
        above_limit(grid)
    return options.run(
        options, grid, heat, lambda: report.read(grid, given(grid.input_limit)), tell
    )


def run(arguments, given, tell, known=None):
    """Runs `build/study ARGUMENTS`, telling what it prints as it goes; GIVEN(limit) reads its
    standard input, and KNOWN is the rod and its program's report where they are in hand. Its
    status, and the one line it says on standard error, or None."""
    try:
        return perform(arguments, given, tell, known) or 0, None
    except Said as said:
        return said.args
    except Refused as refusal:
        checking = arguments[:1] == ["refresh"] and "--check" in arguments
        return 2 if checking else 1, "study: %s" % refusal
    except OSError as error:
        return 1, "study: %s%s" % (
            error.strerror,
            ": %s" % error.filename if error.filename else "",
        )


def main(arguments):
    try:
        status, line = run(arguments, standard_input, emit)
        if line:
            say(line)
        return status
    except KeyboardInterrupt as stop:
        return stops.status(stop)
