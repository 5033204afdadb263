"""The report's checker: every way a whole report may be written is read as the report, and
anything else is refused with the first fault."""

import numpy as np
import pytest
from conftest import BASE, HEAT, STORED, based, run

from study import Refused, forms, report, scheme

TEXT = run([HEAT]).stdout
ROWS = report.read(STORED, TEXT)
LINES = TEXT.split(b"\n")[:-1]
# The first value, its sign if it has one, and its digits; and the last line's first value.
FIRST = LINES[0].split()[0]
SIGN, DIGITS = FIRST[:1].strip(b"0123456789."), FIRST.lstrip(b"-")
LAST, LAST_FIRST = STORED.steps, LINES[-1].split()[0]
LOW, HIGH = STORED.range


def test_the_report_is_read_as_printed():
    assert report.format_report(ROWS).encode() == TEXT


def respelt(line, word, new):
    """The report with value WORD (from 0) of LINE (from 1) spelt NEW."""
    lines = [words.split(b" ") for words in LINES]
    lines[line - 1][word] = new
    return b"".join(b" ".join(words) + b"\n" for words in lines)


# As long as the bound on the input lets it be, up to a thousand characters.
LONG = (FIRST + (b"" if b"." in FIRST else b".")).ljust(
    min(1000, STORED.input_limit - len(TEXT)), b"0"
)
PADDED = TEXT + b"\n" * (STORED.input_limit - 1 - len(TEXT))
SPELLINGS = {
    "no trailing spaces": b"\n".join(line.rstrip() for line in LINES) + b"\n",
    "CRLF": b"\r\n".join(LINES) + b"\r\n",
    "blank lines after the end": TEXT + b"\n\n  \n",
    "tabs": TEXT.replace(b" ", b"\t"),
    "an exponent, as 2e2": respelt(1, 0, FIRST + b"e0"),
    "leading zeros, as 0200": respelt(1, 0, SIGN + b"00" + DIGITS),
    "a plus, as +200": respelt(1, 0, (SIGN or b"+") + DIGITS),
    "a long value": respelt(1, 0, LONG),
    # A byte short of twice the most a report of its size holds.
    "blank lines up to the bound": PADDED,
}


@pytest.mark.parametrize("name", SPELLINGS)
def test_spellings_read_as_the_report(name):
    np.testing.assert_array_equal(report.read(STORED, SPELLINGS[name]), ROWS)


# One case a fault; the faults stand on the last line, which every report has.
REFUSED = [
    (b"", "no report on standard input"),
    (
        b"".join(line + b"\n" for line in LINES[:-1]),
        "it ends after %s, not {:,}".format(LAST) % forms.counted(LAST - 1, "line")
        if LAST > 1
        else "no report",
    ),
    (TEXT + LINES[0] + b"\n", "more than {:,} lines".format(LAST)),
    (b" \t\r\n" + TEXT, "line 1 is blank, and no report holds a blank line"),
    (
        respelt(LAST, 0, b"200 7"),
        "line %d holds %s, not {:,}".format(STORED.interior)
        % (LAST, forms.counted(STORED.interior + 1, "value")),
    ),
    (respelt(LAST, 0, b"0x10"), "line %d holds a word that is not a number" % LAST),
    # Cut short within its last line, or after blank lines that are not ended.
    (TEXT[:-1], "the report is cut short within its last line"),
    (TEXT + b"\n\n  ", "the report is cut short within its last line"),
    # Refused once that much is read.
    (PADDED + b"x", "%s bytes or more, longer than any report" % format(STORED.input_limit, ",")),
]
# Only spaces and tabs part the values, only LF or CRLF end a line, and only ASCII is read.
HOLDS = "line %d holds %%s, which no report holds" % LAST
REFUSED += [
    (respelt(LAST, 0, LAST_FIRST + byte), HOLDS % shown)
    for byte, shown in ((b"\x0b", "\\x0b"), (b"\r", "\\x0d"), ("\u00a0".encode(), "\\xc2"))
]
# Where every weight is non-negative, no report leaves the range of the ends and the start.
if STORED.averages:
    OUTSIDE = "line %d holds a value outside the range %g to %g of every report" % (LAST, LOW, HIGH)
    REFUSED += [
        (respelt(LAST, 0, spelt), OUTSIDE)
        for spelt in (b"%.17g" % np.nextafter(LOW, -np.inf), b"1e999", b"nan")
    ]


@pytest.mark.parametrize("data, why", REFUSED, ids=[why[:40] for _, why in REFUSED])
def test_refused(data, why):
    with pytest.raises(Refused) as refusal:
        report.read(STORED, data)
    assert str(refusal.value).startswith(why) and "\n" not in str(refusal.value)


def test_values_exactly_at_the_ends_are_read():
    last = STORED.interior - 1
    assert report.read(STORED, respelt(LAST, last, b"%g" % HIGH))[LAST - 1, last] == HIGH
    assert report.read(STORED, respelt(LAST, 0, b"%g" % LOW))[LAST - 1, 0] == LOW


def test_an_unstable_report_is_read_as_it_is():
    """Above mnoj = 1/2 nothing keeps a report in the range: any value is taken, inf and nan
    among them, as the program prints them; and such a run's report, grown beyond a double, is
    read back as the program's stepping has it."""
    grid = based(time=int(BASE.step_for(0.5)) + 1, steps=3)
    assert grid.mnoj > 0.5
    data = b"".join(b"%d " % (1000 * i) * grid.interior + b"\n" for i in range(1, grid.steps + 1))
    spelt = report.read(grid, data.replace(b"1000 " * 4, b"inf -inf nan -nan ", 1))
    assert np.isposinf(spelt[0, 0]) and np.isneginf(spelt[0, 1]) and np.isnan(spelt[0, 2:4]).all()
    assert spelt[0, 4] == 1000 and spelt[-1, -1] == 1000 * grid.steps
    grown = based(time=2000, steps=1000)
    history = scheme.stepped(grown)
    assert not np.isfinite(history).all()
    np.testing.assert_array_equal(
        report.read(grown, report.format_report(history).encode()), report.printed(history)
    )
