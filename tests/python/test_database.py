"""tintora.Database: key queries across the user's and the system's file, and writes."""

import json
import logging

import pytest

import tintora
from conftest import devices_document

USER = devices_document(monitor=[{"profile_name": "user.icc", "serial": "U1"}])
SYSTEM = devices_document(
    monitor=[{"profile_name": "system.icc", "gamma": 2.2}],
    printer=[{"profile_name": "printer.icc"}],
)
MONITOR = "org/zephyrane/tintora/device/monitor/[0]"


@pytest.fixture
def both_files(home):
    home.write_user(USER)
    home.write_system(SYSTEM)
    return home


@pytest.mark.parametrize(
    "scope, key, expected",
    [
        ("all", MONITOR + "/profile_name", "user.icc"),  # the user's value wins
        ("all", MONITOR + "/gamma", "2.2"),  # the system's serves where the user's has none
        ("all", "org/zephyrane/tintora/device/printer/[0]/profile_name", "printer.icc"),
        ("system", MONITOR + "/profile_name", "system.icc"),
        ("user", MONITOR + "/gamma", None),
        ("all", MONITOR + "/missing", None),
        ("all", "org/zephyrane/tintora/device", None),  # an object has no text
    ],
)
def test_get_takes_the_first_file_that_has_the_key(both_files, scope, key, expected):
    with tintora.Database(scope) as db:
        assert db.get(key) == expected


def test_get_without_any_file_is_none():
    with tintora.Database() as db:
        assert db.get(MONITOR + "/profile_name") is None
        assert db.keys() == []


def test_keys_merge_the_files_without_repeats_the_users_first(both_files):
    with tintora.Database() as db:
        assert db.keys(MONITOR) == [MONITOR + "/profile_name", MONITOR + "/serial",
                                    MONITOR + "/gamma"]
        assert db.keys("org/zephyrane/tintora/device", depth=1) == [
            "org/zephyrane/tintora/device/monitor", "org/zephyrane/tintora/device/printer"]
        assert db.keys("no/such/path") == []
        everything = db.keys()
        assert len(everything) == len(set(everything))
        assert MONITOR + "/gamma" in everything


@pytest.mark.parametrize("scope, written", [("user", "user_db"), ("system", "system_db"),
                                            ("all", "user_db")])
def test_set_and_delete_write_the_scopes_file_and_are_seen_at_once(both_files, scope, written):
    key = MONITOR + "/calibrated"
    path = getattr(both_files, written)
    with tintora.Database(scope) as db:
        db.set(key, "2026-12-30")
        assert db.get(key) == "2026-12-30"
        stored = json.loads(path.read_text())
        assert stored["org"]["zephyrane"]["tintora"]["device"]["monitor"][0]["calibrated"] == \
            "2026-12-30"
        db.delete(key)
        assert db.get(key) is None
    stored = json.loads(path.read_text())
    assert "calibrated" not in stored["org"]["zephyrane"]["tintora"]["device"]["monitor"][0]
    # What the write did not touch keeps its JSON type.
    if written == "system_db":
        assert stored["org"]["zephyrane"]["tintora"]["device"]["monitor"][0]["gamma"] == 2.2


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
        assert db.get(MONITOR + "/profile_name") == "system.icc"


def test_a_refused_write_raises_with_the_librarys_text_and_keeps_the_file(home):
    home.write_user(USER)
    db = tintora.Database("user")
    home.user_db.write_text("no JSON at all")
    with pytest.raises(tintora.WriteError) as raised:
        db.set(MONITOR + "/profile_name", "new.icc")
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
        assert str(raised.value) == "no database file could be located (is HOME set?)"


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


@pytest.mark.parametrize("content", ["", " \n", "\f\v\n"])
def test_a_blank_user_file_is_an_empty_database(home, content):
    home.write_system(SYSTEM)
    home.user_db.parent.mkdir(parents=True)
    home.user_db.write_text(content)
    with tintora.Database("all") as db:
        assert db.get(MONITOR + "/profile_name") == "system.icc"


def test_a_byte_order_mark_is_skipped(home):
    home.write_system(SYSTEM)
    home.write_user(USER)
    home.user_db.write_text("\ufeff" + home.user_db.read_text(), encoding="utf-8")
    with tintora.Database("all") as db:
        assert db.get(MONITOR + "/profile_name") == "user.icc"


def test_a_write_never_cuts_a_text(home):
    home.user_db.parent.mkdir(parents=True)
    text = '{"org": {"a": "ab\\u0000cd", "b": "\\ud800x"}}'
    home.user_db.write_text(text)
    db = tintora.Database("user")
    with pytest.raises(tintora.WriteError) as raised:
        db.set("org/c", "new")
    assert '"org/a"' in str(raised.value)
    assert home.user_db.read_text() == text
