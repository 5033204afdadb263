"""Every figure the documents state and every claim, gathered from the subjects that give them:
a figure is a value and the form it is written in, a claim whether its sentence holds, the
sentence, and why not, with the numbers that break it."""

from . import accuracy, exact, refinement, report, rod, scheme, settling, sources, stability

SUBJECTS = (rod.figures, scheme.figures, exact.figures, report.figures, accuracy.near_the_ends,
            accuracy.the_turns, accuracy.the_peaks, stability.the_limit, stability.the_runs,
            settling.figures, refinement.figures, sources.first_and_last, sources.the_longest_mode,
            sources.the_sixth)


def study(grid):
    """The figures, name to (value, form), and the claims, name to (holds, saying, why)."""
    figures, claims = {}, {}
    for subject in SUBJECTS:
        found, told = subject(grid)
        figures.update(found)
        claims.update(told)
    return figures, claims


def texts(figures):
    """Each figure as the documents write it."""
    return {name: form(value) for name, (value, form) in figures.items()}


def lines(found):
    """The `name value` lines that `study figures` prints, and each claim's verdict."""
    figures, claims = found
    out = ["%s %s" % item for item in texts(figures).items()]
    for name, (holds, saying, why) in claims.items():
        out.append("claim:%s %s" % (name, "holds: " + saying if holds else "fails: %s: %s" % (saying, why)))
    return out
