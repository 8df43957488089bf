#!/usr/bin/env python3
"""Draws the application icon and writes resources/mainicon.ico and resources/velmora.png.

The icon holds six 32-bit images, 256 x 256 (stored PNG-compressed), 128, 64, 48, 32 and
16 pixels: a small display device showing a landscape, over three colour blocks whose
widths stand for the 5, 6 and 5 bits of an RGB565 pixel. Python's standard library only;
the output is the same on every run.
"""
import os
import struct
import zlib

SIZES = [256, 128, 64, 48, 32, 16]
HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "resources")


def inside_rounded_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def colour_at(x, y):
    """The artwork at (x, y) in the unit square, as (r, g, b, a), or None outside it."""
    if not inside_rounded_rect(x, y, 0.04, 0.04, 0.96, 0.96, 0.18):
        return None
    if 0.15 <= x <= 0.85 and 0.13 <= y <= 0.68:
        if (x - 0.66) ** 2 + (y - 0.29) ** 2 <= 0.075 ** 2:
            return (255, 210, 63, 255)
        if inside_triangle(x, y, (0.44, 0.68), (0.64, 0.45), (0.85, 0.68)):
            return (47, 125, 62, 255)
        if inside_triangle(x, y, (0.15, 0.68), (0.38, 0.36), (0.62, 0.68)):
            return (60, 157, 78, 255)
        t = (y - 0.13) / 0.55
        return (int(126 + t * 90), int(200 + t * 40), int(240 + t * 15), 255)
    if 0.76 <= y <= 0.86 and 0.15 <= x <= 0.85:
        u = (x - 0.15) / 0.70 * 16
        if u < 5:
            return (224, 52, 52, 255)
        if u < 11:
            return (52, 190, 72, 255)
        return (52, 96, 224, 255)
    t = y
    return (int(52 - t * 20), int(66 - t * 22), int(96 - t * 26), 255)


def render(size):
    """size x size RGBA rows, each pixel averaged over a grid of samples."""
    samples = 3 if size >= 128 else 6
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c:
                        for i in range(3):
                            acc[i] += c[i] * c[3]
                        acc[3] += c[3]
            n = samples * samples
            alpha = acc[3] // n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(acc[i] // acc[3] for i in range(3)) + (alpha,))
        rows.append(row)
    return rows


def png_bytes(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(rows):
    """A 32-bit device-independent bitmap with its AND mask, as an ICO stores it."""
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def main():
    images = []
    for size in SIZES:
        rows = render(size)
        data = png_bytes(rows) if size == 256 else dib_bytes(rows)
        images.append((size, data))
        if size == 256:
            with open(os.path.join(RESOURCES, "velmora.png"), "wb") as f:
                f.write(data)
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(os.path.join(RESOURCES, "mainicon.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
