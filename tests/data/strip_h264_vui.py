#!/usr/bin/env python3
"""Rewrites every sequence parameter set of an Annex B H.264 stream without its VUI, so that the stream no
longer declares how deeply it reorders pictures (the pictures decode the same).

    strip_h264_vui.py IN.264 OUT.264
"""
import sys

HIGH_PROFILES = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135}


def unescape(payload):
    out, zeros = bytearray(), 0
    for b in payload:
        if zeros >= 2 and b == 3:
            zeros = 0
            continue
        zeros = zeros + 1 if b == 0 else 0
        out.append(b)
    return out


def escape(rbsp):
    out, zeros = bytearray(), 0
    for b in rbsp:
        if zeros >= 2 and b <= 3:
            out.append(3)
            zeros = 0
        out.append(b)
        zeros = zeros + 1 if b == 0 else 0
    return out


class Bits:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def bit(self):
        value = (self.data[self.pos // 8] >> (7 - self.pos % 8)) & 1
        self.pos += 1
        return value

    def bits(self, n):
        value = 0
        for _ in range(n):
            value = value << 1 | self.bit()
        return value

    def ue(self):
        zeros = 0
        while self.bit() == 0:
            zeros += 1
        return (1 << zeros) - 1 + self.bits(zeros)

    def se(self):
        code = self.ue()
        return (code + 1) // 2 if code & 1 else -(code // 2)


def vui_flag_position(rbsp):
    """Bit position of vui_parameters_present_flag in an SPS payload (after the NAL header byte)."""
    r = Bits(rbsp)
    profile = r.bits(8)
    r.bits(16)
    r.ue()
    if profile in HIGH_PROFILES:
        chroma = r.ue()
        if chroma == 3:
            r.bit()
        r.ue(), r.ue(), r.bit()
        if r.bit():
            for i in range(12 if chroma == 3 else 8):
                if r.bit():
                    last = nxt = 8
                    for _ in range(16 if i < 6 else 64):
                        if nxt:
                            nxt = (last + r.se() + 256) % 256
                        last = nxt or last
    r.ue()
    poc = r.ue()
    if poc == 0:
        r.ue()
    elif poc == 1:
        r.bit(), r.se(), r.se()
        for _ in range(r.ue()):
            r.se()
    r.ue(), r.bit(), r.ue(), r.ue()
    if not r.bit():
        r.bit()
    r.bit()
    if r.bit():
        r.ue(), r.ue(), r.ue(), r.ue()
    return r.pos


def strip_vui(nal):
    rbsp = unescape(nal[1:])
    position = vui_flag_position(rbsp)
    bits = [(rbsp[i // 8] >> (7 - i % 8)) & 1 for i in range(position)] + [0, 1]
    bits += [0] * (-len(bits) % 8)
    out = bytearray(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    return nal[:1] + escape(out)


def main(source, target):
    data = open(source, "rb").read()
    starts = []
    i = data.find(b"\0\0\1")
    while i >= 0:
        starts.append(i + 3)
        i = data.find(b"\0\0\1", i + 3)
    out = bytearray()
    for n, start in enumerate(starts):
        end = starts[n + 1] - 3 if n + 1 < len(starts) else len(data)
        while end > start and data[end - 1] == 0 and n + 1 < len(starts):
            end -= 1  # the zero byte of a four-byte start code
        nal = data[start:end]
        out += b"\0\0\0\1" + (strip_vui(nal) if nal[0] & 0x1F == 7 else nal)
    open(target, "wb").write(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
