"""Objects made with Class.__new__ whose __init__ never ran: every use raises TypeError.

Before __init__ runs, the object holds no C++ object at all; a method or property that
reached it would work on uninitialised memory and crash the interpreter.
"""

import pytest

import tintora

EDID = bytes(128)

# Every member of every class of the package, called as a program would call it on a real
# object (so that a TypeError here cannot come from the arguments).
USES = {
    tintora.Database: {
        "scope": lambda db: db.scope,
        "closed": lambda db: db.closed,
        "get": lambda db: db.get("org/zephyrane/tintora/settings/intent"),
        "set": lambda db: db.set("org/zephyrane/tintora/settings/intent", "perceptual"),
        "delete": lambda db: db.delete("org/zephyrane/tintora/settings/intent"),
        "keys": lambda db: db.keys("org/zephyrane", depth=1),
        "close": lambda db: db.close(),
        "__enter__": lambda db: db.__enter__(),
        "__exit__": lambda db: db.__exit__(None, None, None),
    },
    tintora.DeviceFile: {
        "path": lambda file: file.path,
        "closed": lambda file: file.closed,
        "devices": lambda file: file.devices,
        "find": lambda file: file.find(EDID_serial="X"),
        "find_edid": lambda file: file.find_edid(EDID),
        "edid_device": lambda file: file.edid_device(EDID),
        "editing": lambda file: file.editing,
        "add": lambda file: file.add("monitor", {}),
        "set": lambda file: file.set(0, gamma=2.2),
        "unset": lambda file: file.unset(0, "gamma"),
        "remove": lambda file: file.remove(0),
        "add_monitor": lambda file: file.add_monitor(EDID, "DP-1"),
        "assign": lambda file: file.assign(0, "a.icc"),
        "close": lambda file: file.close(),
        "__enter__": lambda file: file.__enter__(),
        "__exit__": lambda file: file.__exit__(None, None, None),
    },
    tintora.Device: {
        "position": lambda device: device.position,
        "device_class": lambda device: device.device_class,
        "members": lambda device: device.members,
        "__repr__": repr,
        "__eq__": lambda device: device == tintora.Device(0, "monitor", {}),
    },
}

# What every class has from Python or pybind11 itself rather than from the package.
NOT_THE_PACKAGES = {"__doc__", "__init__", "__module__", "__hash__"}


def test_the_table_names_every_member_of_every_class():
    classes = {getattr(tintora, name) for name in tintora.__all__
               if isinstance(getattr(tintora, name), type)
               and not issubclass(getattr(tintora, name), BaseException)}
    assert set(USES) == classes
    for cls, uses in USES.items():
        assert set(uses) == set(vars(cls)) - NOT_THE_PACKAGES, cls.__name__


@pytest.mark.parametrize("cls, member, use",
                         [(cls, member, use) for cls, uses in USES.items()
                          for member, use in uses.items()],
                         ids=lambda value: value if isinstance(value, str) else "")
def test_every_use_of_an_uninitialised_object_raises_type_error(home, cls, member, use):
    thing = cls.__new__(cls)
    with pytest.raises(TypeError, match=f"{cls.__module__}.{cls.__name__} object is not "
                                        "initialised"):
        use(thing)


def test_an_uninitialised_device_compared_with_a_real_one_raises_type_error():
    real = tintora.Device(0, "monitor", {"EDID_serial": "X"})
    with pytest.raises(TypeError, match="not initialised"):
        real == tintora.Device.__new__(tintora.Device)


def test_init_called_later_makes_the_object_usable(home):
    home.write_user({"org": {"zephyrane": {"tintora": {"settings": {"intent": "saturation"}}}}})
    db = tintora.Database.__new__(tintora.Database)
    db.__init__("user")
    assert db.get("org/zephyrane/tintora/settings/intent") == "saturation"
    db.close()
    assert db.closed
