#!/usr/bin/env python3
"""Seeds for passthrough_stream_fuzzer from the committed samples: the codec byte, then each picture of the
sample as a 16-bit little-endian length and its bytes (headers travel with the picture that follows them).

    python3 fuzz/make_passthrough_corpus.py   # writes fuzz/corpus/passthrough_stream/
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")
OUT = os.path.join(ROOT, "fuzz", "corpus", "passthrough_stream")


def start_codes(data):
    at = data.find(b"\x00\x00\x01")
    while at >= 0:
        yield at
        at = data.find(b"\x00\x00\x01", at + 3)


def split(data, starts_picture):
    """Cuts at every start code for which starts_picture(code byte after it) is true, once a picture began."""
    pictures, begin, seen_picture = [], 0, False
    for at in start_codes(data):
        code = data[at + 3] if at + 3 < len(data) else None
        if code is None:
            break
        if starts_picture(code):
            if seen_picture:
                pictures.append(data[begin:at])
                begin = at
            seen_picture = True
    pictures.append(data[begin:])
    return pictures


def h264_slice(code):
    return (code & 0x1F) in (1, 5)


def hevc_slice(code):
    return ((code >> 1) & 0x3F) < 32


def mpeg_picture(code):
    return code == 0x00


def mpeg4_vop(code):
    return code == 0xB6


SAMPLES = [
    (0, "h264_bframes_62x34.h264", h264_slice),
    (0, "h264_baseline_62x34.h264", h264_slice),
    (1, "h265_62x34.hevc", hevc_slice),
    (2, "mpeg4_61x31.m4v", mpeg4_vop),
    (3, "mpeg2_61x31.m2v", mpeg_picture),
]

os.makedirs(OUT, exist_ok=True)
for codec, name, starts in SAMPLES:
    with open(os.path.join(DATA, name), "rb") as source:
        pictures = split(source.read(), starts)
    seed = bytes([codec]) + b"".join(struct.pack("<H", len(p)) + p for p in pictures)
    with open(os.path.join(OUT, os.path.splitext(name)[0]), "wb") as out:
        out.write(seed)
