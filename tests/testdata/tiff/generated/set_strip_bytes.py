#!/usr/bin/env python3
"""Sets the byte count of the first strip of a little-endian classic TIFF, so that its
data seems to end early.
    set_strip_bytes.py FILE COUNT"""
import struct
import sys

path, count = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, 'rb').read())
directory = struct.unpack_from('<I', data, 4)[0]
for i in range(struct.unpack_from('<H', data, directory)[0]):
    entry = directory + 2 + 12 * i
    if struct.unpack_from('<H', data, entry)[0] == 279:  # StripByteCounts
        struct.pack_into('<I', data, entry + 8, count)
open(path, 'wb').write(data)
