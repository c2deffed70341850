"""tintora.display_profile: the profile file of a connected display, from the user's
database and then the system's, on the test's own HOME with real EDIDs."""

import logging
import os
import pathlib

import pytest

import tintora
from conftest import devices_document

EDID_DIR = pathlib.Path(os.environ.get("TINTORA_EDID_DIR", "../shared/edid"))
DELL = EDID_DIR / "1e91b15f4322.bin"  # a real serial
ACER = EDID_DIR / "036192c87d78.bin"

needs_shared_edids = pytest.mark.skipif(
    not (DELL.is_file() and ACER.is_file()),
    reason=f"no EDID collection at {EDID_DIR} (set TINTORA_EDID_DIR)")


def monitor(edid, **members):
    return dict(tintora.device_from_edid(edid), **members)


def profile(folder_variable, name):
    """Makes a profile file in the ICC folder below the variable's folder."""
    path = pathlib.Path(os.environ[folder_variable]) / "color" / "icc" / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"profile")
    return str(path)


@pytest.fixture
def dell():
    return DELL.read_bytes()


@needs_shared_edids
def test_the_users_profile_wins_and_the_systems_answers_for_a_device_without_one(home, dell):
    mine = profile("XDG_DATA_HOME", "mine.icc")
    admins = profile("XDG_DATA_DIRS", "admins.icc")
    home.write_system(devices_document(monitor=[monitor(dell, profile_name="admins.icc")]))
    assert tintora.display_profile(dell) == admins
    home.write_user(devices_document(monitor=[monitor(dell)]))
    assert tintora.display_profile(dell) == admins
    assert tintora.display_profile(dell, scope="user") is None
    home.write_user(devices_document(monitor=[monitor(dell, profile_name="mine.icc")]))
    assert tintora.display_profile(dell) == mine
    assert tintora.display_profile(dell, scope="user") == mine
    assert tintora.display_profile(dell, scope="system") == admins
    # Any bytes-like object will do; a display nobody registered has none.
    assert tintora.display_profile(memoryview(dell)) == mine
    assert tintora.display_profile(ACER.read_bytes()) is None


@needs_shared_edids
def test_identical_panels_are_told_apart_by_their_connector(home, dell):
    left = profile("XDG_DATA_HOME", "left.icc")
    right = profile("XDG_DATA_HOME", "right.icc")
    home.write_user(devices_document(monitor=[
        monitor(dell, connector="DP-1", profile_name="left.icc"),
        monitor(dell, connector="DP-2", profile_name="right.icc")]))
    assert tintora.display_profile(dell, "DP-2") == right
    assert tintora.display_profile(dell, connector="DP-1") == left
    assert tintora.display_profile(dell) == left


@needs_shared_edids
def test_a_missing_profile_file_gives_none(home, dell):
    home.write_user(devices_document(monitor=[monitor(dell, profile_name="gone.icc")]))
    assert tintora.display_profile(dell) is None


def test_refusals(home, caplog):
    with pytest.raises(ValueError, match="scope"):
        tintora.display_profile(b"\0" * 128, scope="everyone")
    with pytest.raises(ValueError, match="NUL"):
        tintora.display_profile(b"\0" * 128, "DP\0-1")
    with pytest.raises(TypeError):
        tintora.display_profile("not bytes")
    with pytest.raises(TypeError):
        tintora.display_profile(None)
    # Bytes that are not an EDID find nothing, and say why on the logger.
    with caplog.at_level(logging.WARNING, logger="tintora"):
        assert tintora.display_profile(b"\0" * 128) is None
    assert any("header" in record.getMessage() for record in caplog.records)
