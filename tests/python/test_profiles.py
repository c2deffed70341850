"""tintora.profile_path: the profile file a device's profile_name names, as the library finds it."""

import logging
import os
import pathlib

import pytest

import tintora


def put(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"profile")
    return str(path)


@pytest.fixture
def folders():
    """The user's first ICC folder and the system's, below the test's XDG variables."""
    return (pathlib.Path(os.environ["XDG_DATA_HOME"]) / "color/icc",
            pathlib.Path(os.environ["XDG_DATA_DIRS"]) / "color/icc")


def test_the_scope_chooses_the_folders(folders):
    user, system = folders
    system_file = put(system / "p.icc")
    assert tintora.profile_path("p.icc") == system_file
    assert tintora.profile_path("p.icc", "system") == system_file
    assert tintora.profile_path("p.icc", scope="user") is None
    # The user's folder comes first; a subfolder is searched too.
    user_file = put(user / "devices" / "display" / "p.icc")
    assert tintora.profile_path("p.icc") == user_file
    assert tintora.profile_path("p.icc", "user") == user_file
    assert tintora.profile_path("p.icc", "system") == system_file
    # An absolute path names itself, when it is a regular file.
    assert tintora.profile_path(system_file, "user") == system_file
    assert tintora.profile_path(str(system / "missing.icc")) is None
    assert tintora.profile_path("missing.icc") is None


def test_an_empty_data_home_counts_as_unset(folders, monkeypatch):
    default_file = put(pathlib.Path(os.environ["HOME"]) / ".local/share/color/icc/d.icc")
    assert tintora.profile_path("d.icc") is None
    monkeypatch.setenv("XDG_DATA_HOME", "")
    assert tintora.profile_path("d.icc", "user") == default_file


def test_a_name_that_leaves_the_folders_is_none_with_a_warning(folders, caplog):
    user, _ = folders
    put(user / "sub" / "p.icc")
    for name in ("sub/p.icc", "../p.icc", ".."):
        caplog.clear()
        with caplog.at_level(logging.WARNING, logger="tintora"):
            assert tintora.profile_path(name) is None
        assert "is not a profile name" in caplog.text, name


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: tintora.profile_path("p.icc", "machine"), ValueError),
        (lambda: tintora.profile_path("p.icc", ""), ValueError),
        (lambda: tintora.profile_path("p\0.icc"), ValueError),
        (lambda: tintora.profile_path(b"p.icc"), TypeError),
        (lambda: tintora.profile_path(None), TypeError),
    ],
)
def test_arguments_the_library_cannot_take_are_refused(call, error):
    with pytest.raises(error):
        call()
