#!/usr/bin/env python3
"""Draws the editor's small bitmaps: the fill-pattern strips (3000: 60 cells of 8 x 8,
3001: the same 60 cells at 16 x 16 for printers) and the field mark (11001, 13 x 11).
Run it here after changing a drawing; the BMP files it writes are checked in."""
import struct
import zlib

CELLS = 60

# Ordered-dither thresholds for the screens.
BAYER = [
    [0, 32, 8, 40, 2, 34, 10, 42],
    [48, 16, 56, 24, 50, 18, 58, 26],
    [12, 44, 4, 36, 14, 46, 6, 38],
    [60, 28, 52, 20, 62, 30, 54, 22],
    [3, 35, 11, 43, 1, 33, 9, 41],
    [51, 19, 59, 27, 49, 17, 57, 25],
    [15, 47, 7, 39, 13, 45, 5, 37],
    [63, 31, 55, 23, 61, 29, 53, 21],
]


def cell_pixel(n, x, y):
    """True where pattern n puts ink (foreground) in an 8 x 8 cell."""
    if n == 0:
        return True                                   # solid
    if n == 1:
        return (x + y) % 2 == 0                       # 50 % checker
    if n <= 8:                                        # screens from 6 % to 88 % ink
        level = [0, 0, 4, 8, 16, 24, 40, 48, 56][n]
        return BAYER[y][x] < level
    if n <= 14:                                       # horizontal lines, 8, 4, 2 apart, thin or thick
        gap, width = [(8, 1), (4, 1), (2, 1), (8, 2), (8, 4), (4, 2)][n - 9]
        return y % gap < width
    if n <= 20:                                       # vertical lines
        gap, width = [(8, 1), (4, 1), (2, 1), (8, 2), (8, 4), (4, 2)][n - 15]
        return x % gap < width
    if n <= 26:                                       # rising diagonals
        gap, width = [(8, 1), (4, 1), (8, 2), (8, 3), (8, 4), (4, 2)][n - 21]
        return (x + y) % gap < width
    if n <= 32:                                       # falling diagonals
        gap, width = [(8, 1), (4, 1), (8, 2), (8, 3), (8, 4), (4, 2)][n - 27]
        return (x - y) % gap < width
    if n <= 36:                                       # square grids
        gap = [8, 4, 8, 4][n - 33]
        thick = n >= 35
        return x % gap < (2 if thick else 1) or y % gap < (2 if thick else 1)
    if n <= 40:                                       # diagonal grids
        gap = [8, 4, 8, 4][n - 37]
        w = 2 if n >= 39 else 1
        return (x + y) % gap < w or (x - y) % gap < w
    if n == 41:                                       # bricks
        return y % 4 == 0 or (x % 8 == (0 if y < 4 else 4))
    if n == 42:                                       # weave
        return (y < 4 and x % 4 == 0) or (y >= 4 and y % 4 == 2 and x < 4) or (y >= 4 and x == 6)
    if n == 43:                                       # zigzag
        return y == [0, 1, 2, 3, 3, 2, 1, 0][x] or y == [4, 5, 6, 7, 7, 6, 5, 4][x]
    if n == 44:                                       # waves
        return y % 4 == [0, 0, 1, 2, 2, 2, 1, 0][x]
    if n == 45:                                       # small diamonds
        return abs(2 * x - 7) + abs(2 * y - 7) == 6
    if n == 46:                                       # plaid
        return x in (0, 1, 4) or y in (0, 1, 4)
    if n == 47:                                       # dashed diagonals
        return (x + y) % 4 == 0 and x % 4 < 2
    if n == 48:                                       # divots
        return (x, y) in ((1, 1), (2, 2), (5, 5), (6, 4))
    if n == 49:                                       # sphere dots
        return (x % 4 in (1, 2)) and (y % 4 in (1, 2))
    if n == 50:                                       # large checker
        return (x // 4 + y // 4) % 2 == 0
    if n == 51:                                       # small checker
        return (x // 2 + y // 2) % 2 == 0
    if n == 52:                                       # dashed horizontal
        return y % 4 == 0 and x < 4 or y % 4 == 2 and x >= 4
    if n == 53:                                       # dashed vertical
        return x % 4 == 0 and y < 4 or x % 4 == 2 and y >= 4
    if n == 54:                                       # crosses
        return (x == 2 and 1 <= y <= 3) or (y == 2 and 1 <= x <= 3) or \
               (x == 6 and 5 <= y <= 7) or (y == 6 and 5 <= x <= 7)
    if n == 55:                                       # shingles
        return y % 4 == 0 or (y % 4 == x % 4 and x < 4)
    if n == 56:                                       # horizontal bands, heavy
        return y % 8 < 6
    if n == 57:                                       # vertical bands, heavy
        return x % 8 < 6
    if n == 58:                                       # 87 % screen
        return not (x % 2 == 0 and y % 2 == 0)
    return not (x % 4 == 0 and y % 4 == 0)            # 59: 94 % screen


def bmp_1bit(width, height, ink):
    """A bottom-up 1-bit BMP; ink pixels take index 0 (black), the rest index 1 (white)."""
    stride = ((width + 31) // 32) * 4
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            if not ink(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows += row
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, len(rows), 2835, 2835, 2, 2)
    return header + info + palette + bytes(rows)


def bmp_24bit(pixels):
    height = len(pixels)
    width = len(pixels[0])
    stride = ((width * 3 + 3) // 4) * 4
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x, (r, g, b) in enumerate(pixels[y]):
            row[x * 3:x * 3 + 3] = bytes([b, g, r])
        rows += row
    offset = 14 + 40
    header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + bytes(rows)


def png_rgba(pixels):
    """An 8-bit RGBA PNG of pixels[y][x], each an (r, g, b, a) tuple."""
    height, width = len(pixels), len(pixels[0])
    raw = b''.join(b'\x00' + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def save_24bit(path, width, height, pixel):
    """Writes path as a 24-bit BMP of pixel(x, y), an (r, g, b) triple."""
    with open(path, 'wb') as f:
        f.write(bmp_24bit([[pixel(x, y) for x in range(width)] for y in range(height)]))


def save_24bit_rows(path, width, height, rows):
    """The same for a picture held as rows[y][x]."""
    save_24bit(path, width, height, lambda x, y: rows[y][x])


# The mask grey of the button strips: shown as clear.
MASK = (192, 192, 192)


class Cell:
    """A square button picture on the mask grey; drawing outside it is dropped."""

    def __init__(self, size=16):
        self.size = size
        self.px = [[MASK] * size for _ in range(size)]

    def dot(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def hline(self, x0, x1, y, c):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            self.dot(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.dot(x, y, c)

    def box(self, x0, y0, x1, y1, edge, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    self.dot(x, y, edge)
                elif fill:
                    self.dot(x, y, fill)


def strip(path, cells):
    """Writes the cells side by side, all of the first one's size."""
    size = cells[0].size
    w = size * len(cells)
    px = [[MASK] * w for _ in range(size)]
    for i, cell in enumerate(cells):
        for y in range(size):
            for x in range(size):
                px[y][i * size + x] = cell.px[y][x]
    save_24bit_rows(path, w, size, px)

def field_mark():
    """A small index card with a tab: the sign of an object bound to a database field."""
    art = [
        ".............",
        ".KKKK........",
        ".KYYK........",
        ".KKKKKKKKKKK.",
        ".KYYYYYYYYYK.",
        ".KYBBBBBBBYK.",
        ".KYYYYYYYYYK.",
        ".KYBBBBBYYYK.",
        ".KYYYYYYYYYK.",
        ".KKKKKKKKKKK.",
        ".............",
    ]
    colours = {'.': (192, 192, 192), 'K': (0, 0, 0), 'Y': (255, 255, 160), 'B': (0, 0, 192)}
    return [[colours[c] for c in line] for line in art]


def main():
    with open('patterns8.bmp', 'wb') as f:
        f.write(bmp_1bit(8 * CELLS, 8, lambda x, y: cell_pixel(x // 8, x % 8, y)))
    # The printer strip is the same drawing with every pixel doubled.
    with open('patterns16.bmp', 'wb') as f:
        f.write(bmp_1bit(16 * CELLS, 16, lambda x, y: cell_pixel(x // 16, (x % 16) // 2, y // 2)))
    with open('fieldmark.bmp', 'wb') as f:
        f.write(bmp_24bit(field_mark()))


if __name__ == '__main__':
    main()
