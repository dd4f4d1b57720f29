#!/usr/bin/env python3
"""Draws the program's icons (48 x 48 RGBA PNG): the editor, its label files and its layout-part
files. Run it from this folder; the PNG files are committed beside it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'bitmaps'))
from make_bitmaps import png_rgba  # noqa: E402

SIZE = 48


def canvas():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def rect(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(SIZE, y1)):
        for x in range(max(0, x0), min(SIZE, x1)):
            px[y][x] = colour


def rounded(px, x0, y0, x1, y1, r, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            cx = min(max(x, x0 + r), x1 - 1 - r)
            cy = min(max(y, y0 + r), y1 - 1 - r)
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = colour


def disc(px, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = colour


BLUE = (32, 96, 192, 255)
DARK = (24, 32, 48, 255)
WHITE = (255, 255, 255, 255)
GREY = (150, 156, 168, 255)
CLEAR = (0, 0, 0, 0)


def bars(px, x, y, h):
    for i, w in enumerate([2, 1, 3, 1, 2, 1, 1, 3, 2]):
        if i % 2 == 0:
            rect(px, x, y, x + w, y + h, DARK)
        x += w + 1


def editor_icon():
    px = canvas()
    rounded(px, 2, 8, 46, 40, 6, BLUE)
    rounded(px, 6, 12, 42, 36, 3, WHITE)
    disc(px, 11, 24, 3, BLUE)
    bars(px, 18, 16, 16)
    return px


def page(px):
    rect(px, 8, 3, 40, 45, GREY)
    rect(px, 9, 4, 39, 44, WHITE)
    for i in range(9):
        rect(px, 31 + i, 3, 40, 4 + i, CLEAR)
    for i in range(9):
        px[3 + i][31 + i] = GREY


def label_icon():
    px = canvas()
    page(px)
    rounded(px, 12, 16, 36, 36, 3, BLUE)
    rect(px, 15, 19, 33, 33, WHITE)
    bars(px, 17, 21, 10)
    return px


def parts_icon():
    px = canvas()
    page(px)
    rect(px, 13, 17, 24, 28, BLUE)
    disc(px, 30, 23, 5, DARK)
    rect(px, 13, 32, 35, 35, BLUE)
    rect(px, 13, 38, 29, 40, DARK)
    return px


for name, draw in [('editor', editor_icon), ('label', label_icon), ('parts', parts_icon)]:
    with open(name + '.png', 'wb') as f:
        f.write(png_rgba(draw()))
