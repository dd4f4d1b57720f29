#!/usr/bin/env python3
"""Draws the add-ins' button faces: 16 x 16, 8 bits per pixel with a colour table (the hosts
replace its light grey 0xC0C0C0 by their own face colour). Our own drawing: a label with a
cut corner and two text lines."""
import struct
import sys

PALETTE = [(0xC0, 0xC0, 0xC0), (0x00, 0x00, 0x00), (0xFF, 0xFF, 0xFF), (0x20, 0x60, 0xC0)]


def face():
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            inside = 2 <= x <= 13 and 3 <= y <= 12 and not (x >= 11 and y <= 3 + (x - 11))
            edge = inside and (x in (2, 13) or y in (3, 12))
            line = inside and y in (6, 9) and 4 <= x <= 11
            row.append(1 if edge else 3 if line else 2 if inside else 0)
        rows.append(row)
    return rows


def bmp(rows):
    width, height = 16, 16
    stride = (width + 3) & ~3
    pixels = b''.join(bytes(r) + b'\0' * (stride - width) for r in reversed(rows))
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE) + b'\0' * 4 * (256 - len(PALETTE))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(table)
    head = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    return head + info + table + pixels


if __name__ == '__main__':
    data = bmp(face())
    for name in sys.argv[1:]:
        with open(name, 'wb') as f:
            f.write(data)
