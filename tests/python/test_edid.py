"""Monitors from their EDID: tintora.device_from_edid and DeviceFile's EDID look-ups."""

import ctypes
import json
import os
import pathlib

import pytest

import tintora
from conftest import devices_document, write_json

EDID_DIR = pathlib.Path(os.environ.get("TINTORA_EDID_DIR", "../shared/edid"))
HEADER = bytes([0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00])


def descriptor(tag, text):
    body = text.encode("ascii")[:13]
    if len(body) < 13:
        body += b"\n" + b" " * (12 - len(body))
    return bytes([0, 0, 0, tag, 0]) + body


def make_edid(mnft="TNT", product=0x1234, serial=0, name=None, serial_text=None):
    """A 128-byte EDID 1.4 base block with a correct checksum."""
    letters = [ord(c) - ord("A") + 1 for c in mnft]
    block = bytearray(HEADER)
    block += ((letters[0] << 10) | (letters[1] << 5) | letters[2]).to_bytes(2, "big")
    block += product.to_bytes(2, "little") + serial.to_bytes(4, "little")
    block += bytes([12, 2024 - 1990, 1, 4, 0x80, 60, 34, 120, 0x0A])
    block += bytes([0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54])
    block += bytes(54 - len(block))
    descriptors = [descriptor(0xFC, name)] if name else []
    descriptors += [descriptor(0xFF, serial_text)] if serial_text else []
    descriptors += [bytes([0, 0, 0, 0x10]) + bytes(14)] * (4 - len(descriptors))
    block += b"".join(descriptors) + bytes([0])
    block.append((-sum(block)) % 256)
    return bytes(block)


def c_record(data):
    """The record tintoraEdidToJSON gives, called through ctypes."""
    library = ctypes.CDLL(os.environ["TINTORA_LIBRARY"])
    decode = library.tintoraEdidToJSON
    decode.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p,
                       ctypes.POINTER(ctypes.c_void_p), ctypes.c_char_p, ctypes.c_size_t]
    json_text = ctypes.c_void_p()
    error = ctypes.create_string_buffer(256)
    assert decode(data, len(data), None, ctypes.byref(json_text), error, len(error)) == 0, \
        error.value
    try:
        return json.loads(ctypes.string_at(json_text.value).decode(),
                          object_pairs_hook=list)
    finally:
        ctypes.CDLL(None).free(json_text)


def same_as_c_record(record, data):
    """The record has the C function's members, in its order and with its JSON types."""
    pairs = c_record(data)
    assert list(record.items()) == [tuple(pair) for pair in pairs]
    assert [type(value) for value in record.values()] == [type(value) for _, value in pairs]


def test_a_record_has_the_members_of_the_c_function_with_their_types():
    data = make_edid(name="Tintora 27", serial_text="TN-0042")
    record = tintora.device_from_edid(data)
    same_as_c_record(record, data)
    assert list(record)[:2] == ["prefix", "EDID_mnft"]
    assert (record["EDID_mnft"], record["EDID_model"], record["EDID_serial"]) == \
        ("TNT", "Tintora 27", "TN-0042")
    assert record["EDID_model_id"] == 0x1234 and isinstance(record["EDID_gamma"], float)
    # Any bytes-like object will do.
    assert tintora.device_from_edid(bytearray(data)) == tintora.device_from_edid(memoryview(data))


@pytest.mark.skipif(not EDID_DIR.is_dir(),
                    reason=f"no EDID collection at {EDID_DIR} (set TINTORA_EDID_DIR)")
def test_every_shared_edid_decodes_as_the_c_function_decodes_it():
    files = sorted(EDID_DIR.glob("*.bin"))
    assert files
    for path in files:
        same_as_c_record(tintora.device_from_edid(path.read_bytes()), path.read_bytes())


def broken(index, value):
    data = bytearray(make_edid())
    data[index] = value
    return bytes(data)


@pytest.mark.parametrize("data", [
    b"",
    make_edid()[:127],
    broken(0, 0x01),                       # wrong header
    broken(127, (make_edid()[127] + 1) % 256),  # checksum off by one
    make_edid() + bytes(72),               # no multiple of 128
    bytes([0xFF]) * 128,
], ids=["empty", "short", "header", "checksum", "size", "all-ff"])
def test_bytes_that_are_no_edid_raise_with_the_librarys_reason(data):
    with pytest.raises(tintora.EdidError) as raised:
        tintora.device_from_edid(data)
    assert str(raised.value) and isinstance(raised.value, ValueError)


def test_a_text_is_no_edid():
    with pytest.raises(TypeError):
        tintora.device_from_edid("00ffffffffffff00")


MODEL_A_1 = make_edid(product=1, serial=1, serial_text="A-1")
MODEL_A_2 = make_edid(product=1, serial=2, serial_text="A-2")
NO_SERIAL = make_edid(mnft="ZZZ", product=7, name="Plain")
UNREGISTERED = make_edid(product=9, serial_text="NEW-9")


@pytest.fixture
def monitors(tmp_path):
    records = [dict(tintora.device_from_edid(data), profile_name=f"{index}.icc")
               for index, data in enumerate((MODEL_A_1, MODEL_A_2, NO_SERIAL))]
    document = devices_document(monitor=records, printer=[{"PPD_model": "P", "EDID_model_id": 1}])
    with tintora.DeviceFile(write_json(tmp_path / "monitors.json", document)) as devices:
        yield devices


@pytest.mark.parametrize("members, position", [
    ({"EDID_serial": "A-2"}, 1),
    ({"EDID_model_id": 1}, 0),  # a number matches its text
    ({"EDID_model_id": "1", "EDID_serial": "A-2"}, 1),
    ({"EDID_model": "Plain", "EDID_mnft": "ZZZ"}, 2),
    ({"PPD_model": "P"}, 3),
    ({"EDID_serial": "A-3"}, None),
    ({"EDID_model_id": 1, "EDID_serial": "A-1", "profile_name": "2.icc"}, None),
])
def test_find_gives_the_first_device_with_all_the_members(monitors, members, position):
    found = monitors.find(**members)
    assert (found.position if found else None) == position
    if found:
        assert found == monitors.devices[position]


def test_find_edid_knows_a_monitor_by_its_identity(monitors):
    assert monitors.find_edid(MODEL_A_2).members["profile_name"] == "1.icc"
    assert monitors.find_edid(NO_SERIAL).position == 2
    assert monitors.find_edid(UNREGISTERED) is None
    with pytest.raises(tintora.EdidError):
        monitors.find_edid(MODEL_A_1[:100])


def test_edid_device_is_the_registered_one_or_a_new_record(monitors):
    assert monitors.edid_device(MODEL_A_1) == monitors.devices[0]
    new = monitors.edid_device(UNREGISTERED)
    assert new == tintora.Device(None, "monitor", tintora.device_from_edid(UNREGISTERED))


def test_a_file_without_devices_finds_nothing(home):
    devices = tintora.DeviceFile()
    assert devices.find(EDID_serial="A-1") is None
    assert devices.find_edid(MODEL_A_1) is None
    assert devices.edid_device(MODEL_A_1).position is None
