"""tintora.DeviceFile and tintora.Device: the devices of one file with their JSON types."""

import gc
import json
import logging
import os
import pathlib
import subprocess
import sys
import weakref

import pytest

import tintora
from conftest import SOURCE_DIR, devices_document, write_json

EXAMPLE = SOURCE_DIR / "examples" / "devices.json"
BUILT_IN_CLASSES = ("monitor", "scanner", "printer", "camera")

TYPED = devices_document(
    camera=[{"EXIF_model": "LX-5"}],
    monitor=[
        {
            "gamma": 2.2,
            "width": 2560,
            "huge": 123456789012345678901234567890,
            "exponent": 1e3,
            "calibrated": True,
            "retired": False,
            "note": None,
            "white": [0.3127, 0.329],
            "nested": {"a": [1, {"b": "c"}]},
            "text": "Gr\u00fcn \u2013 \"quoted\"",
        },
        "a device that is not an object",
    ],
    plotter=[{"ignored": "not a built-in class"}],
    scanner={"not": "an array, passed over"},
)


def expected_devices(document):
    """The devices in the library's numbering, computed from the document by Python's json."""
    node = document["org"]["zephyrane"]["tintora"]["device"]
    devices = []
    for device_class in BUILT_IN_CLASSES:
        elements = node.get(device_class)
        for element in elements if isinstance(elements, list) else []:
            members = element if isinstance(element, dict) else {}
            devices.append(tintora.Device(len(devices), device_class, members))
    return devices


@pytest.mark.parametrize("document", [json.loads(EXAMPLE.read_text()), TYPED],
                         ids=["example", "typed"])
def test_devices_are_numbered_as_the_library_numbers_them_with_their_types(tmp_path, document):
    path = write_json(tmp_path / "devices.json", document)
    with tintora.DeviceFile(path) as devices:
        assert devices.devices == expected_devices(document)
        assert devices.path == str(path)


def test_member_values_keep_their_python_types(tmp_path):
    monitor = tintora.DeviceFile(write_json(tmp_path / "d.json", TYPED)).devices[0].members
    assert [type(monitor[key]) for key in ("gamma", "width", "huge", "exponent", "calibrated",
                                           "note", "white", "nested", "text")] == \
        [float, int, int, float, bool, type(None), list, dict, str]
    assert monitor["huge"] == 123456789012345678901234567890


def test_a_repeated_key_gives_its_first_value_as_the_librarys_lookups_do(tmp_path):
    path = tmp_path / "d.json"
    path.write_text('{"org": {"zephyrane": {"tintora": {"device": {"monitor": ['
                    '{"serial": "first", "serial": "second"}]}}}}}')
    assert tintora.DeviceFile(path).devices[0].members == {"serial": "first"}


def test_the_located_files_are_the_users_and_the_systems(home):
    home.write_user(devices_document(monitor=[{"who": "user"}]))
    home.write_system(devices_document(printer=[{"who": "system"}]))
    user = tintora.DeviceFile()
    system = tintora.DeviceFile(system=True)
    assert (user.path, system.path) == (str(home.user_db), str(home.system_db))
    assert user.devices == [tintora.Device(0, "monitor", {"who": "user"})]
    assert system.devices == [tintora.Device(0, "printer", {"who": "system"})]


def test_a_located_file_that_does_not_exist_yet_holds_no_devices(home):
    assert tintora.DeviceFile().devices == []
    assert tintora.DeviceFile(system=True).devices == []


@pytest.mark.parametrize(
    "content, error, text",
    [
        (None, tintora.ReadError, "No such file or directory"),
        ('{"org": {', tintora.ParseError, "line 1, column 10: parse error"),
        ("[1, 2,]", tintora.ParseError, "line 1, column 7: "),
        ("[1, 2]", tintora.ParseError, ": not a device database"),
        ("null", tintora.ParseError, ": not a device database"),
    ],
)
def test_a_named_file_that_cannot_be_loaded_raises(tmp_path, content, error, text):
    path = tmp_path / "named.json"
    if content is not None:
        path.write_text(content)
    with pytest.raises(error) as raised:
        tintora.DeviceFile(path)
    assert text in str(raised.value)
    assert str(path) in str(raised.value)


@pytest.mark.parametrize("content", ["", " \n\t\n", "\f\v\n", "\ufeff\n"])
def test_a_blank_file_holds_no_devices(tmp_path, content, caplog):
    path = tmp_path / "blank.json"
    path.write_text(content, encoding="utf-8")
    with caplog.at_level(logging.WARNING, logger="tintora"):
        assert tintora.DeviceFile(path).devices == []
    assert caplog.records == []


def test_the_library_rule_reads_the_file(tmp_path, caplog):
    # A byte-order mark is skipped, the first of repeated names counts, and a text the tree
    # holds cut is logged as shown cut.
    path = tmp_path / "rule.json"
    path.write_text('\ufeff{"org": {"zephyrane": {"tintora": {"device": {"monitor": ['
                    '{"model": "first", "model": "last", "note": "a\\u0000b"}]}}}}}',
                    encoding="utf-8")
    with caplog.at_level(logging.WARNING, logger="tintora"):
        devices = tintora.DeviceFile(path).devices
    assert devices == [tintora.Device(0, "monitor", {"model": "first", "note": "a"})]
    assert any("monitor/[0]/note" in record.getMessage() and "shown cut" in record.getMessage()
               for record in caplog.records)


def test_a_document_without_devices_is_logged(tmp_path, caplog):
    path = write_json(tmp_path / "other.json", {"something": "else"})
    with caplog.at_level(logging.WARNING, logger="tintora"):
        assert tintora.DeviceFile(path).devices == []
    assert [record.getMessage() for record in caplog.records] == [
        "could not find org/zephyrane/tintora/device " + str(path)]


def test_a_closed_file_refuses_use(tmp_path):
    devices = tintora.DeviceFile(EXAMPLE)
    with devices:
        assert len(devices.devices) == 4
    assert devices.closed
    with pytest.raises(ValueError, match="closed"):
        devices.devices


def test_devices_read_well_and_compare_by_value():
    first = tintora.DeviceFile(EXAMPLE).devices[0]
    assert repr(first).startswith("Device(position=0, device_class='monitor', members={")
    assert first == tintora.Device(0, "monitor", dict(first.members))
    assert first != tintora.Device(1, "monitor", dict(first.members))
    assert first != "a string"


def device_holding_itself():
    device = tintora.DeviceFile(EXAMPLE).devices[0]
    device.members["self"] = device
    return weakref.ref(device)


def new_device_holding_itself():
    members = {}
    device = tintora.Device(None, "camera", members)
    members["devices"] = [device]
    return weakref.ref(device)


def file_held_by_its_device():
    devices = tintora.DeviceFile(EXAMPLE)
    devices.devices[0].members["file"] = devices
    return weakref.ref(devices)


def unconstructed_device_in_a_cycle():
    held = [tintora.Device.__new__(tintora.Device), tintora.DeviceFile.__new__(tintora.DeviceFile)]
    held.append(held)
    return weakref.ref(held[0])


@pytest.mark.parametrize("make_cycle", [device_holding_itself, new_device_holding_itself,
                                        file_held_by_its_device, unconstructed_device_in_a_cycle])
def test_a_cycle_through_a_device_or_its_file_is_freed(make_cycle):
    # The collector follows the Python objects a Device and a DeviceFile hold (the members, the
    # list of devices made); one it could not see into kept every cycle through it for ever.
    # An object __new__ made without __init__ holds none and is passed over.
    held = make_cycle()
    gc.collect()
    assert held() is None


def test_the_packages_own_texts_are_translated(tmp_path):
    locale_dir = os.environ.get("TINTORA_LOCALE_DIR", "")
    if not pathlib.Path(locale_dir, "de", "LC_MESSAGES", "Tintora.mo").is_file():
        pytest.skip(f"no German catalogue in {locale_dir!r}")
    bad = tmp_path / "bad.json"
    bad.write_text("{")
    command = ("import locale, sys, tintora\n"
               "try:\n"
               "    locale.setlocale(locale.LC_ALL, 'de_DE.UTF-8')\n"
               "except locale.Error:\n"
               "    sys.exit(77)\n"
               "try:\n"
               "    tintora.DeviceFile(sys.argv[1])\n"
               "except tintora.ParseError as error:\n"
               "    print(error)\n")
    result = subprocess.run([sys.executable, "-c", command, str(bad)], capture_output=True,
                            text=True, env=dict(os.environ, TN_LOCALEDIR=locale_dir))
    if result.returncode == 77:
        pytest.skip("the locale de_DE.UTF-8 is missing")
    assert result.stdout.startswith(f'"{bad}" ist nicht verwendbar: Zeile 1, Spalte 2: '), result


def test_the_readme_command_works_from_the_build_tree():
    command = "import tintora; print(tintora.DeviceFile('examples/devices.json').devices)"
    result = subprocess.run([sys.executable, "-c", command], cwd=SOURCE_DIR, env=os.environ,
                            capture_output=True, text=True, check=True)
    assert result.stdout.startswith("[Device(position=0, device_class='monitor'")
    assert "Larkspur_LX5_daylight.icc" in result.stdout


def test_the_devices_are_made_once_and_share_their_keys(tmp_path):
    # Made at every access, f.devices[i] in a loop cost the whole list each time; and a key
    # made anew for every device held thousands of copies of "profile_name".
    document = devices_document(monitor=[{"profile_name": "a.icc", "n": 1}] * 3,
                                camera=[{"profile_name": "c.icc"}])
    devices = tintora.DeviceFile(write_json(tmp_path / "d.json", document))
    first, second = devices.devices, devices.devices
    assert first == second and first is not second
    assert all(a is b for a, b in zip(first, second))
    keys = [next(iter(device.members)) for device in first]
    assert all(key is keys[0] for key in keys)
    second.clear()  # a caller's list is its own
    assert len(devices.devices) == 4


def test_repeated_short_values_share_their_str_and_every_value_stays_its_own(tmp_path):
    # A value made anew for every device held thousands of copies of the same manufacturer.
    # More distinct values than the shared ones are looked for among, and long ones, each read
    # back as written.
    texts = ["v%d" % i for i in range(10000)] + ["x" * 64, "y" * 65, "Gr\u00fcn", ""] * 2
    document = devices_document(monitor=[{"maker": "Quill", "text": text} for text in texts])
    devices = tintora.DeviceFile(write_json(tmp_path / "d.json", document)).devices
    assert [device.members["text"] for device in devices] == texts
    # One str for all of them, made again only each time the table of shared values grows.
    makers = [device.members["maker"] for device in devices]
    assert len({id(maker) for maker in makers}) <= 4


def test_making_the_devices_starts_one_cycle_collection_at_most(tmp_path):
    # Thousands of new dicts started a collection every few hundred, each walking them again;
    # held off while they are made, the young ones are walked once. The collector is left as
    # it was.
    document = devices_document(monitor=[{"n": n, "white": [0.3, 0.3]} for n in range(3000)])
    path = write_json(tmp_path / "d.json", document)
    collections = []
    gc.callbacks.append(lambda phase, info: collections.append(phase))
    try:
        for enabled in (True, False):
            (gc.enable if enabled else gc.disable)()
            collections.clear()
            assert len(tintora.DeviceFile(path).devices) == 3000
            assert collections in ([], ["start", "stop"]) and gc.isenabled() == enabled
    finally:
        gc.callbacks.pop()
        gc.enable()


def test_importing_the_package_leaves_logging_until_a_message_comes(tmp_path):
    other = write_json(tmp_path / "other.json", {"something": "else"})
    # A file read and changed without a message does not import it either, nor do the
    # library's debug reports, which only a logger that wants them would get.
    good = write_json(tmp_path / "good.json", devices_document(monitor=[{"model": "M"}]))
    command = ("import sys, tintora\n"
               "print('logging' in sys.modules)\n"
               "tintora.DeviceFile(sys.argv[2]).devices\n"
               "with tintora.edit(sys.argv[2]) as devices: devices.set(0, model='N')\n"
               "tintora.Database('user').close()\n"
               "print('logging' in sys.modules)\n"
               "tintora.DeviceFile(sys.argv[1]).devices\n"
               "print('logging' in sys.modules)\n")
    result = subprocess.run([sys.executable, "-c", command, str(other), str(good)],
                            capture_output=True, text=True, env=os.environ, check=True)
    assert result.stdout.split() == ["False", "False", "True"], result.stderr
    # The logging module's last resort shows the warning when no handler is configured.
    assert "could not find org/zephyrane/tintora/device" in result.stderr
