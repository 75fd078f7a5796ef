#!/usr/bin/env python3
"""Writes the seed corpora of image_header_record_fuzzer and frame_geometry_fuzzer (run from the repository
root): attached-data records as the decoder worker writes them, whole and damaged; for the geometry fuzzer
(its input is a list of small fields, so any bytes are a valid start) a few random byte strings and one
seed per hostile frame it must survive, written field by field in the order the fuzzer reads them."""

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


class Fields:
    """Writes fields in the order frame_geometry_fuzzer reads them (its Reader, field by field)."""

    def __init__(self):
        self.data = bytearray()

    def byte(self, value):
        self.data.append(value & 0xFF)
        return self

    def int32(self, value):
        self.data += struct.pack('<I', value & 0xFFFFFFFF)
        return self

    def coordinate(self, value):
        if -128 <= value <= 127:
            return self.byte(0).byte(value)
        return self.byte(0x0F).int32(value)

    def extent(self, value):
        special = {2**31 - 1: 1, -2**31: 2, 2**30: 3}
        if value in special:
            return self.byte(special[value])
        if 0 <= value <= 64:
            return self.byte(6).byte(value)
        if -255 <= value < 0:
            return self.byte(0).byte(-value)
        return self.byte(5).int32(value)

    def buffer_bytes(self, value):
        return self.byte(value >> 8).byte(value)

    def image(self, format_pick, width, height, fill=0x80):
        return self.byte(format_pick).byte(width - 1).byte(height - 1).byte(fill)

    def consistent_frame(self, width, height, format_pick=0, with_alpha=True):
        return self.byte(11).byte(format_pick).byte(width - 1).byte(height - 1).byte(4).byte(0 if with_alpha else 1)


# Image formats of makeImage: 0 RGB32, 1 ARGB32, 2 RGB888, 3 Indexed8, 4 Alpha8, 5 ARGB32 premultiplied.
# Frame formats of formatOf: 0 YUV420P, 1 YUV422P, 2 YUV444P, 3 Invalid, 4 Y8, 5 RGB32.
# Map modes: 0 not mapped, 1 read-only, 2 write-only, 3 read-write.
def operations(f, clone_align=16, copy=(0, 0, 20, 20), fill_mode=3, rect=(0, 0, 0, 0), alpha_image=(1, 8, 8),
               image=(0, 6, 6), draw=(0, 0), enlarge=False, module_mode=0, module_at=(0, 0), rendered=(9, 7, 1),
               render=(0, 0, -1, -1), asked=(0, 0), converted=2, save=False, full_range=False):
    """The fields after the first frame, up to the second frame."""
    f.byte(0x33)  # paint
    f.byte(5 if full_range else 1).byte(1)  # scale (bit 2 of the first: the frame says full range)
    f.byte(16).byte(0).byte(0).byte(0).byte(0).byte(0).byte(32).byte(32).byte(0)  # clone properties
    f.coordinate(clone_align).byte(1)
    f.byte(copy[2] + 20).byte(copy[3] + 20).coordinate(copy[0]).coordinate(copy[1]).byte(1)
    f.byte(fill_mode)
    for value in rect:
        f.coordinate(value)
    f.int32(0x204060).int32(0xFF8040A0).byte(0x11)
    f.image(alpha_image[0], alpha_image[1], alpha_image[2])
    f.image(image[0], image[1], image[2])
    f.byte(1).byte(1 if enlarge else 0)
    if enlarge:
        f.byte(draw[0] + 100).byte(draw[1] + 100)
    else:
        f.coordinate(draw[0]).coordinate(draw[1])
    f.byte(1)  # vertical divisor
    f.byte(module_mode).coordinate(module_at[0]).coordinate(module_at[1])
    f.byte(rendered[0] - 1).byte(rendered[1] - 1).byte(rendered[2])
    for value in render:
        f.coordinate(value)
    f.byte(asked[0]).byte(asked[1]).byte(3).byte(3).byte(3).byte(3)
    f.byte(converted)
    f.byte(0xA5 if save else 0)
    return f


def second_frame_and_blends(f, blend=(0, 0, 128), scale=(0, 0, -1, -1)):
    f.consistent_frame(6, 6).byte(0x44).coordinate(blend[2]).coordinate(blend[0]).coordinate(blend[1])
    f.coordinate(0).coordinate(0).coordinate(128)
    for value in scale + scale:
        f.coordinate(value)
    return f


def frame_seed(name, build_frame, **kwargs):
    f = Fields()
    build_frame(f)
    blend = kwargs.pop('blend', (0, 0, 128))
    scale = kwargs.pop('scale', (0, 0, -1, -1))
    operations(f, **kwargs)
    second_frame_and_blends(f, blend, scale)
    with open('fuzz/corpus/frame_geometry/' + name, 'wb') as out:
        out.write(bytes(f.data))


# The byte-count frame: planes of 64 (and 16) bytes under a 100 x 100 geometry, into which the
# FFmpeg module draws a 10 x 10 image and out of which it renders one.
frame_seed('module_short_planes',
           lambda f: f.byte(1).byte(0).buffer_bytes(64).extent(100).extent(100).extent(100).byte(1),
           image=(0, 10, 10), module_mode=0, rendered=(10, 10, 1))
# An 8 x 8 luma plane over a 10-byte buffer (three buffers taken over), cloned both ways and copied.
frame_seed('clone_short_luma',
           lambda f: (f.byte(4).byte(0).buffer_bytes(10).extent(8).byte(8).buffer_bytes(16).extent(4).byte(8)
                      .buffer_bytes(16).extent(4).byte(8).extent(8).extent(8)))
# Sides at the ends of int: INT_MAX x 1 and the arithmetic of its chroma.
frame_seed('extreme_sides', lambda f: f.byte(0).byte(0).byte(130).byte(1).byte(0).byte(3).byte(0).byte(0))
frame_seed('extreme_height', lambda f: f.byte(0).byte(1).byte(0x40 | 0x80 | 10).byte(0).byte(3).byte(0).byte(0))
# convertToQImage of a size other than the frame's, and from the scale ratios.
frame_seed('render_asked_size', lambda f: f.consistent_frame(48, 36), asked=(64, 2), render=(3, 5, 40, 20))
# The alpha channel written while the frame is mapped read-only (refused) and read-write.
frame_seed('alpha_read_only_mapping', lambda f: f.consistent_frame(8, 8), fill_mode=1, alpha_image=(1, 8, 8))
frame_seed('alpha_read_write_mapping', lambda f: f.consistent_frame(8, 8), fill_mode=3, alpha_image=(5, 8, 8))
# save, rendered through the FFmpeg module.
frame_seed('save', lambda f: f.consistent_frame(23, 11), save=True)
# Empty rectangles (x at the right edge, w = 0) for rendering and scaling.
frame_seed('empty_rectangles', lambda f: f.consistent_frame(8, 8), render=(8, 0, 0, -1), asked=(8, 8),
           scale=(8, 0, 0, -1))
# Line widths below the width, negative, and a plane one byte short of its last row.
frame_seed('narrow_lines',
           lambda f: (f.byte(4).byte(1).buffer_bytes(64).extent(4).byte(8).buffer_bytes(32).extent(-4).byte(8)
                      .buffer_bytes(32).extent(4).byte(8).extent(8).extent(8)))
frame_seed('luma_one_byte_short',
           lambda f: (f.byte(4).byte(0).buffer_bytes(63).extent(8).byte(0).buffer_bytes(16).extent(4).byte(0)
                      .buffer_bytes(16).extent(4).byte(0).extent(8).extent(8)))
# Qt video frames of sizes that do not agree with each other or with the format.
frame_seed('qt_planes_disagree',
           lambda f: (f.byte(6).byte(0)
                      .buffer_bytes(64).extent(8).extent(8).extent(8)
                      .buffer_bytes(4).extent(2).extent(2).extent(2)
                      .buffer_bytes(16).extent(4).extent(4).extent(4)
                      .buffer_bytes(8).extent(2).extent(2).extent(2)))
# A decoded frame whose luma buffer is shorter than its rows.
frame_seed('decoded_short_luma',
           lambda f: (f.byte(8).byte(0).buffer_bytes(10).extent(8).buffer_bytes(16).extent(4)
                      .buffer_bytes(16).extent(4).buffer_bytes(0).extent(0).extent(8).extent(8).byte(6)))
# Single-plane frames: byte count, aligned buffer, one buffer, QImage copies and borrowed QImages.
frame_seed('single_plane_byte_count', lambda f: f.byte(2).byte(5).buffer_bytes(256).extent(8).extent(8).extent(32))
frame_seed('single_plane_aligned', lambda f: f.byte(3).byte(4).buffer_bytes(60).extent(8).extent(8).extent(8).byte(32))
frame_seed('one_buffer', lambda f: f.byte(5).byte(4).buffer_bytes(64).extent(8).byte(16).extent(8).extent(9))
frame_seed('qimage_copy', lambda f: f.byte(9).byte(0).byte(9).byte(5).byte(1).byte(0x40))
frame_seed('qimage_borrowed', lambda f: f.byte(10).byte(0).byte(7).byte(7).byte(0x40))
# Drawing that enlarges the frame, and drawing at the right edge.
frame_seed('draw_enlarging', lambda f: f.consistent_frame(16, 16), image=(2, 21, 13), draw=(10, 7), enlarge=True)
frame_seed('draw_right_edge', lambda f: f.consistent_frame(48, 16), image=(1, 7, 5), draw=(41, 11))
# A full-range frame drawn into, rendered, blended with and scaled to and from a studio-range one (the
# second frame's paint byte is even).
frame_seed('full_range_with_studio', lambda f: f.consistent_frame(24, 16), full_range=True, blend=(2, 2, 200),
           scale=(0, 0, -1, -1))
