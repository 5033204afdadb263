"""Run as `python3 tools/study VERB ...`; the build makes build/study, which runs it with an
interpreter that has numpy."""

import os
import sys

# A standard stream closed at the start gets a stand-in opened the wrong way, which fails as a
# closed one does, so that no file the engine opens can take its number and get its output.
for number, flags in ((0, os.O_WRONLY), (1, os.O_RDONLY), (2, os.O_RDONLY)):
    try:
        os.fstat(number)
    except OSError:
        os.open(os.devnull, flags)

# Run as a folder, the package is found in the folder above it.
sys.path[0] = os.path.dirname(os.path.abspath(sys.path[0]))

import signal  # noqa: E402

from study import stops  # noqa: E402

# The stops held off while numpy's imports run, about a tenth of a second: raised within them, a
# stop may be printed by their own code. It is taken, as one line, the moment they are done.
stops.install()
held = signal.pthread_sigmask(signal.SIG_BLOCK, stops.STOPS)
try:
    from study import cli

    signal.pthread_sigmask(signal.SIG_SETMASK, held)
except KeyboardInterrupt as stop:
    sys.exit(stops.status(stop))
sys.exit(cli.main(sys.argv[1:]))
