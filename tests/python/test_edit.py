"""tintora.edit: a device file changed under its lock, written when the with-block ends
normally and left alone when it raises."""

import json
import math
import os
import pathlib
import subprocess
import sys
import time

import pytest

import tintora
from conftest import devices_document, write_json

EDID_DIR = pathlib.Path(os.environ.get("TINTORA_EDID_DIR", "../shared/edid"))
DELL = EDID_DIR / "1e91b15f4322.bin"  # a real serial
needs_shared_edids = pytest.mark.skipif(not DELL.is_file(),
                                        reason=f"no EDID collection at {EDID_DIR}")

TYPED = {"gamma": 2.2, "width": 2560, "huge": 123456789012345678901234567890,
         "calibrated": True, "retired": False, "note": None, "white": [0.3127, 0.329],
         "nested": {"a": [1, {"b": "c"}]}, "text": "Gr\u00fcn \u2013 \"quoted\""}
BEFORE = devices_document(
    monitor=[{"serial": "KV96", "n": 16843009, "s": "16843009", "t": True, "z": None}],
    camera=[{"model": "LX-5"}])


def document(path):
    return json.loads(pathlib.Path(path).read_text())


def device_members(path, position):
    return tintora.DeviceFile(path).devices[position].members


def test_added_and_set_values_keep_their_python_types_and_the_rest_stays(tmp_path):
    path = write_json(tmp_path / "d.json", BEFORE)
    with tintora.edit(path) as devices:
        assert devices.editing
        added = devices.add("scanner", TYPED)
        devices.set(0, gamma=1.8, profile_name="a.icc", z=[None])
    assert added == tintora.Device(1, "scanner", TYPED)
    after = document(path)
    scanner = after["org"]["zephyrane"]["tintora"]["device"]["scanner"][0]
    assert [type(scanner[key]) for key in TYPED] == [type(value) for value in TYPED.values()]
    assert scanner == TYPED
    expected = json.loads(json.dumps(BEFORE))
    expected["org"]["zephyrane"]["tintora"]["device"]["scanner"] = [TYPED]
    expected["org"]["zephyrane"]["tintora"]["device"]["monitor"][0].update(
        gamma=1.8, profile_name="a.icc", z=[None])
    assert after == expected
    assert tintora.DeviceFile(path).devices[2] == tintora.Device(2, "camera", {"model": "LX-5"})


def test_unset_and_remove_take_out_only_what_they_name(tmp_path):
    path = write_json(tmp_path / "d.json", BEFORE)
    with tintora.edit(path) as devices:
        devices.unset(0, "n", "z")
        devices.remove(1)
    assert document(path) == devices_document(
        monitor=[{"serial": "KV96", "s": "16843009", "t": True}], camera=[])


def test_the_list_of_devices_follows_each_edit(tmp_path):
    path = write_json(tmp_path / "d.json", BEFORE)
    with tintora.edit(path) as devices:
        assert [d.position for d in devices.devices] == [0, 1]
        devices.add("monitor", {"serial": "second"})
        assert [(d.position, d.device_class) for d in devices.devices] == [
            (0, "monitor"), (1, "monitor"), (2, "camera")]
        devices.set(1, serial="changed")
        assert devices.devices[1].members == {"serial": "changed"}
        devices.remove(0)
        assert [d.members.get("serial") for d in devices.devices] == ["changed", None]


def test_a_block_that_raises_writes_nothing(tmp_path):
    path = write_json(tmp_path / "d.json", BEFORE)
    text = path.read_bytes()
    with pytest.raises(RuntimeError):
        with tintora.edit(path) as devices:
            devices.add("monitor", {"serial": "lost"})
            devices.set(0, serial="lost too")
            raise RuntimeError("changed my mind")
    assert path.read_bytes() == text
    assert devices.closed
    missing = tmp_path / "new" / "d.json"
    with pytest.raises(RuntimeError):
        with tintora.edit(missing) as devices:
            devices.add("camera", {})
            raise RuntimeError
    assert not missing.exists()


def test_the_located_file_is_made_with_its_folders(home):
    with tintora.edit() as devices:
        devices.add("printer", {"model": "P1"})
    assert document(home.user_db) == devices_document(printer=[{"model": "P1"}])
    with tintora.edit(system=True) as devices:
        devices.add("camera", {"model": "C1"})
    assert document(home.system_db) == devices_document(camera=[{"model": "C1"}])


@pytest.mark.parametrize("change, error", [
    (lambda f: f.add("plotter", {}), ValueError),
    (lambda f: f.add("monitor", {"gamma": math.nan}), ValueError),
    (lambda f: f.add("monitor", {"when": object()}), TypeError),
    (lambda f: f.set(0, gamma=math.inf), ValueError),
    (lambda f: f.set(0, ok=1, bad={1, 2}), TypeError),
    (lambda f: f.set(0, text="lone \udc80 surrogate"), UnicodeEncodeError),
    (lambda f: f.set(0, first="kept out", text="cut \0 here"), ValueError),
    (lambda f: f.set(5, gamma=2.2), IndexError),
    (lambda f: f.set(1, gamma=2.2), ValueError),  # a device that is not an object
    (lambda f: f.unset(0, "serial", "missing"), KeyError),
    (lambda f: f.unset(7, "serial"), IndexError),
    (lambda f: f.remove(9), IndexError),
    (lambda f: f.remove(-1), IndexError),
    (lambda f: f.assign(0, "colour/a.icc"), ValueError),
    (lambda f: f.assign(0, ".."), ValueError),
    (lambda f: f.assign(0, ""), ValueError),
    (lambda f: f.assign(3, "a.icc"), IndexError),
    (lambda f: f.add_monitor(b"no EDID"), tintora.EdidError),
])
def test_a_refused_change_raises_and_changes_nothing(tmp_path, change, error):
    path = write_json(tmp_path / "d.json", devices_document(
        monitor=[{"serial": "KV96"}, "a device that is not an object"]))
    text = path.read_bytes()
    with tintora.edit(path) as devices:
        before = devices.devices
        with pytest.raises(error):
            change(devices)
        assert devices.devices == before
    assert path.read_bytes() == text


def test_assign_takes_file_names_and_absolute_paths(tmp_path):
    path = write_json(tmp_path / "d.json", BEFORE)
    with tintora.edit(path) as devices:
        devices.assign(0, "studio.icc")
        devices.assign(1, "/usr/share/color/icc/camera.icc")
    assert [d.members["profile_name"] for d in tintora.DeviceFile(path).devices] == [
        "studio.icc", "/usr/share/color/icc/camera.icc"]


def test_a_file_open_for_reading_does_not_change(tmp_path):
    path = write_json(tmp_path / "d.json", BEFORE)
    with tintora.DeviceFile(path) as devices:
        assert not devices.editing
        with pytest.raises(ValueError, match="not open for editing"):
            devices.add("monitor", {})


@pytest.mark.parametrize("content, error", [
    ('{"org": ', tintora.ParseError),
    ('{\n  // a comment writing would drop\n  "org": {}\n}', tintora.ParseError),
    ('{"org": {"a": "x\\u0000y"}}', tintora.ParseError),
    (None, tintora.ReadError),  # a folder
])
def test_a_file_a_writer_may_not_rewrite_is_refused(tmp_path, content, error):
    path = tmp_path / "d.json"
    if content is None:
        path.mkdir()
    else:
        path.write_text(content)
    with pytest.raises(error, match=str(path)):
        tintora.edit(path)
    if content is not None:
        assert path.read_text() == content


def test_a_lock_that_cannot_be_had_is_a_write_error(tmp_path):
    path = write_json(tmp_path / "d.json", BEFORE)
    (tmp_path / "d.json.lock").mkdir()
    with pytest.raises(tintora.WriteError, match="could not lock"):
        tintora.edit(path)


KEY_WRITER = """
import sys, tintora
print("started", flush=True)
tintora.Database("user").set("org/zephyrane/tintora/settings/written", "meanwhile")
"""


def test_the_lock_is_held_for_the_block_and_a_key_writer_waits(home):
    home.write_user(BEFORE)
    with tintora.edit() as devices:
        writer = subprocess.Popen([sys.executable, "-c", KEY_WRITER], stdout=subprocess.PIPE,
                                  env=os.environ, text=True)
        try:
            assert writer.stdout.readline() == "started\n"
            time.sleep(0.3)
            assert writer.poll() is None, "the key writer did not wait for the lock"
            devices.add("scanner", {"model": "S1"})
        except BaseException:
            writer.kill()
            raise
    assert writer.wait(timeout=30) == 0
    after = document(home.user_db)["org"]["zephyrane"]["tintora"]
    assert after["settings"] == {"written": "meanwhile"}
    assert after["device"]["scanner"] == [{"model": "S1"}]


@needs_shared_edids
def test_add_monitor_registers_a_display_once_and_tells_identical_panels_apart(tmp_path):
    edid = DELL.read_bytes()
    record = tintora.device_from_edid(edid)
    path = tmp_path / "d.json"
    with tintora.edit(path) as devices:
        first = devices.add_monitor(edid, "DP-1")
        assert devices.add_monitor(edid, "DP-1") == first
        twin = devices.add_monitor(edid, "DP-2")  # an identical panel beside it
        devices.assign(first.position, "left.icc")
    assert first == tintora.Device(0, "monitor", dict(record, connector="DP-1"))
    assert twin == tintora.Device(1, "monitor", dict(record, connector="DP-2"))
    with tintora.edit(path) as devices:
        # Unplugged from DP-1, plugged into HDMI-1: the device (and its profile) follow it.
        moved = devices.add_monitor(edid, "HDMI-1")
        assert devices.add_monitor(edid) == moved
    assert moved == tintora.Device(0, "monitor",
                                   dict(record, connector="HDMI-1", profile_name="left.icc"))
    assert len(tintora.DeviceFile(path).devices) == 2


@needs_shared_edids
def test_add_monitor_gives_a_moved_panel_the_device_its_twin_left_free(tmp_path):
    edid = DELL.read_bytes()
    path = tmp_path / "d.json"
    with tintora.edit(path) as devices:
        devices.add_monitor(edid, "DP-1")
        devices.assign(devices.add_monitor(edid, "DP-2").position, "right.icc")
    with tintora.edit(path) as devices:
        # DP-1 stays; the panel of DP-2 is now at DP-3 and keeps its device and profile.
        assert devices.add_monitor(edid, "DP-1").position == 0
        moved = devices.add_monitor(edid, "DP-3")
    assert moved.position == 1
    assert moved.members["connector"] == "DP-3"
    assert moved.members["profile_name"] == "right.icc"
    assert len(tintora.DeviceFile(path).devices) == 2


@needs_shared_edids
def test_add_monitor_gives_a_device_registered_without_connector_its_connector(tmp_path):
    edid = DELL.read_bytes()
    record = tintora.device_from_edid(edid)
    path = write_json(tmp_path / "d.json", devices_document(
        scanner=[{"model": "S1"}], monitor=[dict(record, profile_name="old.icc")]))
    with tintora.edit(path) as devices:
        found = devices.add_monitor(edid, "DP-3")
    assert found == tintora.Device(0, "monitor",
                                   dict(record, profile_name="old.icc", connector="DP-3"))
    with tintora.edit(path) as devices:
        assert devices.add_monitor(edid, "DP-3") == found


NESTED_WRITERS = """
import os, sys, tintora
another_spelling = os.path.join(os.path.dirname(sys.argv[1]), "..", "settings", "tintora.json")
with tintora.edit() as devices, tintora.Database("user") as db:
    for write in (lambda: tintora.edit(), lambda: tintora.edit(another_spelling),
                  lambda: db.set("org/zephyrane/tintora/settings/intent", "perceptual")):
        try:
            write()
        except tintora.WriteError as error:
            print("refused:", "being edited in this process" in str(error))
    with tintora.edit(system=True) as system:  # another file
        system.add("camera", {})
    devices.add("scanner", {})
with tintora.edit() as devices:
    devices.remove(0)
tintora.Database("user").set("org/zephyrane/tintora/settings/intent", "perceptual")
print("done")
"""


def test_a_second_writer_of_the_file_in_the_same_process_is_refused_not_left_waiting(home):
    # Its lock would wait for this process's own edit for ever; a child process, so that such
    # a wait fails the test instead of stopping it.
    home.write_user(BEFORE)
    result = subprocess.run([sys.executable, "-c", NESTED_WRITERS, str(home.user_db)],
                            env=os.environ, capture_output=True, text=True, timeout=60)
    assert result.stdout.split("\n") == ["refused: True"] * 3 + ["done", ""], result
    after = document(home.user_db)["org"]["zephyrane"]["tintora"]
    assert after["device"] == {"monitor": [], "scanner": [{}], "camera": [{"model": "LX-5"}]}
    assert after["settings"] == {"intent": "perceptual"}
