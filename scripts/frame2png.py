#!/usr/bin/env python3
"""Turns a 240 x 220 RGB565 frame file back into a PNG, to look at what a device will show.

    scripts/frame2png.py FRAME.rgb565 OUT.png
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 240, 220


def main(frame_path, png_path):
    data = open(frame_path, "rb").read()
    if len(data) != WIDTH * HEIGHT * 2:
        sys.exit(f"{frame_path}: {len(data)} bytes, a frame has {WIDTH * HEIGHT * 2}")
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter type: none
        for (word,) in struct.iter_unpack("<H", data[y * WIDTH * 2:(y + 1) * WIDTH * 2]):
            r, g, b = word >> 11, (word >> 5) & 0x3F, word & 0x1F
            rows += bytes(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    open(png_path, "wb").write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2])
