#!/usr/bin/env python3
"""Draws the joined-field editor's move arrows (11002 up, 11003 down, 16 x 16 on the mask grey)
and the import page's icon (11050, 32 x 32: a sheet with an arrow into a grid).
Run it here after changing a drawing; the files it writes are checked in."""
from make_bitmaps import save_24bit, png_rgba

GREY = (192, 192, 192)
INK = (30, 70, 150)


def arrow(up):
    def pixel(x, y):
        yy = y if up else 15 - y
        # Head: rows 2..8 widen by one each side; shaft: columns 6..9, rows 9..13.
        if 2 <= yy <= 8 and abs(x - 7.5) <= yy - 1.5:
            return INK
        if 9 <= yy <= 13 and 6 <= x <= 9:
            return INK
        return GREY
    return pixel


def import_icon():
    clear, edge, sheet, cell = (0, 0, 0, 0), (60, 80, 130, 255), (255, 255, 255, 255), (90, 103, 200, 255)
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            p = clear
            if 2 <= x <= 17 and 2 <= y <= 25:
                p = edge if x in (2, 17) or y in (2, 25) else sheet
                if 5 <= x <= 14 and y in (7, 11, 15, 19):
                    p = edge
            if 14 <= x <= 29 and 14 <= y <= 29:
                p = edge if (x - 14) % 5 == 0 or (y - 14) % 5 == 0 else (sheet if (x + y) % 2 else cell)
            row.append(p)
        rows.append(row)
    return rows


def main():
    save_24bit('jointup.bmp', 16, 16, arrow(True))
    save_24bit('jointdown.bmp', 16, 16, arrow(False))
    with open('../icons/dbimport.png', 'wb') as f:
        f.write(png_rgba(import_icon()))


if __name__ == '__main__':
    main()
