"""Opening, editing and closing files and databases many times holds on to no memory.

Python's side is measured with tracemalloc, the library's C heap through glibc's mallinfo2
where it reports one (not under the sanitizers, whose allocator replaces it). The valgrind
run of scripts/test leaves this test out (its ctest label contains "heavy": ten thousand
cycles under memcheck take minutes) and checks the library's and the module's blocks for
leaks in the other Python suites, which call every function.
"""

import ctypes
import gc
import tracemalloc

import pytest

import tintora
from conftest import SOURCE_DIR

CYCLES = 10_000
# Allowed growth over the second half of the cycles: below 13 bytes a cycle, so a block kept by
# every cycle (glibc's smallest block takes 32 bytes), or by every other cycle, fails. It is
# not set lower: on a loaded machine the interpreter's caches and free lists, and the heap's own
# bookkeeping, were seen to move by up to 26 KiB over the same 5,000 cycles without any leak.
# The first half may still fill those caches (by a constant amount, not one that grows with the
# cycles: under the sanitizers, whose allocator hands out new addresses for longer, caches keyed
# by address take longer to fill); over all of them more is allowed for that.
ALLOWED_BYTES = 64 * 1024
ALLOWED_BYTES_ALL_CYCLES = 256 * 1024


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


def c_heap_in_use():
    """Bytes of the C heap in use, or None where glibc does not say."""
    try:
        mallinfo2 = ctypes.CDLL(None).mallinfo2
    except (OSError, AttributeError):
        return None
    mallinfo2.restype = MallInfo2
    info = mallinfo2()
    in_use = info.uordblks + info.hblkhd
    return in_use or None


def one_cycle(home, bad_path):
    with tintora.DeviceFile(SOURCE_DIR / "examples" / "devices.json") as devices:
        assert len(devices.devices) == 4
    with tintora.Database() as db:
        assert db.get("org/zephyrane/tintora/settings/profile") == "user.icc"
        assert db.keys("org/zephyrane/tintora", depth=1)
    with pytest.raises(tintora.ParseError):
        tintora.DeviceFile(bad_path)
    # An edit that changes nothing in the end (so nothing is written), and one that raises.
    with tintora.edit() as devices:
        added = devices.add("camera", {"model": "LX-5", "iso": [100, 3200], "raw": True})
        devices.set(added.position, gamma=2.2, note=None)
        assert devices.devices[added.position].members["gamma"] == 2.2
        devices.remove(added.position)
    with pytest.raises(KeyError):
        with tintora.edit() as devices:
            devices.unset(0, "missing")


class Usage:
    """Python's and the C heap's bytes in use; tracemalloc's own traces do not count."""

    def __init__(self):
        gc.collect()
        self.python = tracemalloc.get_traced_memory()[0]
        c_heap = c_heap_in_use()
        self.c_heap = None if c_heap is None else c_heap - tracemalloc.get_tracemalloc_memory()

    def growth_since(self, earlier):
        c_growth = None if None in (self.c_heap, earlier.c_heap) else self.c_heap - earlier.c_heap
        return self.python - earlier.python, c_growth


def assert_below(growth, allowed, cycles):
    python_growth, c_growth = growth
    assert python_growth < allowed, f"Python's heap grew by {python_growth} bytes in {cycles} cycles"
    if c_growth is not None:
        assert c_growth < allowed, f"the C heap grew by {c_growth} bytes in {cycles} cycles"


def test_open_close_cycles_hold_no_memory(home, tmp_path):
    home.write_user('{"org": {"zephyrane": {"tintora": {"settings": {"profile": "user.icc"}, '
                    '"device": {"monitor": [{"EDID_serial": "KV96"}]}}}}}')
    bad_path = tmp_path / "bad.json"
    bad_path.write_text('{"org": [')
    for _ in range(500):  # caches of the interpreter and the library fill up first
        one_cycle(home, bad_path)
    tracemalloc.start()
    try:
        start = Usage()
        for _ in range(CYCLES // 2):
            one_cycle(home, bad_path)
        half = Usage()
        for _ in range(CYCLES - CYCLES // 2):
            one_cycle(home, bad_path)
        end = Usage()
    finally:
        tracemalloc.stop()
    assert_below(end.growth_since(half), ALLOWED_BYTES, CYCLES - CYCLES // 2)
    assert_below(end.growth_since(start), ALLOWED_BYTES_ALL_CYCLES, CYCLES)
