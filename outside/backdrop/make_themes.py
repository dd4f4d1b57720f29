#!/usr/bin/python3
"""Writes the sample theme pictures of the background theme library (themes/*.bmp).

Sample data: plain decorative frames drawn here. Magenta marks the pixels that are not part of
the picture; the library paints them in the colour the editor keys out.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (255, 0, 255)
WIDTH, HEIGHT, BAND = 96, 54, 8


def bmp(path, inside):
    """A 24-bit BMP of WIDTH x HEIGHT pixels: inside(x, y) gives the colour (r, g, b)."""
    row = (WIDTH * 3 + 3) // 4 * 4
    bits = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        line = bytearray()
        for x in range(WIDTH):
            r, g, b = inside(x, y)
            line += bytes((b, g, r))
        bits += line + b"\0" * (row - len(line))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(bits), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + bits)


def edge(x, y):
    """How far the pixel lies from the picture's nearest edge."""
    return min(x, y, WIDTH - 1 - x, HEIGHT - 1 - y)


def lined(x, y):
    return (30, 90, 200) if edge(x, y) < BAND - 2 else KEY


def dotted(x, y):
    d = edge(x, y)
    if d >= BAND:
        return KEY
    return (200, 30, 30) if (x // 3 + y // 3) % 2 == 0 else (250, 210, 60)


def double(x, y):
    d = edge(x, y)
    return (30, 140, 60) if d < 2 or 4 <= d < BAND - 1 else KEY


def main():
    out = os.path.join(HERE, "themes")
    os.makedirs(out, exist_ok=True)
    for name, inside in (("lined", lined), ("dotted", dotted), ("double", double)):
        bmp(os.path.join(out, name + ".bmp"), inside)


if __name__ == "__main__":
    main()
