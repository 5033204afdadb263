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

from study import stops  # noqa: E402

# Before the imports of numpy and Jinja2, which take a while, so that a stop then is one line too.
stops.install()
try:
    from study import cli
except (KeyboardInterrupt, ImportError) as failure:
    if not stops.caught:
        raise
    sys.exit(stops.status(failure))
sys.exit(cli.main(sys.argv[1:]))
