#!/usr/bin/env python3
"""Draws the screen capture's cursor (resource 67): a 32 x 32 RGBA PNG cross-hair, black with a
white edge, open in the middle so the pixel under the hot spot (15, 15) stays visible. Run it
from this folder; the PNG file is committed beside it."""
from make_bitmaps import png_rgba

SIZE = 32
HOT = 15


def main():
    px = [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]
    arm = [(x, HOT) for x in range(1, SIZE - 1) if abs(x - HOT) > 2] + \
          [(HOT, y) for y in range(1, SIZE - 1) if abs(y - HOT) > 2]
    for x, y in arm:  # the white edge first, the black line over it
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                px[y + dy][x + dx] = (255, 255, 255, 255)
    for x, y in arm:
        px[y][x] = (0, 0, 0, 255)
    with open('capturecursor.png', 'wb') as f:
        f.write(png_rgba(px))


if __name__ == '__main__':
    main()
