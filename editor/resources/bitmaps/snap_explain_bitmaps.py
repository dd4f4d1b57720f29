# Draws the Snap explanation's four pictures (our own drawings): python3 snap_explain_bitmaps.py
# snapexplain1.bmp: the small window on the desktop; snapexplain2.bmp: a part of the screen
# captured; snapexplain3.bmp: typed text printed as a label; snapexplain4.bmp: something
# dragged onto the window. Each is 64 x 64 pixels.
from make_bitmaps import save_24bit_rows
from sidebar_bitmaps import BLUE, GOLD, INK, PAPER, RED, WHITE, Canvas

DESK = (90, 120, 170)
FACE = (50, 80, 150)


def window(c, y=11):
    c.rect(4, y, 14, y + 2.5, FACE)
    c.rect(7, y + 0.6, 11, y + 1.9, WHITE)


def picture(i):
    c = Canvas(64, DESK)
    if i == 0:
        c.rect(1, 1, 10, 7, PAPER); c.frame(1, 1, 10, 7, INK)
        window(c)
    elif i == 1:
        c.rect(2, 2, 12, 9, PAPER); c.disc(5, 5, 1.5, RED); c.rect(7, 4, 11, 7, GOLD)
        for x in range(3, 14, 2):
            c.rect(x, 1.5, x + 1, 2, WHITE); c.rect(x, 9.5, x + 1, 10, WHITE)
        window(c, 12)
    elif i == 2:
        window(c, 3)
        c.rect(8, 6, 9, 8, WHITE)
        c.rect(3, 9, 13, 15, PAPER); c.frame(3, 9, 13, 15, INK)
        c.rect(5, 11, 11, 12, INK); c.rect(5, 13, 9, 14, INK)
    else:
        c.rect(2, 2, 7, 7, PAPER); c.frame(2, 2, 7, 7, INK); c.rect(3, 4, 6, 5, BLUE)
        for k in range(5):
            c.rect(7 + k, 7 + k, 8 + k, 8 + k, WHITE)
        window(c)
    return c


if __name__ == '__main__':
    for i in range(4):
        save_24bit_rows('snapexplain%d.bmp' % (i + 1), 64, 64, picture(i).px)
