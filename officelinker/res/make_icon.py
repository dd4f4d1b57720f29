#!/usr/bin/env python3
"""Draws the setup program's icon (48 x 48 RGBA PNG): a label with a plug. Run it from this
folder; the PNG file is committed beside it."""
import struct
import zlib

SIZE = 48
BLUE = (32, 96, 192, 255)
WHITE = (255, 255, 255, 255)
DARK = (24, 32, 48, 255)
GREEN = (40, 160, 72, 255)


def png_rgba(px):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    head = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def rect(px, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y][x] = colour


def main():
    px = [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]
    rect(px, 4, 8, 36, 32, DARK)
    rect(px, 5, 9, 35, 31, WHITE)
    rect(px, 9, 14, 30, 17, BLUE)
    rect(px, 9, 20, 26, 22, BLUE)
    rect(px, 9, 25, 22, 27, BLUE)
    # The plug: body and two pins.
    rect(px, 28, 30, 44, 42, GREEN)
    rect(px, 31, 24, 34, 30, DARK)
    rect(px, 38, 24, 41, 30, DARK)
    rect(px, 34, 42, 38, 46, DARK)
    with open('setup.png', 'wb') as f:
        f.write(png_rgba(px))


if __name__ == '__main__':
    main()
