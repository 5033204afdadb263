"""Run as `python3 tools/study VERB ...`; the build makes build/study, which runs it with an
interpreter that has numpy."""

import os
import sys

# Run as a folder, the package is found in the folder above it.
sys.path[0] = os.path.dirname(os.path.abspath(sys.path[0]))

from study import cli  # noqa: E402

sys.exit(cli.main(sys.argv[1:]))
