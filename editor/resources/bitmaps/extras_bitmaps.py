# Draws the side bar extras page's switch pictures (our own drawings): python3 extras_bitmaps.py
# extraslocks.bmp: two 16-pixel cells on the mask grey (192, 192, 192): 0 the text is not
# editable (a pen, struck through), 1 the position is locked (a padlock).
from make_bitmaps import MASK, save_24bit_rows

EDGE = 16
INK = (40, 40, 40)
RED = (190, 50, 40)
GOLD = (220, 170, 30)
BLUE = (40, 90, 180)
WHITE = (255, 255, 255)


def cell():
    return [[MASK] * EDGE for _ in range(EDGE)]


def rect(px, x0, y0, x1, y1, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y][x] = c


def no_edit():
    px = cell()
    # The pen lies from the lower left to the upper right: its tip, shaft and cap.
    for k in range(9):
        x, y = 3 + k, 12 - k
        rect(px, x, y - 1, x + 2, y + 1, BLUE)
    px[13][2] = INK
    px[12][2] = INK
    px[13][3] = INK
    rect(px, 12, 2, 14, 4, INK)
    # The stroke across it.
    for k in range(12):
        px[2 + k][2 + k] = RED
        px[2 + k][3 + k] = RED
    return px


def locked():
    px = cell()
    # The shackle, then the body with its keyhole.
    rect(px, 5, 2, 11, 3, INK)
    rect(px, 4, 3, 5, 8, INK)
    rect(px, 11, 3, 12, 8, INK)
    rect(px, 3, 7, 13, 14, GOLD)
    rect(px, 3, 7, 13, 8, INK)
    rect(px, 3, 13, 13, 14, INK)
    rect(px, 3, 7, 4, 14, INK)
    rect(px, 12, 7, 13, 14, INK)
    rect(px, 7, 9, 9, 12, INK)
    px[9][7] = WHITE
    return px


if __name__ == '__main__':
    cells = [no_edit(), locked()]
    rows = [sum((c[y] for c in cells), []) for y in range(EDGE)]
    save_24bit_rows('extraslocks.bmp', EDGE * len(cells), EDGE, rows)
