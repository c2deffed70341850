"""The everyday commands against their peers, for bench/bench_report.

tintora's look-ups and edits against jq doing the same, add-monitor of many displays against
one, the Python package's device list and import against the json module's, and every tool
with transparent huge pages on and off. Every command is a job of the one interleaved run of
bench_report; this module makes the jobs, the folder they work in, and the table of targets.

The look-ups and edits work on a copy of each generated database with one monitor registered
from the project's demo EDID at the connector DP-1 of a fake display tree, with the example
profile assigned, so that --edid, --connector and profile find a device and a file. The edits
work on a fresh copy made before every run (the copy is not timed: each figure is the
processor time of the command's own process and its children).
"""

import collections
import json
import os
import shutil
import subprocess
import sys

# One whole-process measure: its name and database size, the command, what to do before each
# run (or None), and whether its output holds figures of its own (name=value words).
Job = collections.namedtuple("Job", "name size command prepare figures", defaults=(None, False))

FIND_PAIR = ("host", "workstation-007")
JQ_SELECT = '[.org.zephyrane.tintora.device[][] | select(.%s == "%s")]' % FIND_PAIR
SET_PAIR = ("note", "set by the benchmark")
# The registered monitor is the last of the monitor array.
JQ_SET = '.org.zephyrane.tintora.device.monitor[-1].%s = "%s"' % SET_PAIR
JQ_AND_MV = 'jq "$1" "$2" > "$2.new" && mv "$2.new" "$2"'
CONNECTOR_FOLDER, CONNECTOR = "card0-DP-1", "DP-1"
ADD_MONITOR_MANY = 8
# The most each display after the first may add to add-monitor, in milliseconds.
ADD_MONITOR_MS_PER_DISPLAY = 2.0
THP_OFF = " (THP off)"

FIND = "tintora find"
JQ_FIND = "jq select"
SHOW_EDID = "tintora show --edid"
PROFILE_CONNECTOR = "tintora profile --connector"
PROFILE_N = "tintora profile N"
SET = "tintora set"
JQ_MV = "jq + mv"
ADD_MANY = "tintora add-monitor (%d displays)" % ADD_MONITOR_MANY
ADD_ONE = "tintora add-monitor (1 display)"
PY_TINTORA = "python tintora .devices"
PY_JSON = "python json.load + walk"
IMPORT_TINTORA = 'python3 -c "import tintora"'
IMPORT_JSON = 'python3 -c "import json"'


class Work:
    """The folder the everyday commands work in, and the environment they run in: a home,
    configuration and data folders of their own, a display tree with one connected display
    and an ICC folder with the example profile."""

    def __init__(self, arguments):
        self.arguments = arguments
        self.folder = os.path.abspath(arguments.work_dir)
        shutil.rmtree(self.folder, ignore_errors=True)
        for sub in ("home", "config", "data", "system-data", "system-config"):
            os.makedirs(os.path.join(self.folder, sub))
        self.edid = os.path.join(self.folder, "sys", "class", "drm", CONNECTOR_FOLDER, "edid")
        os.makedirs(os.path.dirname(self.edid))
        shutil.copyfile(arguments.demo_edid, self.edid)
        self.env = dict(os.environ, LC_ALL="C", HOME=self.path("home"),
                        XDG_CONFIG_HOME=self.path("config"), XDG_DATA_HOME=self.path("data"),
                        XDG_DATA_DIRS=self.path("system-data"),
                        XDG_CONFIG_DIRS=self.path("system-config"),
                        TINTORA_SYSFS_ROOT=self.path("sys"))
        self.env.pop("LANGUAGE", None)
        if arguments.python_path:
            self.env["PYTHONPATH"] = os.path.abspath(arguments.python_path)
        self.positions = {}

    def path(self, name):
        return os.path.join(self.folder, name)

    def lookup_database(self, devices):
        return self.path("lookup-%d.json" % devices)

    def scratch_database(self, devices):
        return self.path("scratch-%d.json" % devices)

    def tintora(self, database, *words):
        return [self.arguments.tintora, "--db-file", database] + list(words)

    def run(self, command):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("bench_report: %s failed: %s" % (" ".join(command), done.stderr.strip()))
        return done.stdout

    def register_monitor(self, source, devices):
        """Copies the database of that size and registers the connected display in it, with
        the example profile; keeps the device's position."""
        database = self.lookup_database(devices)
        shutil.copyfile(source, database)
        self.run(self.tintora(database, "add-monitor"))
        self.run(self.tintora(database, "assign", "--connector", CONNECTOR, "--install",
                              self.arguments.profile))
        said = self.run(self.tintora(database, "profile", "--connector", CONNECTOR, "--json"))
        self.positions[devices] = str(json.loads(said)["position"])

    def fresh_copy(self, devices):
        """What an edit does before each run: a fresh scratch copy of the look-up database."""
        source, target = self.lookup_database(devices), self.scratch_database(devices)
        return lambda: shutil.copyfile(source, target)


def lookup_jobs(work, devices):
    """The look-ups and the edit that scripts/bench judges at every size it measures them."""
    database, scratch = work.lookup_database(devices), work.scratch_database(devices)
    position = work.positions[devices]
    return [
        Job(FIND, devices, work.tintora(database, "find", "%s=%s" % FIND_PAIR)),
        Job(JQ_FIND, devices, ["jq", JQ_SELECT, database]),
        Job(SHOW_EDID, devices, work.tintora(database, "show", "--edid", work.edid)),
        Job(SET, devices, work.tintora(scratch, "set", position, "%s=%s" % SET_PAIR),
            work.fresh_copy(devices)),
        Job(JQ_MV, devices, ["sh", "-c", JQ_AND_MV, "sh", JQ_SET, scratch],
            work.fresh_copy(devices)),
    ]


def profile_jobs(work, devices):
    database = work.lookup_database(devices)
    return [
        Job(PROFILE_CONNECTOR, devices, work.tintora(database, "profile", "--connector",
                                                     CONNECTOR)),
        Job(PROFILE_N, devices, work.tintora(database, "profile", work.positions[devices])),
    ]


def edid_files(folder):
    """The .bin files of a folder of EDIDs in name order; none when there is no folder."""
    if not folder or not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.endswith(".bin"))


def add_monitor_jobs(work, devices):
    """add-monitor of many EDID files against one, each into a fresh copy; none when the
    folder of EDIDs holds too few."""
    edids = edid_files(work.arguments.edid_dir)
    if len(edids) < ADD_MONITOR_MANY:
        print("bench_report: fewer than %d EDIDs in %s: add-monitor is not measured" % (
            ADD_MONITOR_MANY, work.arguments.edid_dir), file=sys.stderr)
        return []
    scratch = work.scratch_database(devices)
    return [
        Job(ADD_MANY, devices, work.tintora(scratch, "add-monitor", *edids[:ADD_MONITOR_MANY]),
            work.fresh_copy(devices)),
        Job(ADD_ONE, devices, work.tintora(scratch, "add-monitor", edids[0]),
            work.fresh_copy(devices)),
    ]


def python_jobs(work, devices, source):
    """The Python package's device list against json's, and both imports; none when the
    package is not built."""
    if not work.arguments.python_path:
        return []
    view = os.path.join(os.path.dirname(os.path.abspath(__file__)), "python_view")
    python = work.arguments.python
    return [
        Job(PY_TINTORA, devices, [python, view, "tintora", source], figures=True),
        Job(PY_JSON, devices, [python, view, "json", source], figures=True),
        Job(IMPORT_TINTORA, 0, [python, "-c", "import tintora"]),
        Job(IMPORT_JSON, 0, [python, "-c", "import json"]),
    ]


def everyday_jobs(arguments, sizes, ratio_size, data_dir):
    """The work folder and the jobs of the everyday commands at the sizes measured."""
    work = Work(arguments)
    lookup_sizes = sorted({ratio_size, sizes[-1]} | {n for n in sizes if n in (20000, 200000)})
    for devices in lookup_sizes:
        work.register_monitor(os.path.join(data_dir, "devices-%d.json" % devices), devices)
    jobs = []
    for devices in lookup_sizes:
        jobs += lookup_jobs(work, devices)
    jobs += profile_jobs(work, ratio_size)
    jobs += add_monitor_jobs(work, ratio_size)
    jobs += python_jobs(work, ratio_size, os.path.join(data_dir, "devices-%d.json" % ratio_size))
    return work, jobs


def with_huge_pages_switched(jobs, size, thp_switch):
    """Runs every tool job at that size through the switch, as it is and again with
    transparent huge pages refused (named with THP_OFF); the same exec on both sides."""
    switched = []
    for job in jobs:
        if job.size != size or not job.name.startswith("tintora"):
            switched.append(job)
            continue
        switched.append(job._replace(command=[thp_switch, "on"] + job.command))
        switched.append(job._replace(name=job.name + THP_OFF,
                                     command=[thp_switch, "off"] + job.command))
    return switched


def _figure(figures, name, size, figure="time"):
    return figures.get(name, {}).get(size, {}).get(figure)


def _row(label, mine, theirs, limit, unit):
    if mine is None or theirs is None:
        print("%-56s %s" % (label, "not measured"))
        return
    ratio = mine / theirs if theirs else float("inf")
    shown = {"ms": lambda v: "%.2f ms" % (v * 1e3), "kB": lambda v: "%d kB" % v}[unit]
    verdict = "ok" if ratio <= limit else "MISSED"
    print("%-56s %12s %12s %7.2f %7s  %s" % (label, shown(mine), shown(theirs), ratio,
                                           "<=%.2f" % limit, verdict))


def _per_display_row(many, one):
    """What each display after the first adds to add-monitor: the document is edited in place,
    so at most ADD_MONITOR_MS_PER_DISPLAY."""
    label = "  each display after the first adds"
    if many is None or one is None:
        print("%-56s %s" % (label, "not measured"))
        return
    added_ms = (many - one) / (ADD_MONITOR_MANY - 1) * 1e3
    print("%-56s %9.2f ms %12s %7s %7s  %s" % (
        label, added_ms, "", "", "<=%.0fms" % ADD_MONITOR_MS_PER_DISPLAY,
        "ok" if added_ms <= ADD_MONITOR_MS_PER_DISPLAY else "MISSED"))


def print_targets(figures, ratio_size, sizes):
    """The targets of the everyday commands, each with its figures, ratio and verdict."""
    large = sizes[-1]
    lookup_sizes = sorted({ratio_size, large})
    print("Everyday commands: ours / peer (processor time or peak memory, median of the "
          "interleaved rounds)")
    print("%-56s %12s %12s %7s %7s  %s" % ("measure", "ours", "peer", "ratio", "target", ""))
    for devices in lookup_sizes:
        limit = 0.35 if devices >= 200000 else 0.25
        _row("tintora find KEY=VALUE vs jq select, %s" % format(devices, ","),
             _figure(figures, FIND, devices), _figure(figures, JQ_FIND, devices), limit, "ms")
    _row("peak memory of tintora find vs jq's, %s" % format(large, ","),
         _figure(figures, FIND, large, "peak_kb"), _figure(figures, JQ_FIND, large, "peak_kb"),
         1.0, "kB")
    for name in (PROFILE_CONNECTOR, SHOW_EDID):
        _row("%s vs profile N, %s" % (name, format(ratio_size, ",")),
             _figure(figures, name, ratio_size), _figure(figures, PROFILE_N, ratio_size), 1.2,
             "ms")
    for devices in lookup_sizes:
        _row("tintora set vs jq + mv, %s" % format(devices, ","), _figure(figures, SET, devices),
             _figure(figures, JQ_MV, devices), 0.15, "ms")
    many, one = _figure(figures, ADD_MANY, ratio_size), _figure(figures, ADD_ONE, ratio_size)
    _row("add-monitor of %d displays vs of 1, %s" % (ADD_MONITOR_MANY, format(ratio_size, ",")),
         many, one, 1.2, "ms")
    _per_display_row(many, one)
    first = _figure(figures, PY_TINTORA, ratio_size, "first_s")
    _row("Python .devices vs json.load + the same walk, %s" % format(ratio_size, ","), first,
         _figure(figures, PY_JSON, ratio_size, "first_s"), 1.0, "ms")
    _row("  the second access vs the first", _figure(figures, PY_TINTORA, ratio_size, "again_s"),
         first, 0.01, "ms")
    _row("Python peak memory vs json.load's, %s" % format(ratio_size, ","),
         _figure(figures, PY_TINTORA, ratio_size, "added_kb"),
         _figure(figures, PY_JSON, ratio_size, "added_kb"), 1.3, "kB")
    _row("import tintora vs import json (whole python3 processes)",
         _figure(figures, IMPORT_TINTORA, 0), _figure(figures, IMPORT_JSON, 0), 1.15, "ms")


def print_huge_pages(figures, size):
    """Every tool's time with transparent huge pages as the system grants them against
    refused to the process."""
    print("Transparent huge pages on vs off (prctl PR_SET_THP_DISABLE) at %s devices" %
          format(size, ","))
    print("%-56s %12s %12s %7s %7s  %s" % ("measure", "on", "off", "ratio", "target", ""))
    for name in sorted(figures):
        if name.endswith(THP_OFF):
            original = name[:-len(THP_OFF)]
            _row(original, _figure(figures, original, size), _figure(figures, name, size), 1.0,
                 "ms")
