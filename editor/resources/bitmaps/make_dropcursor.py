#!/usr/bin/env python3
"""Draws the cursor of an object dragged from the side bar's list over a label (resource 53): a
32 x 32 RGBA PNG arrow, white with a black edge, and a small box with a plus below its right
side. The hot spot is the arrow's tip (0, 0). Run it from this folder; the PNG file is
committed beside it."""
from make_bitmaps import png_rgba

SIZE = 32
ARROW = [(0, 0), (0, 17), (4, 13), (7, 19), (10, 18), (7, 12), (12, 12)]


def inside(polygon, x, y):
    # Even-odd rule at the pixel's centre.
    cx, cy, hit = x + 0.5, y + 0.5, False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > cy) != (y2 > cy) and cx < x1 + (cy - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def main():
    clear, white, black = (0, 0, 0, 0), (255, 255, 255, 255), (0, 0, 0, 255)
    px = [[clear for _ in range(SIZE)] for _ in range(SIZE)]
    shape = {(x, y) for y in range(SIZE) for x in range(SIZE) if inside(ARROW, x, y) or (x, y) == (0, 0)}
    for x, y in shape:
        edge = any((x + dx, y + dy) not in shape for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        px[y][x] = black if edge else white
    left, top, side = 15, 18, 11
    for y in range(top, top + side):
        for x in range(left, left + side):
            border = x in (left, left + side - 1) or y in (top, top + side - 1)
            plus = (x == left + side // 2 or y == top + side // 2) and 2 < x - left < side - 3 and 2 < y - top < side - 3
            px[y][x] = black if border or plus else white
    with open('dropcursor.png', 'wb') as f:
        f.write(png_rgba(px))


if __name__ == '__main__':
    main()
