#!/usr/bin/env python3
"""Draws the collector's icon (48 x 48 RGBA PNG): a support box with a magnifier. Run it from
this folder; the PNG is committed beside it."""
import struct
import zlib

SIZE = 48
BOX = (32, 96, 192, 255)
LID = (24, 64, 140, 255)
GLASS = (240, 240, 240, 255)
RIM = (24, 32, 48, 255)


def png_rgba(px):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    px = [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]
    for y in range(14, 44):
        for x in range(4, 36):
            px[y][x] = LID if y < 20 else BOX
    for y in range(SIZE):
        for x in range(SIZE):
            d = (x - 32) ** 2 + (y - 22) ** 2
            if d <= 81:
                px[y][x] = GLASS if d <= 49 else RIM
    for i in range(10):
        for w in range(3):
            x, y = 38 + i, 29 + i + w
            if x < SIZE and y < SIZE:
                px[y][x] = RIM
    with open('vxgather.png', 'wb') as f:
        f.write(png_rgba(px))


if __name__ == '__main__':
    main()
