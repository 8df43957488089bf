#!/usr/bin/env python3
"""Sets where the first tile of a little-endian classic TIFF of one tile lies: its offset
(a negative one counts from the end of the file) and its byte count; "-" keeps a value.
    set_first_tile.py FILE OFFSET COUNT"""
import struct
import sys

path, offset, count = sys.argv[1], sys.argv[2], sys.argv[3]
data = bytearray(open(path, 'rb').read())
directory = struct.unpack_from('<I', data, 4)[0]
for i in range(struct.unpack_from('<H', data, directory)[0]):
    entry = directory + 2 + 12 * i
    tag, kind, values = struct.unpack_from('<HHI', data, entry)
    assert tag not in (324, 325) or (kind == 4 and values == 1), 'one tile, its values of type LONG'
    if tag == 324 and offset != '-':  # TileOffsets
        struct.pack_into('<I', data, entry + 8, int(offset) % len(data))
    if tag == 325 and count != '-':  # TileByteCounts
        struct.pack_into('<I', data, entry + 8, int(count))
open(path, 'wb').write(data)
