"""What the study's tests share: the engine on the path, the program and the build's command,
a folder of each test's own, and a small repository to refresh or set parameters in."""

import dataclasses
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

from study import rod  # noqa: E402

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


def based(**changes):
    """The tests' own rod with CHANGES."""
    return dataclasses.replace(BASE, **changes)


def modes(grid):
    """sin(j pi i / M), row j - 1 the grid's mode j at the interior nodes: a matrix, summed
    directly, to check the engine's sine transform against."""
    j = np.arange(1, grid.M)
    return np.sin(np.pi * np.outer(j, j) / grid.M)


def run(command, **options):
    """COMMAND run as a process, its output and status kept, within the time limit."""
    return subprocess.run(command, capture_output=True, timeout=LIMIT, **options)


@pytest.fixture
def work():
    os.makedirs(WORK, exist_ok=True)
    folder = tempfile.mkdtemp(dir=WORK, prefix="study.")
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def repository(work):
    """A copy of the repository's documents, their templates, the engine and main.cpp, with this
    build's program and a build/study that runs the copy's engine."""
    for name in ("README.md", "main.cpp"):
        shutil.copy2(os.path.join(SOURCE, name), work)
    for name in ("docs", "tools"):
        shutil.copytree(
            os.path.join(SOURCE, name),
            os.path.join(work, name),
            ignore=shutil.ignore_patterns("__pycache__"),
        )
    os.makedirs(os.path.join(work, "build"))
    os.symlink(HEAT, os.path.join(work, "build", "heat"))
    study = os.path.join(work, "build", "study")
    with open(study, "w") as wrapper:
        wrapper.write(
            '#!/bin/sh\nexec "%s" -I -B "%s" "$@"\n'
            % (sys.executable, os.path.join(work, "tools", "study"))
        )
    os.chmod(study, 0o755)
    return work
