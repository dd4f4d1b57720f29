#!/usr/bin/python3
"""Writes the sample clip-art folder: a picture category and a built-in one.

Sample data: the pictures are small shapes drawn here and the built-in entries name shapes of
the sample shape provider; none of it is any real clip-art collection.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DECL = "<?xml version='1.0' encoding='UTF-8'?>\n"
DT = 'xmlns:dt="urn:schemas-microsoft-com:datatypes"'


def bmp(path, size, inside):
    """A 24-bit BMP of size x size pixels: inside(x, y) gives the colour (r, g, b)."""
    row = (size * 3 + 3) // 4 * 4
    bits = bytearray()
    for y in range(size - 1, -1, -1):
        line = bytearray()
        for x in range(size):
            r, g, b = inside(x, y)
            line += bytes((b, g, r))
        bits += line + b"\0" * (row - len(line))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(bits), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + bits)


def index(path, title, type_, order, entries):
    items = "".join('<FilePath name="%s"/>' % e for e in entries)
    text = (DECL + '<ClipArtFile %s><BaseData name="Title">%s</BaseData>'
            '<BaseData name="Type" dt:dt="i4">%d</BaseData><BaseData name="Order" dt:dt="int">%d</BaseData>'
            '<BaseData name="ThumbnailList"></BaseData><List name="FileList">%s</List></ClipArtFile>\n'
            % (DT, title, type_, order, items))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    pictures = HERE
    c = 16
    bmp(os.path.join(pictures, "kor.bmp"), 32,
        lambda x, y: (200, 30, 30) if (x - c) ** 2 + (y - c) ** 2 < 13 ** 2 else (255, 255, 255))
    bmp(os.path.join(pictures, "negyzet.bmp"), 32,
        lambda x, y: (30, 90, 200) if 5 <= x < 27 and 5 <= y < 27 else (255, 255, 255))
    bmp(os.path.join(pictures, "haromszog.bmp"), 32,
        lambda x, y: (30, 160, 60) if y >= 4 and abs(x - c) <= (y - 4) // 2 and y < 28 else (255, 255, 255))
    # Picture entries that are not found as given are looked for beside the index.
    index(os.path.join(pictures, "Kepek.xml"), "Képek (minta)", 0, 1, ["kor.bmp", "negyzet.bmp", "haromszog.bmp"])
    index(os.path.join(HERE, "Beepitett.xml"), "Csillagok (minta)", 1, 0,
          ["ZRB,STAR,%d,Csillag %d" % (i, i) for i in range(1, 5)])


if __name__ == "__main__":
    main()
