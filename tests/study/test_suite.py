"""The suite itself, as CTest holds it: every test file is run, no test is filtered out, and
every test has a time limit."""

import glob
import json
import os
import shutil

from conftest import HEAT, SOURCE, run

BUILD = os.path.dirname(HEAT)


def test_every_test_file_runs_once_unfiltered_within_a_time_limit(work):
    """The tests as CTest lists them, read from a copy of the build's test files, since a
    listing rewrites the build's log of the suite that is running it."""
    held = glob.glob(os.path.join(BUILD, "*", "CTestTestfile.cmake"))
    for path in held + [os.path.join(BUILD, "CTestTestfile.cmake")]:
        copy = os.path.join(work, os.path.relpath(path, BUILD))
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(path, copy)
    listed = run(["ctest", "--test-dir", work, "--show-only=json-v1"])
    assert listed.returncode == 0, listed.stderr
    registered = json.loads(listed.stdout)["tests"]
    files = sorted(word for test in registered for word in test["command"] if word.endswith(".py"))
    assert files == sorted(glob.glob(os.path.join(SOURCE, "tests", "*", "test_*.py")))
    for test in registered:
        options = test["command"][test["command"].index("pytest") + 1 :]
        assert not {"-k", "-m", "--deselect", "--lf", "-x"} & set(options), test["name"]
        limits = [item["value"] for item in test.get("properties", []) if item["name"] == "TIMEOUT"]
        assert 0 < float(limits[0] if limits else 0) <= 300, test["name"]
