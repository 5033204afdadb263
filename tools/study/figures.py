"""Every figure and condition the documents state, by name, gathered from the subjects that give
them: a figure is a number (or a list of them), a condition a truth the templates choose their
sentences by."""

from . import accuracy, aliasing, exact, family, jumps, modified, norms, refinement, report
from . import rod, scheme_pictures, schemes, settling, sources, stability, transient

SUBJECTS = (
    rod.figures,
    report.figures,
    exact.figures,
    accuracy.figures,
    sources.figures,
    refinement.figures,
    stability.figures,
    settling.figures,
    family.figures,
    aliasing.figures,
    jumps.figures,
    norms.figures,
    transient.figures,
    modified.figures,
    schemes.figures,
    scheme_pictures.figures,
)


def study(grid):
    found = {}
    for subject in SUBJECTS:
        found.update(subject(grid))
    return found


def lines(found):
    """The `name value` lines that `study figures` prints."""
    return ["%s %s" % (name, value) for name, value in found.items()]
