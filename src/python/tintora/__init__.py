"""The colour-device settings database of libTintora, from Python.

A device database file holds the colour-management settings of a computer's
monitors, scanners, printers and cameras: one JSON object of members for each
device. The user's and the system's files are found along the XDG base
directories (color/settings/tintora.json below the configuration directories).

    import tintora

    with tintora.DeviceFile() as devices:           # the user's database file
        for device in devices.devices:
            name = device.members.get("profile_name")
            print(device.position, device.device_class, name,
                  tintora.profile_path(name) if name else None)  # its file, or None

    with tintora.Database("all") as db:              # keys over the user's and the system's file
        db.set("org/zephyrane/tintora/calibration/last", "2026-12-30")
        print(db.get("org/zephyrane/tintora/calibration/last"))
        print(db.keys("org/zephyrane/tintora", depth=1))

    edid = open("/sys/class/drm/card0-DP-1/edid", "rb").read()
    print(tintora.display_profile(edid, "DP-1"))  # the display's profile file, or None

    with tintora.edit() as devices:                  # under the file's lock
        monitor = devices.add_monitor(edid, "DP-1")  # registered, or found
        devices.assign(monitor.position, "studio.icc")
        devices.set(monitor.position, calibrated=True, gamma=2.2)
    # written now; nothing is written when the block raises

Failures raise tintora.Error (ReadError, ParseError, WriteError, EdidError)
with the library's own message; nothing found is None. The library's other
messages go to the logging module, logger "tintora" (imported when the first
message comes). The library keeps
process-wide state (its message hooks): use the module from one thread at a
time, as the interpreter lock already ensures for plain Python threads.
"""

from ._tintora import (
    Database,
    Device,
    DeviceFile,
    EdidError,
    Error,
    ParseError,
    ReadError,
    WriteError,
    __version__,
    database_path,
    device_from_edid,
    display_profile,
    edit,
    profile_path,
)

__all__ = [
    "Database",
    "Device",
    "DeviceFile",
    "EdidError",
    "Error",
    "ParseError",
    "ReadError",
    "WriteError",
    "database_path",
    "device_from_edid",
    "display_profile",
    "edit",
    "profile_path",
]
