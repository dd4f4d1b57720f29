#!/usr/bin/env python3
"""Draws the selection-handle marks (resource 19030): a strip of six 10 x 10 images, 24-bit,
magenta (255, 0, 255) where the mark is transparent. 0 and 1: a black and a grey dot; 2 and 3: a
black and a grey diamond; 4: a black square (the plain handle); 5: a white square framed in black
(the crop handle, light so that it shows on dark pictures too). Run it from this folder; the BMP
file is committed beside it."""
import struct

CELL = 10
COUNT = 6
KEY = (255, 0, 255)
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
WHITE = (255, 255, 255)


def mark(index, x, y):
    cx = cy = 4.5
    if index in (0, 1):
        return (BLACK if index == 0 else GREY) if (x - cx) ** 2 + (y - cy) ** 2 <= 12 else KEY
    if index in (2, 3):
        return (BLACK if index == 2 else GREY) if abs(x - cx) + abs(y - cy) <= 4.5 else KEY
    if index == 4:
        return BLACK if 1 <= x <= 8 and 1 <= y <= 8 else KEY
    if not (1 <= x <= 8 and 1 <= y <= 8):
        return KEY
    return BLACK if x in (1, 8) or y in (1, 8) else WHITE


def bmp(width, height, pixel):
    row = (width * 3 + 3) // 4 * 4
    data = b''
    for y in range(height - 1, -1, -1):
        line = b''.join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        data += line + b'\x00' * (row - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + data


def main():
    with open('markers.bmp', 'wb') as f:
        f.write(bmp(CELL * COUNT, CELL, lambda x, y: mark(x // CELL, x % CELL, y)))


if __name__ == '__main__':
    main()
