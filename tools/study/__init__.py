"""The numerical study of the heat program: one engine, read beside docs/analysis.md."""

import os

import numpy as np

# The engine's folder in the repository, tools/, and the repository's top, which holds main.cpp.
TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP = os.path.dirname(TOOLS)

# An unstable run overflows, as the program's own does, to inf and nan: an outcome to show, not
# a fault to warn of.
np.seterr(over="ignore", invalid="ignore")


class Refused(Exception):
    """An input, a parameter set or a write that is refused; its text is the one line of why."""
