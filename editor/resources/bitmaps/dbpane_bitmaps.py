#!/usr/bin/env python3
"""Draws the database pane's bar buttons (dbpane.bmp, 11 cells of 16 x 16 on the mask grey):
0 first, 1 previous, 2 next, 3 last record, 4 record (grid) view, 5 form view, 6 ascending and
7 descending sort, 8 search, 9 filter, 10 change database.
Run it here after changing a drawing; the file it writes is checked in."""
from make_bitmaps import Cell, strip

INK = (30, 70, 150)
DARK = (40, 40, 40)
PAPER = (250, 250, 250)
LINE = (150, 150, 150)
GLASS = (170, 210, 240)
FUNNEL = (210, 150, 30)
DRUM = (90, 140, 90)


def triangle(c, tip_x, y_mid, half, pointing_left):
    """A filled arrow head: its tip at tip_x, half rows above and below y_mid."""
    for dy in range(-half, half + 1):
        # The middle row reaches the tip; the rows above and below start further back.
        back = abs(dy)
        if pointing_left:
            c.hline(tip_x + back, tip_x + half, y_mid + dy, INK)
        else:
            c.hline(tip_x - half, tip_x - back, y_mid + dy, INK)


def record_move(kind):
    c = Cell()
    left = kind in (0, 1)
    if left:
        triangle(c, 5, 7, 4, True)
        if kind == 0:
            c.box(2, 3, 3, 11, INK, INK)
    else:
        triangle(c, 10, 7, 4, False)
        if kind == 3:
            c.box(12, 3, 13, 11, INK, INK)
    return c


def grid_view():
    c = Cell()
    c.box(1, 2, 14, 13, DARK, PAPER)
    for y in (5, 8, 11):
        c.hline(2, 13, y, LINE)
    for x in (5, 10):
        c.vline(x, 3, 12, LINE)
    c.hline(2, 13, 3, INK)
    c.hline(2, 13, 4, INK)
    return c


def form_view():
    c = Cell()
    c.box(2, 1, 13, 14, DARK, PAPER)
    for y in (4, 8, 12):
        c.hline(4, 6, y, DARK)
        c.box(8, y - 1, 11, y + 1, LINE, PAPER)
    return c


def sort(descending):
    """Lines growing (ascending) or shrinking beside an arrow pointing down or up."""
    c = Cell()
    for i, y in enumerate((3, 6, 9, 12)):
        c.hline(1, 1 + 2 * (4 - i if descending else i + 1), y, DARK)
    c.vline(12, 2, 13, INK)
    for dy in range(3):
        row = 2 + dy if descending else 13 - dy
        c.hline(12 - dy, 12 + dy, row, INK)
    return c


def search():
    c = Cell()
    for y in range(16):
        for x in range(16):
            d = (x - 6) ** 2 + (y - 6) ** 2
            if d <= 9:
                c.dot(x, y, GLASS)
            elif d <= 20:
                c.dot(x, y, DARK)
    for i in range(4):
        c.dot(10 + i, 10 + i, DARK)
        c.dot(11 + i, 10 + i, DARK)
        c.dot(10 + i, 11 + i, DARK)
    return c


def filter_funnel():
    c = Cell()
    for y in range(2, 8):
        inset = y - 2
        c.hline(1 + inset, 14 - inset, y, FUNNEL)
    c.hline(1, 14, 2, DARK)
    c.box(6, 8, 9, 13, DARK, FUNNEL)
    return c


def database():
    c = Cell()
    c.box(3, 3, 12, 13, DARK, DRUM)
    for y in (3, 7, 10, 13):
        c.hline(4, 11, y, DARK)
    c.hline(4, 11, 2, DARK)
    c.hline(4, 11, 14, DARK)
    return c


def main():
    cells = [record_move(k) for k in range(4)]
    cells += [grid_view(), form_view(), sort(False), sort(True), search(), filter_funnel(), database()]
    strip('dbpane.bmp', cells)


if __name__ == '__main__':
    main()
