"""The rod: the program's parameters, read from main.cpp as the compiler sees them, and what
follows from them at once. main.cpp is the only file that holds them; `write` is the setter."""

import dataclasses
import math
import os
import re

import numpy as np

from . import Refused, files, forms

# Each parameter's C++ type. The number of steps is the count of the main loop.
TYPES = {"Tmin": "int", "Tmax": "int", "Tstart": "double", "N": "int", "L": "double",
         "C": "double", "K": "double", "time": "int", "steps": "int"}
INT_MAX = 2**31 - 1
# A C++ decimal literal of each type, as main.cpp may spell it.
INT = re.compile(r"[-+]?[0-9]+")
DOUBLE = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")


def declaration(name):
    """The line of main.cpp that declares NAME, its value in group 2."""
    if name == "steps":
        return re.compile(r"^(.*\bstep < )([^;]*)(;.*)$", re.M)
    return re.compile(r"^(\s*(?:const )?%s %s = )([^;]*)(;.*)$" % (TYPES[name], name), re.M)


def value_of(name, text):
    """TEXT as a value of parameter NAME, read as C++ reads it, or Refused with the reason."""
    if TYPES[name] == "int":
        if re.fullmatch(r"[-+]?0[0-9xXbB].*", text):
            raise Refused("%s = %s: C++ reads a whole number that begins with 0 as octal, "
                          "hexadecimal or binary; write it in decimal" % (name, forms.shown(text)))
        if not INT.fullmatch(text):
            raise Refused("%s must be a whole number, since it is an int, not %s" % (name, forms.shown(text)))
        # Compared by its digits first: Python refuses to convert a few thousand of them.
        if len(text.lstrip("+-")) > len(str(INT_MAX)) or abs(int(text)) > INT_MAX:
            raise Refused("%s = %s does not fit in an int" % (name, forms.shown(text)))
        return int(text)
    if not DOUBLE.fullmatch(text) or not math.isfinite(float(text)):
        raise Refused("%s must be a finite number, not %s" % (name, forms.shown(text)))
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

    def __post_init__(self):
        for name, low, what in (("N", 3, "at least 3 nodes, an interior between the ends"),
                                ("steps", 1, "at least one step")):
            if getattr(self, name) < low:
                raise Refused("%s = %s: the rod needs %s" % (name, getattr(self, name), what))
        for name in ("L", "C", "K", "time"):
            if not getattr(self, name) > 0:
                raise Refused("%s = %s: it must be positive" % (name, getattr(self, name)))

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
        return np.array([math.sin(j * math.pi / (2 * self.M)) ** 2 for j in range(1, self.M)])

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

    def with_grid(self, L, N, mnoj):
        """The same rod on another grid, with the factor mnoj."""
        grid = dataclasses.replace(self, L=L, N=N)
        return dataclasses.replace(grid, time=grid.step_for(mnoj))

    def with_time_step(self, dt):
        return dataclasses.replace(self, time=dt)


def figures(rod):
    """The parameters as the documents state them, and what follows from them at once."""
    low, high = rod.range
    return {"Tmin": rod.Tmin, "Tmax": rod.Tmax, "Tstart": rod.Tstart, "N": rod.N, "L": rod.L, "C": rod.C,
            "K": rod.K, "time": rod.time, "steps": rod.steps, "M": rod.M, "interior": rod.interior,
            "a": rod.a, "mnoj": rod.mnoj, "length": rod.length, "last_time": rod.steps * rod.time,
            "low": low, "high": high, "middle_weight": 1 - 2 * rod.mnoj, "start_distance": rod.start_distance,
            "on_line": rod.start_distance == 0, "averaging": rod.averages,
            "one_node": rod.interior == 1, "cold_jumps": rod.Tstart != rod.Tmin, "hot_jumps": rod.Tstart != rod.Tmax,
            "intervals_twice": 2 * rod.M, "input_limit": rod.input_limit, "half_step": rod.step_for(0.5), "half_ratio": rod.step_for(0.5) / rod.time}


def program_text(source):
    """The bytes of SOURCE/main.cpp."""
    path = os.path.join(source, "main.cpp")
    try:
        with open(path, "rb") as program:
            return program.read()
    except OSError as error:
        raise Refused("cannot read %s: %s" % (path, error.strerror))


def parsed(data):
    """The rod that main.cpp's bytes DATA declare, or Refused naming what is wrong."""
    text = data.decode(errors="replace")
    values = {}
    for name in TYPES:
        found = declaration(name).findall(text)
        if len(found) != 1:
            raise Refused("main.cpp declares %s %d times, not once" % (name, len(found)))
        values[name] = value_of(name, found[0][1].strip())
    return Rod(**values)


def read(source):
    """The rod of SOURCE/main.cpp, or Refused naming what is wrong."""
    return parsed(program_text(source))


def write(source, settings):
    """Sets each NAME VALUE of SETTINGS in SOURCE/main.cpp, all or none: a value that makes no
    rod, or that its type cannot hold, is Refused and main.cpp is left as it was."""
    changes = {}
    for name, spelt in settings:
        if name not in TYPES:
            raise Refused("there is no parameter %s; there are %s" % (forms.shown(name), " ".join(TYPES)))
        changes[name] = value_of(name, spelt)
    data = program_text(source)
    rod, text = parsed(data), data.decode()
    for name, spelt in settings:
        # A double keeps a double's spelling, so that 5 reads as 5.0 to a reader of main.cpp.
        if TYPES[name] == "double" and not re.search("[.eE]", spelt):
            spelt += ".0"
        text = declaration(name).sub(lambda m: m.group(1) + spelt + m.group(3), text)
    dataclasses.replace(rod, **changes)
    files.replace(os.path.join(source, "main.cpp"), text.encode())
