#!/usr/bin/env python3
"""Writes a binary PPM (P6, maxval 255) as an uncompressed little-endian RGB TIFF whose
image directory comes right after the header, before the pixels, 8 rows a strip:
cut short, such a file still has its directory and its strips end early.
    make_ifd_first.py IN.ppm OUT.tiff [KEEP_BYTES]"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
fields = data.split(maxsplit=4)
assert fields[0] == b"P6" and fields[3] == b"255"
width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
rows_per_strip = 8
strips = (height + rows_per_strip - 1) // rows_per_strip
entries = 10
ifd_size = 2 + entries * 12 + 4
bits_at = 8 + ifd_size
offsets_at = bits_at + 6
counts_at = offsets_at + 4 * strips
pixels_at = counts_at + 4 * strips
row_bytes = 3 * width
offsets = [pixels_at + s * rows_per_strip * row_bytes for s in range(strips)]
counts = [min(rows_per_strip, height - s * rows_per_strip) * row_bytes for s in range(strips)]

def entry(tag, kind, count, value):
    return struct.pack("<HHII", tag, kind, count, value)

SHORT, LONG = 3, 4
ifd = struct.pack("<H", entries) + b"".join([
    entry(256, LONG, 1, width),
    entry(257, LONG, 1, height),
    entry(258, SHORT, 3, bits_at),
    entry(259, SHORT, 1, 1),
    entry(262, SHORT, 1, 2),
    entry(273, LONG, strips, offsets_at),
    entry(277, SHORT, 1, 3),
    entry(278, LONG, 1, rows_per_strip),
    entry(279, LONG, strips, counts_at),
    entry(284, SHORT, 1, 1),
]) + struct.pack("<I", 0)
out = (b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<HHH", 8, 8, 8) +
       struct.pack("<%dI" % strips, *offsets) + struct.pack("<%dI" % strips, *counts) + pixels)
keep = int(sys.argv[3]) if len(sys.argv) > 3 else len(out)
open(sys.argv[2], "wb").write(out[:keep])
