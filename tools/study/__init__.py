"""The numerical study of the heat program: one engine, read beside docs/analysis.md."""

import os

# The engine's folder in the repository, tools/, and the repository's top, which holds main.cpp.
TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP = os.path.dirname(TOOLS)


class Refused(Exception):
    """An input, a parameter set or a write that is refused; its text is the one line of why."""
