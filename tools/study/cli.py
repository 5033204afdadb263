"""The study's one command, a verb a job; tools/README.md lists what each reads and writes.
Every failure gives one line on standard error and a non-zero status."""

import argparse
import os
import signal

from . import TOP, Refused, documents, figures, forms, pictures, report, rod, scheme, tables


def say(line):
    """LINE on standard error, in one write; where standard error cannot be written, the status
    alone tells."""
    try:
        os.write(2, (forms.printable(line) + "\n").encode())
    except OSError:
        pass


def emit(data):
    """DATA on standard output, written whole or Refused: a short write, as under a file-size
    limit, is written on until the system refuses it with an error."""
    data = data.encode()
    try:
        while data:
            data = data[os.write(1, data) :]
    except OSError as error:
        raise Refused("standard output could not be written: %s" % error.strerror)


def report_read(grid):
    try:
        with open(0, "rb", closefd=False) as given:
            return report.read(grid, given.read(grid.input_limit))
    except OSError as error:
        raise Refused("standard input could not be read: %s" % error.strerror)


def lines(rows):
    return "".join(row + "\n" for row in rows)


def built():
    """The rod of main.cpp, and the report its built program prints, of the shape it gives."""
    grid = rod.read(TOP)
    return grid, report.of_program(TOP, grid)


def table(options):
    grid, _ = built()
    rows, reads = tables.TABLES[options.name]
    emit(lines(rows(grid, report_read(grid)) if reads else rows(grid)))


def picture(options):
    grid, _ = built()
    panels, reads = pictures.PICTURES[options.name]
    pictures.draw(
        options.name, panels(grid, report_read(grid)) if reads else panels(grid), options.path
    )


def refresh(options):
    grid, heat = built()
    return documents.refresh(TOP, grid, heat, figures.study(grid), options.check, emit)


def closed_form(options):
    grid, _ = built()
    emit(report.format_report(scheme.closed_form(grid, range(1, grid.steps + 1))))


def png(path):
    """A picture's path, which must name a PNG file."""
    if not path.endswith(".png") or os.path.basename(path) == ".png":
        raise argparse.ArgumentTypeError(
            "a picture is a PNG file, whose name ends in .png, not %s" % forms.quoted(path)
        )
    return path


class Parser(argparse.ArgumentParser):
    def error(self, message):
        """A wrong word on the command line: one line on standard error, and status 2."""
        self.exit(2, "study: %s\n" % message)


def parser():
    top = Parser(
        prog="study",
        description="The numerical study of the heat program, run from the top of "
        "its repository; docs/analysis.md shows what each verb gives.",
        epilog="tables: %s. pictures: %s. "
        "parameters of set: %s."
        % (", ".join(tables.TABLES), ", ".join(pictures.PICTURES), ", ".join(rod.TYPES)),
    )
    verbs = top.add_subparsers(dest="verb", metavar="VERB", required=True)
    verbs.add_parser(
        "figures", help="every figure and condition the documents state, as name value lines"
    ).set_defaults(run=lambda options: emit(lines(figures.lines(figures.study(built()[0])))))
    verb = verbs.add_parser(
        "table",
        help="one of the study's tables, in Markdown; accuracy reads the report "
        "on standard input",
    )
    verb.add_argument("name", choices=tables.TABLES)
    verb.set_defaults(run=table)
    verbs.add_parser("closed-form", help="the report, from the scheme's closed form").set_defaults(
        run=closed_form
    )
    verb = verbs.add_parser(
        "picture",
        help="draws one of the study's pictures, a PNG; temperature reads the "
        "report on standard input",
    )
    verb.add_argument("name", choices=pictures.PICTURES)
    verb.add_argument("path", metavar="PATH.png", type=png)
    verb.set_defaults(run=picture)
    verb = verbs.add_parser(
        "refresh", help="brings the documents and their pictures up to date with the " "parameters"
    )
    verb.add_argument(
        "--check",
        action="store_true",
        help="prints a diff of each stale document and names each "
        "stale picture, changing nothing",
    )
    verb.set_defaults(run=refresh)
    verb = verbs.add_parser(
        "set",
        help="sets parameters in main.cpp",
        description="Sets each NAME to its VALUE "
        "in main.cpp. The parameters: %s." % ", ".join(rod.TYPES),
        usage="%(prog)s [-h] NAME VALUE [NAME VALUE ...]",
    )
    # Every word after the verb, so that a VALUE such as -1e5 is not taken for an option.
    verb.add_argument("settings", nargs=argparse.REMAINDER, metavar="NAME VALUE")
    verb.set_defaults(
        run=lambda options: rod.write(TOP, list(zip(options.settings[::2], options.settings[1::2])))
    )
    return top


def interrupted(number, _frame):
    raise KeyboardInterrupt(number)


def main(arguments):
    # A reader that leaves early, as head does, ends the command quietly, as for any Unix tool.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    # SIGTERM and SIGHUP stop a command as Ctrl-C does, unless it was started to ignore them.
    for number in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, interrupted)
    try:
        commands = parser()
        options = commands.parse_args(arguments)
        if options.verb == "set" and (len(options.settings) % 2 or not options.settings):
            commands.error(
                "set takes a VALUE after each NAME"
                if options.settings
                else "set takes a NAME and a VALUE"
            )
        return options.run(options) or 0
    except Refused as refusal:
        say("study: %s" % refusal)
        return 2 if arguments[:1] == ["refresh"] else 1
    except OSError as error:
        say("study: %s%s" % (error.strerror, ": %s" % error.filename if error.filename else ""))
        return 1
    except KeyboardInterrupt as stop:
        number = stop.args[0] if stop.args else signal.SIGINT
        say("study: stopped by %s" % signal.Signals(number).name)
        return 128 + number
