#!/usr/bin/env python3
"""Builds a small MxPEG clip from one baseline JPEG key frame.

FFmpeg has no MxPEG encoder. An MxPEG clip is a run of JPEG frames: a key frame is a complete
baseline JPEG; a delta frame carries a COM segment "MXM" with a bitmask of the 16x16 macroblocks it
updates, no SOF/DQT/DHT of its own (the decoder keeps those of the key frame), and a scan that codes
only the flagged macroblocks. Macroblocks whose bit is clear are copied from the previous picture.

The delta frames made here paint every flagged macroblock in one flat colour per frame (DC-only
blocks, coded with the key frame's own Huffman tables), so a test can check exactly which
macroblocks changed.

usage: make_mxpeg.py KEY.jpg OUT.mxg
The key frame must be baseline 4:2:0 (Y sampled 2x2, Cb and Cr 1x1).
"""
import struct
import sys

# (bitmask of macroblocks in raster order, most significant bit first; quantised DC of Y, Cb, Cr)
DELTA_FRAMES = [
    (0b10100101, (-20, 8, -8)),
    (0b01011010, (15, -10, 10)),
    (0b11110000, (0, 12, 12)),
    (0b00001111, (-40, -12, -4)),
    (0b11111111, (25, 0, -15)),
    (0b10000001, (-5, 5, 5)),
    (0b00111100, (35, -6, 9)),
]


def segments(jpeg):
    """Yields (marker, payload) of every marker segment up to SOS; payload excludes the length."""
    pos = 2
    while pos < len(jpeg):
        assert jpeg[pos] == 0xFF, "marker expected"
        marker = jpeg[pos + 1]
        length = struct.unpack(">H", jpeg[pos + 2:pos + 4])[0]
        yield marker, jpeg[pos + 4:pos + 2 + length]
        if marker == 0xDA:
            return
        pos += 2 + length


def canonical_codes(bits, values):
    """Huffman code (value -> (code, length)) from a DHT table's 16 counts and its values."""
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def parse_key(jpeg):
    tables, sof, sos = {}, None, None
    for marker, payload in segments(jpeg):
        if marker == 0xC4:
            pos = 0
            while pos < len(payload):
                tc_th = payload[pos]
                bits = list(payload[pos + 1:pos + 17])
                count = sum(bits)
                values = list(payload[pos + 17:pos + 17 + count])
                tables[(tc_th >> 4, tc_th & 15)] = canonical_codes(bits, values)
                pos += 17 + count
        elif marker == 0xC0:
            sof = payload
        elif marker == 0xDA:
            sos = payload
    assert sof is not None and sos is not None, "baseline JPEG with SOF0 and SOS expected"
    height, width = struct.unpack(">HH", sof[1:5])
    components = {sof[6 + 3 * i]: sof[7 + 3 * i] for i in range(sof[5])}
    assert [components[c] for c in sorted(components)] == [0x22, 0x11, 0x11], "4:2:0 expected"
    scan = [(sos[1 + 2 * i], sos[2 + 2 * i] >> 4, sos[2 + 2 * i] & 15) for i in range(sos[0])]
    return width, height, tables, sos, scan


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def put(self, code, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((code >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0x00)  # byte stuffing
                self.acc, self.count = 0, 0

    def flush(self):
        while self.count:
            self.put(1, 1)  # pad with one bits
        return bytes(self.out)


def put_dc_block(writer, dc_codes, ac_codes, diff):
    category = abs(diff).bit_length()
    writer.put(*dc_codes[category])
    if category:
        writer.put(diff if diff > 0 else diff + (1 << category) - 1, category)
    writer.put(*ac_codes[0x00])  # end of block: every AC coefficient is zero


def delta_frame(width, height, tables, sos, scan, mask, dcs):
    mb_width, mb_height = (width + 15) // 16, (height + 15) // 16
    mb_count = mb_width * mb_height
    mask_bytes = (mb_count + 7) // 8
    bitmask = mask.to_bytes(mask_bytes, "big")
    mxm = b"MXM\x00" + struct.pack("<HH", mb_width, mb_height) + b"\x00" * 4 + bitmask
    frame = b"\xff\xd8" + b"\xff\xfe" + struct.pack(">H", 2 + len(mxm)) + mxm
    frame += b"\xff\xda" + struct.pack(">H", 2 + len(sos)) + sos

    writer = BitWriter()
    previous = [0] * len(scan)
    blocks_per_mb = [4, 1, 1]
    for mb in range(mb_count):
        if not (bitmask[mb // 8] >> (7 - mb % 8)) & 1:
            continue
        for index, (_, dc_table, ac_table) in enumerate(scan):
            for _ in range(blocks_per_mb[index]):
                put_dc_block(writer, tables[(0, dc_table)], tables[(1, ac_table)], dcs[index] - previous[index])
                previous[index] = dcs[index]
    return frame + writer.flush() + b"\xff\xd9"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    key = open(sys.argv[1], "rb").read()
    width, height, tables, sos, scan = parse_key(key)
    assert (width + 15) // 16 * ((height + 15) // 16) <= 8, "the bitmasks above cover at most 8 macroblocks"
    clip = key
    for mask, dcs in DELTA_FRAMES:
        clip += delta_frame(width, height, tables, sos, scan, mask, dcs)
    open(sys.argv[2], "wb").write(clip)


if __name__ == "__main__":
    main()
