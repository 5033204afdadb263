"""The suite itself, as CTest holds it: every test file is run, no test is filtered out, and
every test has a time limit."""

import glob
import json
import os
import shutil

import pytest

from conftest import HEAT, SOURCE, run

BUILD = os.path.dirname(HEAT)


@pytest.fixture
def registered(work):
    """The tests as CTest lists them, read from a copy of the build's test files, since a
    listing rewrites the build's log of the suite that is running it."""
    for held in glob.glob(os.path.join(BUILD, "CTestTestfile.cmake")) + glob.glob(
        os.path.join(BUILD, "*", "CTestTestfile.cmake")
    ):
        copy = os.path.join(work, os.path.relpath(held, BUILD))
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(held, copy)
    listed = run(["ctest", "--test-dir", work, "--show-only=json-v1"])
    assert listed.returncode == 0, listed.stderr
    return json.loads(listed.stdout)["tests"]


def properties(test):
    return {item["name"]: item["value"] for item in test.get("properties", [])}


def test_every_test_file_runs_once_unfiltered(registered):
    files = sorted(glob.glob(os.path.join(SOURCE, "tests", "*", "test_*.py")))
    commands = [test["command"] for test in registered]
    run_files = sorted(word for command in commands for word in command if word.endswith(".py"))
    assert run_files == files
    for command in commands:
        options = command[command.index("pytest") + 1 :]
        assert not {"-k", "-m", "--deselect", "--lf", "-x"} & set(options), command


def test_every_test_has_a_time_limit(registered):
    for test in registered:
        assert 0 < float(properties(test).get("TIMEOUT", 0)) <= 300, test["name"]
