"""Edges of the Python package that the main suites pass by: key lists of the whole database
to a depth, number spellings with a capital exponent, and a broken system file."""

import json
import math

import pytest

import tintora
from conftest import devices_document

USER = {"org": {"zephyrane": {"tintora": {"settings": {"profile": "u.icc"}}}},
        "shared": "user's", "list": [1, {"k": "v"}, [2]]}
SYSTEM = {"org": {"zephyrane": {"tintora": {"settings": {"gamma": "2.2"}, "printing": {}}}},
          "shared": "system's", "vendor": {"a": {"b": {"c": "deep"}}}, "": {"no": "path"}}


def walk(node, path):
    """Every key path below node, parents before children, in the document's order."""
    children = node.items() if isinstance(node, dict) else \
        (("[%d]" % i, child) for i, child in enumerate(node)) if isinstance(node, list) else ()
    for name, child in children:
        child_path = path + "/" + name
        yield child_path
        yield from walk(child, child_path)


def expected_keys(documents):
    """Each top-level key with everything below it in any file, the first file's first, and
    no path twice; an empty key names no path and is left out."""
    tops = list(dict.fromkeys(key for document in documents for key in document if key))
    paths = []
    for top in tops:
        for document in documents:
            if top in document:
                paths += [top] + [top + p for p in walk(document[top], "")]
    return list(dict.fromkeys(paths))


@pytest.mark.parametrize("depth", [0, 1, 2, 3, 4, 5, 6])
def test_keys_of_the_whole_database_reach_the_depth_asked_for(home, depth):
    home.write_user(USER)
    home.write_system(SYSTEM)
    every = expected_keys([USER, SYSTEM])
    wanted = [key for key in every if depth == 0 or key.count("/") < depth]
    with tintora.Database() as db:
        assert db.keys(depth=depth) == wanted
        assert db.keys("", depth) == wanted
    with tintora.Database("system") as db:
        assert db.keys(depth=depth) == [key for key in expected_keys([SYSTEM])
                                        if depth == 0 or key.count("/") < depth]


@pytest.mark.parametrize(
    "spelling, value",
    [("1E3", 1000.0), ("2E-1", 0.2), ("-1E+2", -100.0), ("1e3", 1000.0), ("0E0", 0.0),
     ("12", 12), ("-7", -7),
     # Past a double's range and past a long long's: read from the text as Python would.
     ("1e999", math.inf), ("-1E999", -math.inf), ("1e-999", 0.0),
     ("99999999999999999999", 99999999999999999999),
     ("-99999999999999999999", -99999999999999999999)],
)
def test_numbers_keep_their_type_whatever_the_exponents_case(tmp_path, spelling, value):
    path = tmp_path / "d.json"
    path.write_text('{"org": {"zephyrane": {"tintora": {"device": {"monitor": ['
                    '{"n": %s, "list": [%s]}]}}}}}' % (spelling, spelling))
    members = tintora.DeviceFile(path).devices[0].members
    assert members["n"] == value and type(members["n"]) is type(value)
    assert members["list"] == [value] and type(members["list"][0]) is type(value)


@pytest.mark.parametrize(
    "make_bad_file, error, text",
    [
        (lambda path: path.write_text('{"org": [1, 2'), tintora.ParseError, "line 1, column 14: "),
        (lambda path: path.mkdir(), tintora.ReadError, "Is a directory"),
    ],
)
def test_a_broken_system_file_raises_naming_it_and_leaves_the_users_usable(
        home, make_bad_file, error, text):
    home.write_user(USER)
    home.system_db.parent.mkdir(parents=True)
    make_bad_file(home.system_db)
    for scope in ("all", "system"):
        with pytest.raises(error) as raised:
            tintora.Database(scope)
        assert text in str(raised.value)
        assert str(home.system_db) in str(raised.value)
    with pytest.raises(error) as raised:
        tintora.DeviceFile(system=True)
    assert str(home.system_db) in str(raised.value)
    # The user's scope does not read the system's file.
    with tintora.Database("user") as db:
        assert db.get("shared") == "user's"
        db.set("shared", "changed")
        assert db.get("shared") == "changed"
    home.write_user(devices_document(monitor=[{"who": "user"}]))
    assert tintora.DeviceFile().devices[0].members == {"who": "user"}
    if home.system_db.is_file():  # the broken file is left as it was
        assert home.system_db.read_text() == '{"org": [1, 2'


@pytest.mark.parametrize("path, error", [("a\0b", ValueError), (b"a\0b", ValueError),
                                         (123, TypeError), (["a"], TypeError)])
def test_a_path_python_cannot_give_the_system_is_refused(path, error):
    with pytest.raises(error):
        tintora.DeviceFile(path)


def test_a_path_may_be_bytes_or_path_like(home, tmp_path):
    path = tmp_path / "d.json"
    path.write_text('{"org": {"zephyrane": {"tintora": {"device": {"camera": [{"m": 1}]}}}}}')
    for given in (path, str(path), bytes(path)):
        assert tintora.DeviceFile(given).devices[0].members == {"m": 1}


BLANK_FILES = ["", " ", "\n\n", "\t\r\n", "\f\n", "\ufeff\n"]


@pytest.mark.parametrize("text", BLANK_FILES)
def test_a_blank_file_is_an_empty_database_for_every_reader_and_writer(home, text):
    for path in (home.user_db, home.system_db):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode())
    for scope in ("user", "system", "all"):
        with tintora.Database(scope) as db:
            assert db.keys() == [] and db.get("org") is None
    for system in (False, True):
        assert tintora.DeviceFile(system=system).devices == []
    with tintora.Database("user") as db:
        db.set("org/zephyrane/tintora/settings/gamma", "2.2")
    with tintora.edit() as devices:
        devices.add("printer", {"model": "P1"})
    written = json.loads(home.user_db.read_text())
    assert written["org"]["zephyrane"]["tintora"]["settings"] == {"gamma": "2.2"}
    assert written["org"]["zephyrane"]["tintora"]["device"] == {"printer": [{"model": "P1"}]}
    assert home.system_db.read_bytes() == text.encode()


@pytest.mark.parametrize("text", ["[1]", "5", '"text"', "null", "true"])
@pytest.mark.parametrize("broken", ["user", "system"])
def test_json_that_is_not_an_object_is_refused_naming_the_file(home, text, broken):
    path = home.user_db if broken == "user" else home.system_db
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    for scope in (broken, "all"):
        with pytest.raises(tintora.ParseError, match="not a device database") as raised:
            tintora.Database(scope)
        assert str(path) in str(raised.value)
    with pytest.raises(tintora.ParseError):
        tintora.DeviceFile(system=broken == "system")
    with pytest.raises(tintora.ParseError):
        with tintora.edit(system=broken == "system") as devices:
            devices.add("printer", {"model": "P1"})
    assert path.read_text() == text
