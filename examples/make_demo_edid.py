#!/usr/bin/env python3
"""Writes the EDID of the fictional "Tintora TD24" monitor (examples/tintora-td24.edid).

One 128-byte EDID 1.4 base block: manufacturer ID TNR (listed in no PNP registry), product
code 0x2401, serial number 42, made in week 12 of 2026, gamma 2.2, a wide-gamut panel (red
0.680/0.320, green 0.265/0.690, blue 0.150/0.060, white D65), 1920x1080 at 60 Hz, and
serial and name descriptors. Usage: make_demo_edid.py OUTPUT
"""
import struct
import sys


def pnp_id(letters):
    a, b, c = (ord(x) - 64 for x in letters)
    return struct.pack(">H", (a << 10) | (b << 5) | c)


def coordinate(value):
    return round(value * 1024)


def chromaticity(points):
    bits = [coordinate(v) for v in points]  # rx ry gx gy bx by wx wy
    low = lambda a, b, c, d: ((a & 3) << 6) | ((b & 3) << 4) | ((c & 3) << 2) | (d & 3)
    return bytes([low(*bits[0:4]), low(*bits[4:8])] + [v >> 2 for v in bits])


def text_descriptor(tag, text):
    body = text.encode("ascii")[:13]
    if len(body) < 13:
        body += b"\n" + b" " * (12 - len(body))
    return bytes([0, 0, 0, tag, 0]) + body


def timing_1080p60():
    clock = 14850  # 148.5 MHz in 10 kHz units
    h_active, h_blank, v_active, v_blank = 1920, 280, 1080, 45
    return (struct.pack("<H", clock) + bytes([
        h_active & 0xFF, h_blank & 0xFF, ((h_active >> 8) << 4) | (h_blank >> 8),
        v_active & 0xFF, v_blank & 0xFF, ((v_active >> 8) << 4) | (v_blank >> 8),
        88, 44, (4 << 4) | 5, 0,  # sync offset and width
        0x27, 0x3C, 0x21,  # image size 551 x 316 mm
        0, 0, 0x1E]))


def edid():
    block = b"\x00\xff\xff\xff\xff\xff\xff\x00"
    block += pnp_id("TNR") + struct.pack("<H", 0x2401) + struct.pack("<I", 42)
    block += bytes([12, 2026 - 1990, 1, 4])  # week, year, version 1.4
    block += bytes([0xA5, 55, 32, 120, 0x0A])  # digital 8-bit DisplayPort, 55x32 cm, gamma
    block += chromaticity([0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290])
    block += bytes([0, 0, 0]) + b"\x01\x01" * 8  # no established or standard timings
    block += timing_1080p60()
    block += text_descriptor(0xFF, "TD24-000042")
    block += text_descriptor(0xFC, "Tintora TD24")
    block += text_descriptor(0x10, "")
    block += bytes([0])  # no extension blocks
    assert len(block) == 127
    return block + bytes([(-sum(block)) & 0xFF])


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(edid())
