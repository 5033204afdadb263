"""The guards of the files written for the user, each on its own: the checks before opening
are bypassed where a test shows what the opening itself guards against."""

import os
import threading

import pytest

from study import Refused, files


@pytest.fixture
def unchecked(monkeypatch):
    """read_target without its check beforehand, as when a link or a FIFO appears between the
    check and the opening."""
    monkeypatch.setattr(files, "check_target", lambda path: None)


def test_a_link_is_not_followed_when_opened(work, unchecked):
    target, link = os.path.join(work, "target"), os.path.join(work, "link")
    with open(target, "w") as other:
        other.write("someone else's")
    os.symlink(target, link)
    with pytest.raises(Refused, match="^cannot read %s: Too many levels of symbolic links$" % link):
        files.read_target(link)


def test_a_fifo_is_not_waited_on_when_opened(work, unchecked):
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    found = []
    reader = threading.Thread(target=lambda: found.append(pytest.raises(Refused, files.read_target, fifo)))
    reader.start()
    reader.join(10)
    if reader.is_alive():
        # Lets the waiting open return, so that the test ends.
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        reader.join()
        pytest.fail("the FIFO was waited on")
    assert str(found[0].value) == "%s is not a regular file" % fifo


def test_the_targets_are_checked_again_before_the_renames(work, monkeypatch):
    """A target that turns into a link while the new files are written: nothing is replaced."""
    paths = [os.path.join(work, name) for name in ("a", "b")]
    for path in paths:
        with open(path, "w") as old:
            old.write("old")
    real = os.chmod

    def chmod(path, mode):
        real(path, mode)
        if len(os.listdir(work)) == 4:
            os.replace(paths[1], paths[1] + ".kept")
            os.symlink(paths[1] + ".kept", paths[1])
    monkeypatch.setattr(files.os, "chmod", chmod)
    with pytest.raises(Refused, match="^%s is a symbolic link$" % paths[1]):
        files.install([(path, b"old", b"new") for path in paths])
    with open(paths[0]) as first:
        assert first.read() == "old"
    assert sorted(os.listdir(work)) == ["a", "b", "b.kept"]


def test_a_new_file_leaves_the_umask_as_it_was(work):
    umask = os.umask(0o027)
    try:
        files.install([(os.path.join(work, "new"), None, b"new")])
        assert os.umask(0o027) == 0o027
    finally:
        os.umask(umask)
    assert os.stat(os.path.join(work, "new")).st_mode & 0o777 == 0o640
