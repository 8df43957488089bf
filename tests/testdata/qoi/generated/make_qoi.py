#!/usr/bin/env python3
"""Encodes raw RGBA or RGB pixels as a QOI file, written here from the format's description
(no QOI library): python3 make_qoi.py WIDTH HEIGHT CHANNELS RAW OUT.qoi. The encoder uses
every chunk kind: runs, the table of seen pixels, small and luma differences, RGB, RGBA."""
import struct
import sys


def encode(width, height, channels, raw):
    out = bytearray(b"qoif" + struct.pack(">IIBB", width, height, channels, 0))
    seen = [(0, 0, 0, 0)] * 64
    previous = (0, 0, 0, 255)
    run = 0
    count = width * height
    for i in range(count):
        p = raw[i * channels:(i + 1) * channels]
        pixel = (p[0], p[1], p[2], p[3] if channels == 4 else 255)
        if pixel == previous:
            run += 1
            if run == 62 or i == count - 1:
                out.append(0xC0 | (run - 1))
                run = 0
            continue
        if run:
            out.append(0xC0 | (run - 1))
            run = 0
        index = (pixel[0] * 3 + pixel[1] * 5 + pixel[2] * 7 + pixel[3] * 11) % 64
        if seen[index] == pixel:
            out.append(index)
        else:
            seen[index] = pixel
            if pixel[3] == previous[3]:
                dr = (pixel[0] - previous[0] + 128) % 256 - 128
                dg = (pixel[1] - previous[1] + 128) % 256 - 128
                db = (pixel[2] - previous[2] + 128) % 256 - 128
                if -2 <= dr <= 1 and -2 <= dg <= 1 and -2 <= db <= 1:
                    out.append(0x40 | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2))
                elif -32 <= dg <= 31 and -8 <= dr - dg <= 7 and -8 <= db - dg <= 7:
                    out += bytes([0x80 | (dg + 32), (dr - dg + 8) << 4 | (db - dg + 8)])
                else:
                    out += bytes([0xFE, *pixel[:3]])
            else:
                out += bytes([0xFF, *pixel])
        previous = pixel
    return bytes(out + bytes([0, 0, 0, 0, 0, 0, 0, 1]))


if __name__ == "__main__":
    width, height, channels = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    with open(sys.argv[4], "rb") as f:
        raw = f.read()
    with open(sys.argv[5], "wb") as f:
        f.write(encode(width, height, channels, raw))
