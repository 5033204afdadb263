"""What the study's tests share: the engine on the path, the program and the build's command,
a folder of each test's own, and a small repository to refresh or set parameters in."""

import dataclasses
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

from study import rod, stability  # noqa: E402

HEAT = os.environ.get("HEAT", os.path.join(SOURCE, "build", "heat"))
STUDY = os.environ.get("STUDY", os.path.join(SOURCE, "build", "study"))
WORK = os.environ.get("HEAT_WORK", tempfile.gettempdir())
# The build's compiler, for a program with other parameters.
CXX = os.environ.get("HEAT_CXX", "c++")
# Far more than a sound run takes, even on a loaded machine.
LIMIT = 120

STORED = rod.read(SOURCE)
# A rod of the tests' own, whatever is stored, for properties that hold for some rods only.
BASE = rod.Rod(Tmin=100, Tmax=400, Tstart=200.0, N=20, L=5.0, C=0.46, K=0.0092, time=20, steps=90)
# The documents' commands run the build in build/ at the top of the repository.
top_build = pytest.mark.skipif(
    os.path.realpath(HEAT) != os.path.realpath(os.path.join(SOURCE, "build", "heat")),
    reason="the documents' commands run build/heat, and this is another build",
)


# Rods of many shapes that the property tests share: the edges a student tries, each of the
# setter's bounds among them.
EDGES = {
    "the tests' own": {},
    "one step": dict(steps=1),
    "five steps, ending before the peak": dict(time=25, steps=5),
    "two steps": dict(steps=2),
    "three nodes": dict(N=3),
    "four nodes": dict(N=4),
    "four nodes at r = 0.12": dict(N=4, time=150),
    "three nodes, one step": dict(N=3, steps=1),
    "the start at an end": dict(Tstart=100.0),
    "the start at the last end": dict(Tstart=400.0),
    "the start above both ends": dict(Tstart=500.0),
    "ends below zero": dict(Tmin=-40, Tmax=60, Tstart=-10.0, N=16, steps=200),
    "both ends equal": dict(N=50, steps=400, time=100, Tmin=20, Tmax=20, Tstart=80.0),
    "a start a thousandth off equal ends": dict(Tmin=10**6, Tmax=10**6, Tstart=1000000.001),
    "the start on the line": dict(N=10, Tmin=300, Tmax=300, Tstart=300.0),
    "three nodes on the line": dict(N=3, Tstart=250.0),
    "r at 1/2": dict(time=625),
    "r at 1/6": dict(time=250, K=0.01, C=0.6),
    "three nodes at r = 1/2": dict(N=3, time=625),
    "three nodes between 1/2 and the limit": dict(N=3, time=1000),
    "between 1/2 and the limit": dict(time=627),
    "above the limit": dict(time=660),
    "grown beyond a double": dict(time=2000, steps=1000),
    "ends swapped": dict(Tmin=400, Tmax=100),
    "ends a degree apart": dict(Tmin=0, Tmax=1, Tstart=0.5, K=0.00001, steps=3),
    "eleven hundred nodes": dict(N=1100),
    "six thousand steps": dict(N=12, steps=6000, time=200, Tstart=320.0),
    "the most nodes": dict(N=3000, steps=5),
    "the most steps": dict(N=3, steps=100000),
    "a conductivity of 1e-12": dict(K=1e-12),
    "the largest start": dict(Tstart=1e100),
}


def warning(grid):
    """What set and refresh say first on standard error where GRID's time step lies above its
    limit, and nothing otherwise."""
    said = b"study: the time step %g lies above this grid's limit, %g: the scheme is unstable, "
    said += b"and its report grows without bound\n"
    return b"" if grid.mnoj <= grid.limit else said % (grid.time, stability.shown_limit(grid)[1])


def based(**changes):
    """The tests' own rod with CHANGES."""
    return dataclasses.replace(BASE, **changes)


def modes(grid):
    """sin(j pi i / M), row j - 1 the grid's mode j at the interior nodes: a matrix, summed
    directly, to check the engine's sine transform against."""
    j = np.arange(1, grid.M)
    return np.sin(np.pi * np.outer(j, j) / grid.M)


def cells(table):
    """The cells of each row of the Markdown tables in the lines TABLE, each header among them:
    the rule under a header and the blank line between two tables left out."""
    rows = [line for line in table if line and not re.fullmatch(r"\|[-:|]+\|", line)]
    return [[cell.strip() for cell in line.strip("|").split("|")] for line in rows]


def run(command, **options):
    """COMMAND run as a process, its output and status kept, within the time limit."""
    return subprocess.run(command, capture_output=True, timeout=LIMIT, **options)


def scratch(prefix):
    """A new folder of a test's own, under the build folder's, which the first test makes."""
    os.makedirs(WORK, exist_ok=True)
    return tempfile.mkdtemp(dir=WORK, prefix=prefix)


@pytest.fixture
def work():
    folder = scratch("study.")
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def repository(work):
    """A copy of the repository's documents, their templates, the engine and main.cpp, with this
    build's program and a build/study that runs the copy's engine."""
    for name in ("README.md", "main.cpp"):
        shutil.copy2(os.path.join(SOURCE, name), work)
    for name in ("docs", "tools"):
        ignored = shutil.ignore_patterns("__pycache__")
        shutil.copytree(os.path.join(SOURCE, name), os.path.join(work, name), ignore=ignored)
    os.makedirs(os.path.join(work, "build"))
    os.symlink(HEAT, os.path.join(work, "build", "heat"))
    study = os.path.join(work, "build", "study")
    engine = os.path.join(work, "tools", "study")
    with open(study, "w") as wrapper:
        wrapper.write('#!/bin/sh\nexec "%s" -I -B "%s" "$@"\n' % (sys.executable, engine))
    os.chmod(study, 0o755)
    return work
