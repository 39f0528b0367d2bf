#!/usr/bin/env python3
"""Draws the program's favicon (appcore/favicon.ico): a white plate with a
fork and a knife on the blue of the touch screens, as PNG images of 13 sizes
from 16 to 256 pixels in one icon file. Needs only the standard library."""
import math
import struct
import sys
import zlib

SIZES = [16, 20, 24, 30, 32, 40, 48, 60, 64, 72, 96, 128, 256]
BLUE = (25, 133, 208)
WHITE = (255, 255, 255)


def coverage(x, y):
    """Colour and alpha of the picture at (x, y) in a 1 by 1 square."""
    cx, cy = x - 0.5, y - 0.5
    # rounded square background
    r = 0.18
    qx, qy = max(abs(cx) - (0.5 - r), 0), max(abs(cy) - (0.5 - r), 0)
    if math.hypot(qx, qy) > r:
        return None
    d = math.hypot(cx, cy)
    if 0.27 < d < 0.33 or d < 0.2:  # plate rim and plate
        if not (0.2 <= d <= 0.27):
            return WHITE
    # fork on the left, knife on the right
    if -0.44 < cx < -0.38 and -0.3 < cy < 0.32:
        return WHITE
    if -0.47 < cx < -0.35 and -0.3 < cy < -0.1:
        return WHITE
    if 0.38 < cx < 0.44 and -0.3 < cy < 0.32:
        return WHITE
    return BLUE


def image(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = coverage((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 1
            n = samples * samples
            a = acc[3]
            if a:
                row += bytes([acc[0] // a, acc[1] // a, acc[2] // a, 255 * a // n])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path):
    pngs = [image(s) for s in SIZES]
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries = b""
    for s, png in zip(SIZES, pngs):
        entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(path, "wb") as f:
        f.write(header + entries + b"".join(pngs))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "appcore/favicon.ico")
