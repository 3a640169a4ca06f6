#!/usr/bin/env python3
"""Draws the maker's logo, assets/brand/quendt-solutions-logo.png: a geometric "q" monogram
on a dark rounded square. Pure Python (zlib), so it runs anywhere; run from the repository root."""
import math
import struct
import zlib

SIZE = 192
SS = 4  # samples per pixel and axis

INK = (0x19, 0x25, 0x43)
WHITE = (0xFF, 0xFF, 0xFF)
AMBER = (0xF4, 0xC6, 0x5D)


def in_rounded_square(x, y):
    lo, hi, r = 8, 184, 40
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, ax, ay, bx, by, half):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half * half


def colour_at(x, y):
    if not in_rounded_square(x, y):
        return None
    if near_segment(x, y, 112, 124, 142, 154, 7):
        return AMBER
    ring = math.hypot(x - 90, y - 88)
    if abs(ring - 42) <= 10 or near_segment(x, y, 132, 88, 132, 158, 10):
        return WHITE
    return INK


def main():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = colour_at(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            n = SS * SS
            alpha = acc[3] // n
            if alpha:
                covered = acc[3] // 255
                row += bytes([acc[0] // covered, acc[1] // covered, acc[2] // covered, alpha])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open("assets/brand/quendt-solutions-logo.png", "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
