"""The study's one command, a verb a job:
    study figures                 every figure and claim of the documents, as `name value` lines
    study shape                   the nodes and the steps, for the build
    study table NAME              a table of the study, as Markdown (accuracy reads the report)
    study closed-form             the report, from the scheme's closed form
    study picture NAME PATH.png   a picture, drawn whole at PATH (temperature reads the report)
    study refresh [--check]       the documents brought up to date, or what is stale listed
    study set NAME VALUE ...      parameters set in main.cpp
Every failure gives one line on standard error and a non-zero status."""

import os
import signal

from . import Refused, documents, figures, files, pictures, report, rod, scheme, tables, text

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def say(line):
    """LINE on standard error, in one write and on one line; where standard error cannot be
    written, the status alone tells."""
    try:
        os.write(2, (text.printable(line) + "\n").encode())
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


def run(verb, arguments):
    usage = Refused("usage: study figures | shape | table NAME | closed-form | picture NAME PATH.png | "
                    "refresh [--check] | set NAME VALUE ...")
    if verb == "set":
        if not arguments or len(arguments) % 2:
            raise usage
        rod.write(TOP, list(zip(arguments[::2], arguments[1::2])))
        return 0
    grid = rod.read(TOP)
    if verb == "shape" and not arguments:
        emit("%d %d\n" % (grid.N, grid.steps))
    elif verb == "figures" and not arguments:
        emit("".join(line + "\n" for line in figures.lines(figures.study(grid))))
    elif verb == "table" and len(arguments) == 1 and arguments[0] in tables.TABLES:
        table, reads = tables.TABLES[arguments[0]]
        rows = table(grid, report_read(grid)) if reads else table(grid)
        emit("".join(row + "\n" for row in rows))
    elif verb == "closed-form" and not arguments:
        steps = range(1, grid.steps + 1)
        emit(report.format_report(scheme.closed_form(grid, steps)))
    elif verb == "picture" and len(arguments) == 2 and arguments[0] == "temperature":
        pictures.draw("temperature", *pictures.temperature(grid, report_read(grid)), arguments[1])
    elif verb == "picture" and len(arguments) == 2 and arguments[0] == "stability":
        pictures.draw("stability", *pictures.stability_picture(grid), arguments[1])
    elif verb == "picture" and len(arguments) == 2 and arguments[0] == "convergence":
        pictures.draw("convergence", *pictures.convergence(grid), arguments[1])
    elif verb == "refresh" and arguments in ([], ["--check"]):
        return documents.refresh(TOP, grid, lambda: figures.study(grid),
                                 arguments == ["--check"], say, emit)
    else:
        raise usage
    return 0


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
