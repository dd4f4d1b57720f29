#!/usr/bin/env python3
"""Draws the print dialog's cut pictures: strip 5000 (cutpictures.bmp) and its mirror-printing
form 5001 (cutpictures_mirror.bmp), 22 cells of 96 x 40 side by side; cell n is picture n (cell 0
is blank). Each shows a tape of three labels and how it is cut. Run it here after changing a
drawing; the BMP files it writes are checked in."""
import struct

CELL_W, CELL_H, CELLS = 96, 40, 22
FACE = (236, 236, 236)
TAPE = (255, 255, 255)
EDGE = (128, 128, 128)
INK = (0, 0, 0)
CUT = (208, 0, 0)
HATCH = (176, 176, 176)

# What each picture shows: full cuts between labels, half cuts, a full cut at the end only,
# chained (the last label left on), cut marks, die-cut labels on a backing, special tape.
PICTURES = {
    1: {'half', 'end'}, 2: {'full'}, 3: {'half'}, 4: set(), 5: {'half', 'chain'},
    6: {'full', 'chain'}, 7: {'half', 'chain'}, 8: set(), 9: {'half', 'end'}, 10: {'half'},
    11: {'half', 'chain'}, 12: {'mark', 'chain'}, 13: {'mark'}, 14: {'mark'}, 15: {'die'},
    16: {'die', 'full'}, 17: {'die', 'end'}, 18: {'die', 'full'}, 19: {'die'}, 20: set(),
    21: {'special'},
}

# A 5 x 7 "F": shows which way the print reads.
GLYPH = ["#####", "#....", "#....", "####.", "#....", "#....", "#...."]


def draw_cell(px, n):
    features = PICTURES.get(n)
    if features is None:
        return
    top, bottom = 10, 30
    # The tape, or the backing of die-cut labels.
    for y in range(top, bottom):
        for x in range(2, CELL_W - 2):
            edge = y in (top, bottom - 1)
            px[y][x] = EDGE if edge else (HATCH if 'special' in features and (x + y) % 6 == 0 else TAPE)
    divisions = [32, 64]
    if 'die' in features:
        for lx in (4, 36, 68):
            for y in range(top + 3, bottom - 3):
                for x in range(lx, lx + 25):
                    if y in (top + 3, bottom - 4) or x in (lx, lx + 24):
                        px[y][x] = EDGE
    # The "F" in every label.
    for lx in (10, 42, 74):
        for gy, row in enumerate(GLYPH):
            for gx, c in enumerate(row):
                if c == '#':
                    px[top + 7 + gy][lx + gx] = INK
    def cut(x, depth):
        for y in range(top - 6, top - 6 + depth):
            if (y // 2) % 2 == 0:
                px[y][x] = CUT
                px[y][x + 1] = CUT
    full = bottom - top + 12
    if 'full' in features:
        for d in divisions:
            cut(d, full)
    if 'half' in features:
        for d in divisions:
            cut(d, 6 + (bottom - top) * 2 // 3)
    if ('full' in features or 'end' in features) and 'chain' not in features:
        cut(CELL_W - 5, full)
    if 'mark' in features:
        for d in divisions:
            for i in range(4):
                for x in range(d - i, d + i + 1):
                    px[top - 5 + i][x] = INK


def strip(mirror):
    width = CELL_W * CELLS
    px = [[FACE] * width for _ in range(CELL_H)]
    for n in range(CELLS):
        cell = [[FACE] * CELL_W for _ in range(CELL_H)]
        draw_cell(cell, n)
        for y in range(CELL_H):
            row = cell[y][::-1] if mirror else cell[y]
            px[y][n * CELL_W:(n + 1) * CELL_W] = row
    return px


def bmp_4bit(pixels):
    palette = [FACE, TAPE, EDGE, INK, CUT, HATCH]
    height, width = len(pixels), len(pixels[0])
    stride = ((width + 1) // 2 + 3) & ~3
    rows = b''
    for y in range(height - 1, -1, -1):
        idx = [palette.index(p) for p in pixels[y]] + [0]
        row = bytes((idx[x] << 4) | idx[x + 1] for x in range(0, width, 2))
        rows += row + b'\0' * (stride - len(row))
    table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette + [(0, 0, 0)] * (16 - len(palette)))
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    return header + info + table + rows


if __name__ == '__main__':
    with open('cutpictures.bmp', 'wb') as f:
        f.write(bmp_4bit(strip(False)))
    with open('cutpictures_mirror.bmp', 'wb') as f:
        f.write(bmp_4bit(strip(True)))
