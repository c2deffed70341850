"""tintora.Database: key queries across the user's and the system's file, and writes."""

import json
import logging
import os

import pytest

import tintora
from conftest import devices_document

SETTINGS = "org/zephyrane/tintora/settings"


def settings_document(settings, **sections):
    """A database document holding the given settings and other sections beside them."""
    return {"org": {"zephyrane": {"tintora": {"settings": settings, **sections}}}}


USER = settings_document({"profile": "user.icc", "serial": "U1"})
SYSTEM = settings_document({"profile": "system.icc", "gamma": 2.2},
                           printing={"profile": "printer.icc"})


@pytest.fixture
def both_files(home):
    home.write_user(USER)
    home.write_system(SYSTEM)
    return home


@pytest.mark.parametrize(
    "scope, key, expected",
    [
        ("all", SETTINGS + "/profile", "user.icc"),  # the user's value wins
        ("all", SETTINGS + "/gamma", "2.2"),  # the system's serves where the user's has none
        ("all", "org/zephyrane/tintora/printing/profile", "printer.icc"),
        ("system", SETTINGS + "/profile", "system.icc"),
        ("user", SETTINGS + "/gamma", None),
        ("all", SETTINGS + "/missing", None),
        ("all", "org/zephyrane/tintora", None),  # an object has no text
    ],
)
def test_get_takes_the_first_file_that_has_the_key(both_files, scope, key, expected):
    with tintora.Database(scope) as db:
        assert db.get(key) == expected


def test_get_without_any_file_is_none():
    with tintora.Database() as db:
        assert db.get(SETTINGS + "/profile") is None
        assert db.keys() == []


def test_keys_merge_the_files_without_repeats_the_users_first(both_files):
    with tintora.Database() as db:
        assert db.keys(SETTINGS) == [SETTINGS + "/profile", SETTINGS + "/serial",
                                     SETTINGS + "/gamma"]
        assert db.keys("org/zephyrane/tintora", depth=1) == [SETTINGS,
                                                             "org/zephyrane/tintora/printing"]
        assert db.keys("no/such/path") == []
        everything = db.keys()
        assert len(everything) == len(set(everything))
        assert SETTINGS + "/gamma" in everything


@pytest.mark.parametrize("scope, written", [("user", "user_db"), ("system", "system_db"),
                                            ("all", "user_db")])
def test_set_and_delete_write_the_scopes_file_and_are_seen_at_once(both_files, scope, written):
    key = SETTINGS + "/calibrated"
    path = getattr(both_files, written)
    with tintora.Database(scope) as db:
        db.set(key, "2026-12-30")
        assert db.get(key) == "2026-12-30"
        stored = json.loads(path.read_text())
        assert stored["org"]["zephyrane"]["tintora"]["settings"]["calibrated"] == "2026-12-30"
        db.delete(key)
        assert db.get(key) is None
    stored = json.loads(path.read_text())
    assert "calibrated" not in stored["org"]["zephyrane"]["tintora"]["settings"]
    # What the write did not touch keeps its JSON type.
    if written == "system_db":
        assert stored["org"]["zephyrane"]["tintora"]["settings"]["gamma"] == 2.2


def test_set_makes_the_users_file_when_there_is_none(home):
    with tintora.Database("user") as db:
        db.set("org/zephyrane/tintora/note", "first")
    assert json.loads(home.user_db.read_text()) == {"org": {"zephyrane": {"tintora": {
        "note": "first"}}}}


@pytest.mark.parametrize(
    "make_bad_file, error, text",
    [
        (lambda path: path.write_text('{"org": [1, 2'), tintora.ParseError, "line 1, column 14: "),
        (lambda path: path.write_text('null'), tintora.ParseError, "not a device database"),
        (lambda path: path.write_text('["a"]'), tintora.ParseError, "not a device database"),
        (lambda path: path.mkdir(), tintora.ReadError, "Is a directory"),
    ],
)
def test_a_file_that_cannot_be_loaded_raises_naming_it(home, make_bad_file, error, text):
    home.write_system(SYSTEM)
    home.user_db.parent.mkdir(parents=True)
    make_bad_file(home.user_db)
    with pytest.raises(error) as raised:
        tintora.Database("all")
    assert text in str(raised.value)
    assert str(home.user_db) in str(raised.value)
    assert isinstance(raised.value, tintora.Error)
    # The system's scope alone does not read the user's file.
    with tintora.Database("system") as db:
        assert db.get(SETTINGS + "/profile") == "system.icc"


def test_a_refused_write_raises_with_the_librarys_text_and_keeps_the_file(home):
    home.write_user(USER)
    db = tintora.Database("user")
    home.user_db.write_text("no JSON at all")
    with pytest.raises(tintora.WriteError) as raised:
        db.set(SETTINGS + "/profile", "new.icc")
    assert "left unchanged" in str(raised.value)
    assert isinstance(raised.value, OSError)
    assert home.user_db.read_text() == "no JSON at all"


def test_without_a_home_no_database_can_be_located(monkeypatch):
    for name in ("HOME", "XDG_CONFIG_HOME"):
        monkeypatch.delenv(name)
    for make in (lambda: tintora.Database("user"), lambda: tintora.Database("all"),
                 lambda: tintora.DeviceFile()):
        with pytest.raises(tintora.Error) as raised:
            make()
        # The reason in the user's words, not the library's report of its internals.
        assert str(raised.value) == "cannot locate the user's database: HOME is not set"


def test_database_path_is_the_located_file_and_creates_nothing(home, monkeypatch):
    assert tintora.database_path() == str(home.user_db)
    assert tintora.database_path("system") == str(home.system_db)
    assert not home.user_db.parent.exists() and not home.system_db.parent.exists()
    # Set but empty, XDG_CONFIG_HOME counts as unset.
    monkeypatch.setenv("XDG_CONFIG_HOME", "")
    home_db = os.environ["HOME"] + "/.config/color/settings/tintora.json"
    assert tintora.database_path("user") == home_db
    with pytest.raises(ValueError):
        tintora.database_path("all")


@pytest.mark.parametrize(
    "home_value, reason",
    [(None, "HOME is not set"), ("", "HOME is empty"), ("rel", "HOME (rel) is not an absolute path")],
)
def test_database_path_without_a_usable_home_raises_the_reason(monkeypatch, home_value, reason):
    monkeypatch.delenv("XDG_CONFIG_HOME")
    if home_value is None:
        monkeypatch.delenv("HOME")
    else:
        monkeypatch.setenv("HOME", home_value)
    with pytest.raises(tintora.Error, match=reason.replace("(", r"\(").replace(")", r"\)")):
        tintora.database_path()
    with pytest.raises(tintora.Error, match="HOME"):
        tintora.DeviceFile()


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda db: db.get("a\0b"), ValueError),
        (lambda db: db.set("org/a", "x\0y"), ValueError),
        (lambda db: db.keys("org", depth=-1), ValueError),
        (lambda db: db.get(42), TypeError),
    ],
)
def test_arguments_the_library_cannot_take_are_refused(call, error):
    with tintora.Database() as db:
        with pytest.raises(error):
            call(db)


def test_scope_names_and_closing():
    with pytest.raises(ValueError, match="scope"):
        tintora.Database("everyone")
    db = tintora.Database("system")
    assert db.scope == "system" and not db.closed
    with db:
        pass
    assert db.closed
    with pytest.raises(ValueError, match="closed"):
        db.get("org")
    db.close()  # closing twice is harmless


def test_debug_reports_reach_the_logger_when_it_wants_them(home, caplog):
    with caplog.at_level(logging.DEBUG, logger="tintora"):
        tintora.Database("user").close()
    assert any(record.name == "tintora" and record.levelno == logging.DEBUG
               for record in caplog.records)
    caplog.clear()
    with caplog.at_level(logging.INFO, logger="tintora"):
        tintora.Database("user").close()
    assert not caplog.records


DEVICE_PATHS = ["org/zephyrane/tintora/device", "org/zephyrane/tintora/device/",
                "org/zephyrane/tintora/device/monitor/[0]/profile_name"]


@pytest.mark.parametrize("path", DEVICE_PATHS)
@pytest.mark.parametrize("call", [
    lambda db, path: db.get(path),
    lambda db, path: db.keys(path),
    lambda db, path: db.set(path, "dell.icc"),
    lambda db, path: db.delete(path),
])
def test_key_paths_into_the_device_list_are_refused_for_device_file(home, path, call):
    # Merged by position across the two files, the user's first monitor would be answered
    # with the system's first monitor's values.
    home.write_user(devices_document(monitor=[{"serial": "U1"}]))
    home.write_system(devices_document(monitor=[{"profile_name": "system.icc"}]))
    before = home.user_db.read_bytes(), home.system_db.read_bytes()
    with tintora.Database() as db:
        with pytest.raises(ValueError, match="DeviceFile") as raised:
            call(db, path)
    assert path in str(raised.value)
    assert (home.user_db.read_bytes(), home.system_db.read_bytes()) == before


def test_a_path_that_only_begins_like_the_device_list_is_a_key(home):
    with tintora.Database("user") as db:
        db.set("org/zephyrane/tintora/devices/note", "kept")
        assert db.get("org/zephyrane/tintora/devices/note") == "kept"


@pytest.mark.parametrize(
    "document, call, named",
    [
        # The node the path names is a container.
        (USER, lambda db: db.set(SETTINGS, "5"), "holds an object"),
        (USER, lambda db: db.delete("org/zephyrane/tintora"), "holds an object"),
        ({"org": {"list": [1, 2]}}, lambda db: db.set("org/list", "x"), "holds an array"),
        # A node on the way is of another kind than the next segment needs.
        ({"org": {"list": [{"a": "1"}]}}, lambda db: db.set("org/list/a", "x"),
         "needs an object at org/list, but an array stands there"),
        (USER, lambda db: db.set(SETTINGS + "/[0]", "x"),
         "needs an array at " + SETTINGS + ", but an object stands there"),
        (USER, lambda db: db.set(SETTINGS + "/profile/name", "x"), "but a string stands there"),
        (USER, lambda db: db.delete(SETTINGS + "/profile/name"), "but a string stands there"),
        # The top level is not an object: such a file is refused as it is read.
        ([{"org": 1}], lambda db: db.set("org/a", "x"), "not a device database"),
    ],
)
def test_a_key_write_never_replaces_a_container(home, document, call, named):
    path = home.write_user(document)
    before = path.read_bytes()
    with pytest.raises((tintora.WriteError, tintora.ParseError)) as raised:
        call(tintora.Database("user"))
    assert named in str(raised.value)
    assert str(path) in str(raised.value)
    assert path.read_bytes() == before


def test_a_write_without_its_lock_is_refused(home):
    path = home.write_user(USER)
    before = path.read_bytes()
    (path.parent / (path.name + ".lock")).mkdir()
    with tintora.Database("user") as db:
        for call in (lambda: db.set(SETTINGS + "/profile", "new.icc"),
                     lambda: db.delete(SETTINGS + "/serial")):
            with pytest.raises(tintora.WriteError, match="cannot lock .*: Is a directory"):
                call()
    assert path.read_bytes() == before


@pytest.mark.parametrize("content", ["", " \n", "\f\v\n"])
def test_a_blank_user_file_is_an_empty_database(home, content):
    home.write_system(SYSTEM)
    home.user_db.parent.mkdir(parents=True)
    home.user_db.write_text(content)
    with tintora.Database("all") as db:
        assert db.get(SETTINGS + "/profile") == "system.icc"


def test_a_byte_order_mark_is_skipped(home):
    home.write_system(SYSTEM)
    home.write_user(USER)
    home.user_db.write_text("\ufeff" + home.user_db.read_text(), encoding="utf-8")
    with tintora.Database("all") as db:
        assert db.get(SETTINGS + "/profile") == "user.icc"


def test_a_write_never_cuts_a_text(home):
    home.user_db.parent.mkdir(parents=True)
    text = '{"org": {"a": "ab\\u0000cd", "b": "\\ud800x"}}'
    home.user_db.write_text(text)
    db = tintora.Database("user")
    with pytest.raises(tintora.WriteError) as raised:
        db.set("org/c", "new")
    assert '"org/a"' in str(raised.value)
    assert home.user_db.read_text() == text
