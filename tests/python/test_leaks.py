"""Opening and closing files and databases many times holds on to no memory.

Python's side is measured with tracemalloc, the library's C heap through glibc's mallinfo2
where it reports one (not under the sanitizers or valgrind, whose own allocators replace it;
the valgrind run of scripts/test --valgrind checks the library's side there).
"""

import ctypes
import gc
import tracemalloc

import pytest

import tintora
from conftest import SOURCE_DIR

CYCLES = 10_000
# Allowed growth over all the cycles: far below one byte a cycle, above the interpreter's
# own bookkeeping noise.
ALLOWED_BYTES = 16 * 1024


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
        assert db.get("org/zephyrane/tintora/device/monitor/[0]/profile_name") == "user.icc"
        assert db.keys("org/zephyrane/tintora/device", depth=1)
    with pytest.raises(tintora.ParseError):
        tintora.DeviceFile(bad_path)


def test_open_close_cycles_hold_no_memory(home, tmp_path):
    home.write_user('{"org": {"zephyrane": {"tintora": {"device": {"monitor": ['
                    '{"profile_name": "user.icc"}]}}}}}')
    bad_path = tmp_path / "bad.json"
    bad_path.write_text('{"org": [')
    for _ in range(200):  # caches of the interpreter and the library fill up first
        one_cycle(home, bad_path)
    gc.collect()
    tracemalloc.start()
    python_before = tracemalloc.get_traced_memory()[0]
    c_before = c_heap_in_use()
    tracer_before = tracemalloc.get_tracemalloc_memory()
    for _ in range(CYCLES):
        one_cycle(home, bad_path)
    gc.collect()
    python_growth = tracemalloc.get_traced_memory()[0] - python_before
    c_after = c_heap_in_use()
    # tracemalloc keeps its traces on the C heap too.
    tracer_growth = tracemalloc.get_tracemalloc_memory() - tracer_before
    tracemalloc.stop()
    assert python_growth < ALLOWED_BYTES, f"Python's heap grew by {python_growth} bytes"
    if c_before is not None and c_after is not None:
        c_growth = c_after - c_before - tracer_growth
        assert c_growth < ALLOWED_BYTES, f"the C heap grew by {c_growth} bytes"
