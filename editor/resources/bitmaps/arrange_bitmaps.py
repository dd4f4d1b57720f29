#!/usr/bin/env python3
"""Draws the picture strips of the text and arranged-text pages, one bit each, cells side by
side: 13000 the six guide categories, 13001 the orientations, alignments, vertical alignments,
directions and the symmetric button (16), 13005 the width and gap pictures (2), all 16 x 16;
14004 the rotate-left, rotate-right and vertical buttons (3, 16 x 16); 14005 the writing
directions by rotation, horizontal then vertical (8, 32 x 32); 14006 the fitting modes (5,
32 x 32). Run it here after changing a drawing; the BMP files it writes are checked in."""
import math

from make_bitmaps import bmp_1bit

GLYPH_A = ['01110', '10001', '10001', '11111', '10001', '10001', '10001']
GLYPH_B = ['11110', '10001', '11110', '10001', '10001', '10001', '11110']


class Cell:
    def __init__(self, size):
        self.size = size
        self.ink = [[False] * size for _ in range(size)]

    def dot(self, x, y):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.size and 0 <= y < self.size:
            self.ink[y][x] = True

    def line(self, x0, y0, x1, y1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1) * 2
        for i in range(int(steps) + 1):
            t = i / steps
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)

    def rect(self, x0, y0, x1, y1):
        for a, b, c, d in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
            self.line(a, b, c, d)

    def fill(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y)

    def glyph(self, rows, x, y, turn=0, scale=1):
        """A 5 x 7 glyph with its top-left at (x, y), turned by quarter turns clockwise."""
        for r, line in enumerate(rows):
            for c, bit in enumerate(line):
                if bit != '1':
                    continue
                u, v = c, r
                for _ in range(turn % 4):
                    u, v = 6 - v, u
                for dy in range(scale):
                    for dx in range(scale):
                        self.dot(x + u * scale + dx, y + v * scale + dy)

    def arrow(self, x0, x1, y):
        self.line(x0, y, x1, y)
        d = 1 if x1 > x0 else -1
        self.line(x1, y, x1 - 3 * d, y - 3)
        self.line(x1, y, x1 - 3 * d, y + 3)


def strip(cells, path):
    size = cells[0].size
    with open(path, 'wb') as f:
        f.write(bmp_1bit(size * len(cells), size, lambda x, y: cells[x // size].ink[y][x % size]))


def categories():
    cells = [Cell(16) for _ in range(6)]
    cells[0].line(1, 13, 14, 3)
    cells[1].line(1, 12, 5, 4)
    cells[1].line(5, 4, 10, 11)
    cells[1].line(10, 11, 14, 3)
    for i in range(64):
        a = 2 * math.pi * i / 64
        cells[2].dot(7.5 + 6 * math.cos(a), 7.5 + 6 * math.sin(a))
        if math.sin(a) <= 0:
            cells[4].dot(7.5 + 6.5 * math.cos(a), 12 + 8 * math.sin(a))
    cells[3].rect(2, 3, 13, 12)
    wave = [(x, 7.5 - 4.5 * math.sin(2 * math.pi * (x - 1) / 13)) for x in range(1, 15)]
    for (x0, y0), (x1, y1) in zip(wave, wave[1:]):
        cells[5].line(x0, y0, x1, y1)
    return cells


def settings():
    cells = [Cell(16) for _ in range(16)]
    # Orientations 0-5: along the guide, turned over, upright, turned right, turned left, hanging.
    for i, turn in enumerate((0, 2, 0, 1, 3, 0)):
        c = cells[i]
        c.line(0, 14, 15, 14)
        c.glyph(GLYPH_A, 5 if turn in (0, 2) else 4, 1 if i != 5 else 6, turn)
    cells[2].line(0, 15, 15, 11)
    # Alignments: left, centre, right, justified lines.
    for i, spans in enumerate(([(2, 13), (2, 9), (2, 11)], [(2, 13), (4, 11), (3, 12)],
                               [(2, 13), (6, 13), (4, 13)], [(2, 13), (2, 13), (2, 13)])):
        for row, (a, b) in enumerate(spans):
            cells[6 + i].line(a, 4 + 4 * row, b, 4 + 4 * row)
    # Vertical alignments: a band with the bar at its top, middle, bottom.
    for i, y in enumerate((3, 7, 11)):
        c = cells[10 + i]
        c.line(1, 1, 14, 1)
        c.line(1, 14, 14, 14)
        c.fill(4, y, 11, y + 2)
    cells[13].arrow(2, 13, 8)
    cells[14].arrow(13, 2, 8)
    # Symmetric: the two halves of the ring exchanged.
    cells[15].arrow(2, 13, 4)
    cells[15].arrow(13, 2, 11)
    return cells


def small_pictures():
    cells = [Cell(16) for _ in range(2)]
    cells[0].glyph(GLYPH_A, 1, 4)
    cells[0].glyph(GLYPH_A, 9, 4)
    cells[0].line(0, 13, 15, 13)
    cells[1].glyph(GLYPH_A, 0, 4)
    cells[1].glyph(GLYPH_A, 11, 4)
    cells[1].arrow(6, 10, 13)
    return cells


def direction_buttons():
    cells = [Cell(16) for _ in range(3)]
    for i, sign in enumerate((-1, 1)):
        c = cells[i]
        for k in range(40):
            a = math.pi * (0.25 + 1.25 * k / 40)
            c.dot(7.5 + 5.5 * math.cos(a) * -sign, 8.5 - 5.5 * math.sin(a))
        end_x = 7.5 + 5.5 * math.cos(math.pi * 1.5) * -sign
        c.line(end_x, 14, end_x - 3 * sign, 11)
        c.line(end_x, 14, end_x - 3 * sign, 16)
    cells[2].glyph(GLYPH_A, 5, 0)
    cells[2].glyph(GLYPH_B, 5, 8)
    return cells


def orientations():
    cells = [Cell(32) for _ in range(8)]
    for i in range(8):
        c = cells[i]
        turn = i % 4
        base = Cell(32)
        if i < 4:
            base.glyph(GLYPH_A, 5, 9, 0, 2)
            base.glyph(GLYPH_B, 17, 9, 0, 2)
            base.line(3, 25, 28, 25)
        else:
            base.glyph(GLYPH_A, 11, 1, 0, 2)
            base.glyph(GLYPH_B, 11, 17, 0, 2)
            base.line(25, 2, 25, 29)
        for y in range(32):
            for x in range(32):
                if base.ink[y][x]:
                    u, v = x, y
                    for _ in range(turn):
                        u, v = 31 - v, u
                    c.dot(u, v)
    return cells


def modes():
    cells = [Cell(32) for _ in range(5)]
    for i, c in enumerate(cells):
        c.rect(1, 5, 30, 26)
    # Free: the frame follows a line of text.
    cells[0].fill(4, 14, 27, 17)
    # Fixed: lines broken inside the frame.
    for y in (9, 14, 19):
        cells[1].fill(4, y, 27, y + 2)
    cells[1].fill(4, 24, 15, 24)
    # Shrunk to the frame: smaller lines.
    for y in (10, 14, 18):
        cells[2].fill(6, y, 25, y + 1)
    # Condensed: one line squeezed across.
    cells[3].fill(3, 12, 28, 19)
    cells[3].arrow(10, 4, 23)
    cells[3].arrow(21, 27, 23)
    # Stretched along: one long line, arrows out.
    cells[4].fill(3, 14, 28, 17)
    cells[4].arrow(12, 29, 9)
    return cells


if __name__ == '__main__':
    strip(categories(), 'arrangecategories.bmp')
    strip(settings(), 'arrangesettings.bmp')
    strip(small_pictures(), 'arrangesmall.bmp')
    strip(direction_buttons(), 'textdirection.bmp')
    strip(orientations(), 'textorientation.bmp')
    strip(modes(), 'textmodes.bmp')
