"""The study's tables, as Markdown rows: the numbers come from the subject modules, and every
difference is stated to three significant digits."""

from . import accuracy, refinement, rounding, scheme


def markdown(header, align, rows):
    return [("| %s |" % " | ".join(row)).replace("|  |", "| |") for row in [header]] + \
        ["|%s|" % "|".join(align)] + ["| %s |" % " | ".join(row) for row in rows]


def accuracy_table(rod, history):
    """The report's largest difference from the heat equation after the steps the picture shows,
    and last the step where it is largest of all."""
    sizes, where = accuracy.largest(accuracy.differences(rod, history))
    peak = int(sizes.argmax()) + 1

    def row(label, n):
        return [label, "%g" % (n * rod.time), "%.3g" % sizes[n - 1], "%d" % where[n - 1]]
    rows = [row("%d" % n, n) for n in accuracy.shown_steps(rod, peak) if n != peak]
    rows.append(row("%d, the largest of all %d" % (peak, rod.steps), peak))
    return markdown(["after step", "time", "largest difference from the exact solution", "at node"],
                    ["---:"] * 4, rows)


def peaks_table(rod):
    """Each followed node's largest difference and the step after which it is largest."""
    difference = accuracy.differences(rod, scheme.stepped(rod))
    peak_at = accuracy.peaks(difference)
    rows = []
    for i in accuracy.followed(rod):
        n = peak_at[i - 1]
        rows.append(["%d" % i, "%.3g%s" % (abs(difference[n - 1, i - 1]),
                                           ", still growing" if n == rod.steps else ""), "%d" % n])
    return markdown(["node", "its largest difference", "after step"], ["---:"] * 3, rows)


def refinement_table(rod):
    found = refinement.grids(rod)
    orders = [None] + refinement.orders(found)
    rows = []
    for (grid, count, difference), order in zip(found, orders):
        rows.append(["%g" % grid.L, "%d" % grid.N, "%g" % grid.time, "%d" % count,
                     "unstable" if difference is None else "%.3g" % difference,
                     "-" if order is None else "%.2f" % order])
    return markdown(["spacing L", "nodes", "time step", "steps to t = %g" % (rod.steps * rod.time),
                     "largest difference from the heat equation", "observed order"],
                    ["---:"] * 6, rows)


def limit_table(rod):
    """The limits, rounded down so that every time step they give is stable."""
    limit = rounding.significant(rod.limit, 6, "down")
    step = rounding.significant(rod.step_for(rod.limit), 6, "down")
    return markdown(["", "mnoj", "time step"], ["---", "---:", "---:"], [
        ["the program", "%g" % rod.mnoj, "%g" % rod.time],
        ["all weights non-negative, on any grid: mnoj <= 1/2", "0.5", "%g" % rod.step_for(0.5)],
        ["this grid's limit, every abs(g_j) <= 1: mnoj <= 1 / (2 cos^2(pi / %d))" % (2 * rod.M),
         "%g" % limit, "%g" % step]])


# The tables by name, and whether each reads the report on standard input.
TABLES = {"accuracy": (accuracy_table, True), "peaks": (peaks_table, False),
          "refinement": (refinement_table, False), "limit": (limit_table, False)}
