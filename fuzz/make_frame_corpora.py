#!/usr/bin/env python3
"""Writes the seed corpora of image_header_record_fuzzer and frame_geometry_fuzzer (run from the repository
root): attached-data records as the decoder worker writes them, whole and damaged, and a few byte strings
for the geometry fuzzer (its input is a list of small fields, so any bytes are a valid start)."""

import os
import random
import struct


def header(letter, attached=b''):
    fixed = b'TNIH' + struct.pack('<HH', 2, 48) + letter + b'\x00\x01\x00'
    fixed += struct.pack('<IIIIqQI', 3, 1, 1234, 99, 123456789, 42, len(attached))
    return fixed + attached


records = {
    'full_record': struct.pack('<I', 3) + b'abc' + struct.pack('<I', 1234) + header(b'h', b'side'),
    'no_header': struct.pack('<I', 3) + b'abc' + struct.pack('<I', 1234),
    'empty_attached': struct.pack('<I', 0) + struct.pack('<I', 5) + header(b'j'),
    'truncated_header': struct.pack('<I', 0) + struct.pack('<I', 5) + header(b'j')[:30],
    'huge_length': struct.pack('<I', 0xFFFFFFF0) + b'abcd',
}
os.makedirs('fuzz/corpus/image_header_record', exist_ok=True)
for name, data in records.items():
    with open(os.path.join('fuzz/corpus/image_header_record', name), 'wb') as out:
        out.write(data)

random.seed(7)
os.makedirs('fuzz/corpus/frame_geometry', exist_ok=True)
for i in range(6):
    with open('fuzz/corpus/frame_geometry/seed%d' % i, 'wb') as out:
        out.write(bytes(random.randrange(256) for _ in range(96)))
with open('fuzz/corpus/frame_geometry/zeros', 'wb') as out:
    out.write(bytes(96))
