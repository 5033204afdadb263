"""The rod: the program's parameters, read from main.cpp as the compiler sees them, and what
follows from them at once. main.cpp is the only file that holds them; `write` is the setter."""

import contextlib
import dataclasses
import fcntl
import math
import os
import re

import numpy as np

from . import Refused, files, forms

# Each parameter's C++ type. The number of steps is the count of the main loop.
TYPES = {
    "Tmin": "int",
    "Tmax": "int",
    "Tstart": "double",
    "N": "int",
    "L": "double",
    "C": "double",
    "K": "double",
    "time": "int",
    "steps": "int",
}
INT_MAX = 2**31 - 1
# The most nodes the study carries within 2 GB, and the most steps and values a report may hold
# for the study to refresh it within minutes.
MOST_NODES = 3000
MOST_STEPS = 10**5
MOST_VALUES = 10**6
# The range of a spacing, capacity and conductivity whose figures, squares and quotients a double
# holds, and the largest start whose squares it holds.
SMALLEST, LARGEST = 1e-30, 1e30
HOTTEST = 1e100
# A C++ decimal literal of each type, as main.cpp may spell it.
INT = re.compile(r"[-+]?[0-9]+")
DOUBLE = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")
# What the compiler does not read as code, each from where it starts: a comment, to the end of its
# line, which a \ at the end continues, or to */; a raw string, to the )delimiter" its opening
# names; a character or string literal. Each ends at the end of the file at the latest, so that
# the file is read once, in time linear in its length.
UNREAD = re.compile(
    r"//(?:\\[ \t\r]*\n|[^\n])*|/\*.*?(?:\*/|\Z)"
    r'|(?<!\w)(?:u8|[uUL])?R"([^()\\\s]{0,16})\(.*?(?:\)\1"|\Z)'
    r"""|'(?:\\.|[^'\\\n])*'|"(?:\\.|[^"\\\n])*\"""",
    re.S,
)
# A value, from its first character that is not blank to its last.
VALUE = r"([^\s;](?:[^;]*[^\s;])?)"
# A parameter's declaration as the study reads it, alone on its line from its start; the ; may
# follow on a later line, as after a comment.
DECLARED = r"[ \t]*(?:const[ \t]+)?%s[ \t]+%s[ \t]*=\s*" + VALUE + r"\s*;[ \t\r]*$"
# The count of the main loop.
STEPS = re.compile(r"\bstep\s*<\s*" + VALUE + r"\s*;")
# The spaces between a value and the first comment after it on its line, where they are all that
# is blank between: they keep the comment's column.
GAP = re.compile(r"[^/\n \t]*?(?<![ \t])( +)(?://|/\*)")


def value_of(name, text):
    """TEXT as a value of parameter NAME, read as C++ reads it, or Refused with the reason."""
    if re.fullmatch(r"[-+]?0[0-9xXbB].*", text) and not (
        TYPES[name] == "double" and re.search("[.eE]", text)
    ):
        raise Refused(
            "%s = %s: C++ reads a whole number that begins with 0 as octal, hexadecimal or binary; "
            "write it in decimal" % (name, forms.shown(text))
        )
    if TYPES[name] == "int":
        if not INT.fullmatch(text):
            raise Refused(
                "%s must be a whole number, since it is an int, not %s" % (name, forms.quoted(text))
            )
        # Compared by its digits first: Python refuses to convert a few thousand of them.
        if len(text.lstrip("+-")) > len(str(INT_MAX)) or abs(int(text)) > INT_MAX:
            raise Refused("%s = %s does not fit in an int" % (name, forms.shown(text)))
        return int(text)
    if not DOUBLE.fullmatch(text) or not math.isfinite(float(text)):
        raise Refused("%s must be a finite number, not %s" % (name, forms.quoted(text)))
    return float(text)


@dataclasses.dataclass(frozen=True)
class Rod:
    Tmin: int
    Tmax: int
    Tstart: float
    N: int
    L: float
    C: float
    K: float
    time: float
    steps: int

    @property
    def M(self):
        """The intervals between the nodes."""
        return self.N - 1

    @property
    def interior(self):
        return self.N - 2

    @property
    def length(self):
        """Node i lies at x = i L, so the rod runs from 0 to M L."""
        return self.M * self.L

    @property
    def a(self):
        """The heat equation's diffusivity."""
        return self.K / self.C

    @property
    def mnoj(self):
        """The factor of the update, formed as the program forms it."""
        return self.factor_for(float(self.time))

    def factor_for(self, dt):
        return dt * self.K / (self.C * self.L * self.L)

    def step_for(self, factor):
        return factor * self.C * self.L * self.L / self.K

    @property
    def averages(self):
        """Whether every weight of the update is non-negative, each new value an average of old
        ones: then no temperature leaves the range it starts in."""
        return 1 - 2 * self.mnoj >= 0

    @property
    def waves(self):
        """sin^2(j pi / (2 M)) for each grid mode j = 1 .. M - 1: how strongly the second
        difference acts on it."""
        return np.sin(np.arange(1, self.M) * math.pi / (2 * self.M)) ** 2

    @property
    def limit(self):
        """This grid's stability limit: the factor at which its shortest mode's g is -1."""
        return 1 / (2 * self.waves[-1])

    def steady(self, x):
        """The straight line the rod settles to, at the positions X."""
        return self.Tmin + (self.Tmax - self.Tmin) * np.asarray(x, dtype=float) / self.length

    @property
    def line(self):
        """That line at every node."""
        return self.steady(self.L * np.arange(self.N))

    @property
    def x(self):
        """The interior nodes' positions."""
        return self.L * np.arange(1, self.N - 1)

    @property
    def start_distance(self):
        """The start's largest distance from the straight line, at the interior nodes: none for a
        start on it, which the rod keeps."""
        return float(np.abs(self.Tstart - self.line[1:-1]).max())

    @property
    def range(self):
        """The range a stable run stays in: each new value is an average of old ones."""
        ends = (self.Tmin, self.Tmax, self.Tstart)
        return min(ends), max(ends)

    @property
    def input_limit(self):
        """Twice the most bytes a report can hold: at most 13 characters a value
        ("-1.23457e+100") and a space, and a line break a line."""
        return 2 * self.steps * (self.interior * 14 + 1)

    def with_grid(self, halvings, dt):
        """The same rod with its spacing halved HALVINGS times, and a time step of DT quartered as
        often: exactly, so that its factor mnoj is the same double as DT's on this grid."""
        return dataclasses.replace(
            self, L=self.L / 2**halvings, N=self.M * 2**halvings + 1, time=dt / 4**halvings
        )

    def with_time_step(self, dt):
        return dataclasses.replace(self, time=dt)


def carried(rod, spelt):
    """ROD, or Refused, naming the parameter, its value as SPELT gives it by name, and the bound,
    where the study cannot carry it."""
    most_steps = min(MOST_STEPS, MOST_VALUES // max(rod.interior, 1))
    for name, low, high, why in (
        (
            "N",
            3,
            MOST_NODES,
            "the study carries from 3 nodes, an interior between the ends, to %s, which it "
            "carries within 2 GB" % format(MOST_NODES, ","),
        ),
        (
            "steps",
            1,
            most_steps,
            "the study carries from 1 step to %s, and at most %s values in the report"
            % (format(most_steps, ","), format(MOST_VALUES, ",")),
        ),
        ("time", 1, INT_MAX, "the time step must be at least 1"),
        (
            "Tstart",
            -HOTTEST,
            HOTTEST,
            "the study carries a start of at most %s either way, so that its squares "
            "fit in a double" % forms.plain(HOTTEST),
        ),
        (
            "L",
            SMALLEST,
            LARGEST,
            "the study carries a spacing from %s to %s, so that the figures made of it fit "
            "in a double" % (forms.plain(SMALLEST), forms.plain(LARGEST)),
        ),
        (
            "C",
            SMALLEST,
            LARGEST,
            "the study carries a capacity from %s to %s"
            % (forms.plain(SMALLEST), forms.plain(LARGEST)),
        ),
        (
            "K",
            SMALLEST,
            LARGEST,
            "the study carries a conductivity from %s to %s"
            % (forms.plain(SMALLEST), forms.plain(LARGEST)),
        ),
    ):
        if not low <= getattr(rod, name) <= high:
            raise Refused("%s = %s: %s" % (name, forms.shown(spelt[name]), why))
    return rod


def figures(rod):
    """The parameters as the documents state them, and what follows from them at once."""
    low, high = rod.range
    return {
        "Tmin": rod.Tmin,
        "Tmax": rod.Tmax,
        "Tstart": rod.Tstart,
        "N": rod.N,
        "L": rod.L,
        "C": rod.C,
        "K": rod.K,
        "time": rod.time,
        "steps": rod.steps,
        "M": rod.M,
        "interior": rod.interior,
        "a": rod.a,
        "mnoj": rod.mnoj,
        "length": rod.length,
        "last_time": rod.steps * rod.time,
        "low": low,
        "high": high,
        "middle_weight": 1 - 2 * rod.mnoj,
        "start_distance": rod.start_distance,
        "on_line": rod.start_distance == 0,
        "equal_ends": rod.Tmin == rod.Tmax,
        "one_temperature": low == high,
        "jump_low": rod.Tstart != rod.Tmin,
        "jump_high": rod.Tstart != rod.Tmax,
        "averaging": rod.averages,
        # Where r lies within a double's rounding of 1/2 but is not 1/2, its rounding decides
        # whether the middle weight is negative.
        "half_by_rounding": rod.mnoj != 0.5 and abs(rod.mnoj - 0.5) < 1e-12,
        "one_node": rod.interior == 1,
        "input_limit": rod.input_limit,
        "most_nodes": MOST_NODES,
        "most_steps": MOST_STEPS,
        "most_values": MOST_VALUES,
    }


def program_text(source):
    """The text of SOURCE/main.cpp, each byte a character, so that any bytes in its comments
    are kept as they are."""
    path = os.path.join(source, "main.cpp")
    try:
        with open(path, "rb") as program:
            return program.read().decode("latin-1")
    except OSError as error:
        raise Refused("cannot read %s: %s" % (path, error.strerror))


def code(text):
    """TEXT with each comment and literal made spaces, line breaks kept: what the compiler reads
    as code, in the same places."""
    return UNREAD.sub(lambda unread: re.sub(r"[^\n]", " ", unread.group()), text)


def unread(name, line):
    """The reason why LINE of code, which declares NAME, is a form the study does not read."""
    value = re.search(r"\b%s\b[\s={(]*([^\s;,})]*)" % name, line).group(1) or "VALUE"
    return "`%s` is a form the study does not read; write `%s %s = %s;`%s" % (
        forms.shown(" ".join(line.split()), 60),
        TYPES[name],
        name,
        value,
        " alone on its line" if line.partition(";")[2].strip() else "",
    )


def declared(name, program):
    """Each declaration of NAME in the code of main.cpp, PROGRAM, its value in group 1; Refused
    where one that names its type has a form the study does not read."""
    if name == "steps":
        return list(STEPS.finditer(program))
    found, form = [], re.compile(DECLARED % (TYPES[name], name), re.M)
    for mention in re.finditer(r"\b%s[ \t]+%s\b" % (TYPES[name], name), program):
        start = program.rfind("\n", 0, mention.start()) + 1
        declaration = form.match(program, start)
        if not declaration:
            raise Refused(unread(name, program[start:].partition("\n")[0]))
        found.append(declaration)
    return found


def declarations(text):
    """Each parameter's declaration in main.cpp's TEXT, by name, or Refused."""
    found, program = {}, code(text)
    for name in TYPES:
        matches = declared(name, program)
        if len(matches) != 1:
            raise Refused("main.cpp declares %s %d times, not once" % (name, len(matches)))
        found[name] = matches[0]
    return found


def spellings(found):
    """Each value as main.cpp spells it in the declarations FOUND."""
    return {name: match.group(1) for name, match in found.items()}


def rod_of(found):
    """The rod that the declarations FOUND give, or Refused naming what is wrong."""
    spelt = spellings(found)
    return carried(Rod(**{name: value_of(name, value) for name, value in spelt.items()}), spelt)


def parsed(text):
    """The rod that main.cpp's TEXT declares, or Refused naming what is wrong."""
    return rod_of(declarations(text))


def read(source):
    """The rod of SOURCE/main.cpp, or Refused naming what is wrong."""
    return parsed(program_text(source))


@contextlib.contextmanager
def locked(path):
    """The folder of the file at PATH locked, so that a second setter waits, and reads main.cpp
    only once the first has replaced it; the folder, since the replace gives the file a new
    inode."""
    try:
        folder = os.open(os.path.dirname(os.path.realpath(path)), os.O_RDONLY)
    except OSError as error:
        raise Refused("cannot read %s: %s" % (path, error.strerror))
    try:
        fcntl.flock(folder, fcntl.LOCK_EX)
        yield
    finally:
        os.close(folder)


def with_value(text, start, end, spelt):
    """TEXT with the value at START:END spelt SPELT and every other byte kept, but that the first
    comment after it on its line keeps its column where the spaces before it allow."""
    gap = GAP.match(text, end)
    if gap:
        spaces = max(1, len(gap.group(1)) - (len(spelt) - (end - start)))
        text = text[: gap.start(1)] + " " * spaces + text[gap.end(1) :]
    return text[:start] + spelt + text[end:]


def write(source, settings):
    """Sets each NAME VALUE of SETTINGS in SOURCE/main.cpp, all or none: a value that makes no
    rod, or that its type cannot hold, or that the study cannot carry, is Refused and main.cpp is
    left as it was, and so it is where nothing changes. Each value takes the place of the old one,
    and every other byte stays. One setter at a time reads and replaces main.cpp."""
    names = [name for name, _ in settings]
    for name in names:
        if name not in TYPES:
            raise Refused(
                "there is no parameter %s; there are %s" % (forms.quoted(name), " ".join(TYPES))
            )
        if names.count(name) > 1:
            raise Refused("%s is given more than once" % name)
    changes = {name: value_of(name, spelt) for name, spelt in settings}
    path = os.path.join(source, "main.cpp")
    with locked(path):
        text = program_text(source)
        found = declarations(text)
        old = rod_of(found)
        carried(dataclasses.replace(old, **changes), {**spellings(found), **dict(settings)})
        new = text
        # From the last declaration to the first, so that each place found stays where it was.
        for name, match in sorted(found.items(), key=lambda item: -item[1].start(1)):
            if name in changes and changes[name] != getattr(old, name):
                spelt = dict(settings)[name]
                # A double keeps a double's spelling, so that 5 reads as 5.0 to a reader.
                if TYPES[name] == "double" and not re.search("[.eE]", spelt):
                    spelt += ".0"
                new = with_value(new, *match.span(1), spelt)
        if new != text:
            files.replace(path, new.encode("latin-1"))
