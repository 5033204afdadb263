"""The study's one command, a verb a job, each listed in VERBS with its arguments and in
tools/README.md with what it reads and writes. Every failure gives one line on standard error
and a non-zero status."""

import os
import signal

from . import TOP, Refused, documents, figures, files, forms, pictures, report, rod, scheme, tables


def say(line):
    """LINE on standard error, in one write and on one line; where standard error cannot be
    written, the status alone tells."""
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
            data = data[os.write(1, data):]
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


def picture(grid, name, path):
    panels, reads = pictures.PICTURES[name]
    pictures.draw(name, *(panels(grid, report_read(grid)) if reads else panels(grid)), path)


def table(grid, name):
    rows, reads = tables.TABLES[name]
    emit(lines(rows(grid, report_read(grid)) if reads else rows(grid)))


# Each verb: its arguments as the usage shows them, whether it takes the ones given, and what it
# does with the rod and them, its status None for 0.
VERBS = {
    "figures": ("", lambda a: not a, lambda grid, a: emit(lines(figures.lines(figures.study(grid))))),
    "table": (" NAME", lambda a: len(a) == 1 and a[0] in tables.TABLES, lambda grid, a: table(grid, a[0])),
    "closed-form": ("", lambda a: not a, lambda grid, a: emit(report.format_report(
        scheme.closed_form(grid, range(1, grid.steps + 1))))),
    "picture": (" NAME PATH.png", lambda a: len(a) == 2 and a[0] in pictures.PICTURES,
                lambda grid, a: picture(grid, *a)),
    "refresh": (" [--check]", lambda a: a in ([], ["--check"]), lambda grid, a: documents.refresh(
        TOP, grid, lambda: figures.study(grid), a == ["--check"], say, emit)),
    "set": (" NAME VALUE ...", lambda a: a and len(a) % 2 == 0,
            lambda grid, a: rod.write(TOP, list(zip(a[::2], a[1::2])))),
}


def run(verb, arguments):
    if verb not in VERBS or not VERBS[verb][1](arguments):
        raise Refused("usage: study " + " | ".join(name + shown for name, (shown, _, _) in VERBS.items()))
    # The setter reads main.cpp itself, under its lock.
    grid = None if verb == "set" else rod.read(TOP)
    return VERBS[verb][2](grid, arguments) or 0


def main(arguments, held=None):
    """Runs the command ARGUMENTS; HELD, where given, is the signal mask to restore once the
    handlers are in place, which acts on a stop that came during the start-up."""
    # A reader that leaves early, as head does, ends the command quietly, as for any Unix tool.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    files.stop_on_signals()
    try:
        if held is not None:
            signal.pthread_sigmask(signal.SIG_SETMASK, held)
        return run(arguments[0] if arguments else "", arguments[1:])
    except Refused as refusal:
        say("study: %s" % refusal)
        return 2 if arguments[:1] == ["refresh"] else 1
    except OSError as error:
        say("study: %s%s" % (error.strerror, ": " + error.filename if error.filename else ""))
        return 1
    except files.Stopped as stop:
        number = stop.args[0]
        say("study: %s: nothing was changed" % (
            "interrupted" if number == signal.SIGINT else "stopped by signal %d" % number))
        return 128 + number
    finally:
        # The command is done, or stopped: a later stop, during Python's own shutdown, which
        # resets the handlers, has nothing left to stop.
        files.held_off()
