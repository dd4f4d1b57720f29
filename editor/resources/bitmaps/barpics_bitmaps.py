# Draws the remaining pictures of the property bars (our own drawings): python3 barpics_bitmaps.py
# effectmenu.bmp (8 cells): the text effects 0-7 of the effect menu;
# colourpane.bmp (4): line, fill, background and text colour of the dock's colour pane;
# sizingmodes.bmp (5): the text sizing modes by number (0 fixed frame, 1 long text,
#   2 automatic length, 3 free size, 4 fixed frame enclosing);
# layoutpage.bmp (20): the Express layout page: align the selection (6), align on the paper (6),
#   enlarge, shrink, enlarge to the print area, the same keeping proportions, rotate left and
#   right, to front, to back;
# printpage.bmp (3): print a label, print a stamp, print preview;
# and cells 16 x 16 on the mask grey (192, 192, 192).
# dockpanes.bmp: the dock's 8 collapse buttons, 19 x 19 cells on the mask grey, by pane number
#   (print, paper, text, layout, picture, drawing, table, colour).
# dockback.bmp: the dock's background: row 0 holds the colour of its top line, row 1 (and the
#   first column above the picture) the plain background, the lower right a soft band.
from make_bitmaps import Cell, save_24bit_rows, strip

GREY = (192, 192, 192)
INK = (40, 40, 40)
BLUE = (30, 80, 170)
RED = (180, 40, 40)
GREEN = (40, 130, 60)
PAPER = (250, 250, 250)
SHADE = (128, 128, 128)


# A 5 x 7 "A" for the text pictures.
A = [" 111 ", "1   1", "1   1", "11111", "1   1", "1   1", "1   1"]


def letter(c, x0, y0, colour):
    for y, row in enumerate(A):
        for x, on in enumerate(row):
            if on != ' ':
                c.dot(x0 + x, y0 + y, colour)


# ---- effectmenu.bmp --------------------------------------------------------------------------

def effect(kind):
    c = Cell()
    if kind == 7:  # inverted colours
        c.box(2, 2, 13, 14, INK, INK)
        letter(c, 5, 5, PAPER)
        return c
    if kind in (1, 2):  # light and shadow, shadow
        letter(c, 6, 6, SHADE)
        if kind == 1:
            letter(c, 4, 4, PAPER)
    if kind == 3:  # horizontal stripes
        for y in range(4, 11, 2):
            c.hline(2, 13, y, (170, 170, 170))
    if kind == 4:  # outline: the letter's edge only
        for y, row in enumerate(A):
            for x, on in enumerate(row):
                if on != ' ':
                    for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                        c.dot(5 + x + dx, 4 + y + dy, INK)
        letter(c, 5, 4, PAPER)
        return c
    if kind == 5:  # surround
        c.box(3, 2, 12, 12, BLUE)
    if kind == 6:  # outer frame
        c.box(1, 1, 14, 14, INK)
        c.box(2, 2, 13, 13, INK)
    letter(c, 5, 4, INK)
    return c


strip('effectmenu.bmp', [effect(k) for k in range(8)])

# ---- colourpane.bmp --------------------------------------------------------------------------


def line_colour():
    c = Cell()
    for i in range(11):
        c.dot(2 + i, 12 - i, BLUE), c.dot(3 + i, 12 - i, BLUE)
    c.hline(1, 14, 14, RED), c.hline(1, 14, 15, RED)
    return c


def fill_colour():
    c = Cell()
    c.box(2, 2, 13, 11, INK, (230, 180, 30))
    c.hline(1, 14, 14, RED), c.hline(1, 14, 15, RED)
    return c


def background_colour():
    c = Cell()
    c.box(1, 1, 14, 12, INK, (180, 210, 240))
    c.box(5, 4, 10, 9, INK, PAPER)
    c.hline(1, 14, 14, RED), c.hline(1, 14, 15, RED)
    return c


def text_colour():
    c = Cell()
    letter(c, 5, 3, INK)
    c.hline(1, 14, 14, RED), c.hline(1, 14, 15, RED)
    return c


strip('colourpane.bmp', [line_colour(), fill_colour(), background_colour(), text_colour()])

# ---- sizingmodes.bmp -------------------------------------------------------------------------


def lines_in(c, x0, x1, y0, y1):
    for y in range(y0, y1 + 1, 2):
        c.hline(x0, x1, y, INK)


def sizing(mode):
    c = Cell()
    if mode in (0, 4):  # fixed frame; enclosing: the text fills it
        c.box(1, 2, 14, 13, BLUE)
        lines_in(c, 3, 12 if mode == 4 else 9, 4, 11 if mode == 4 else 7)
    elif mode == 1:  # long text: more lines wrap downwards
        c.box(2, 1, 13, 14, BLUE)
        lines_in(c, 4, 11, 3, 13)
    elif mode == 2:  # automatic length: the frame grows to the right
        c.box(1, 4, 10, 11, BLUE)
        lines_in(c, 3, 8, 6, 9)
        c.hline(11, 14, 7, RED), c.dot(13, 6, RED), c.dot(13, 8, RED)
    else:  # free size: corner handles, no frame line
        for x, y in ((1, 2), (13, 2), (1, 12), (13, 12)):
            c.box(x, y, x + 1, y + 1, RED, RED)
        lines_in(c, 4, 11, 5, 9)
    return c


strip('sizingmodes.bmp', [sizing(m) for m in range(5)])

# ---- layoutpage.bmp --------------------------------------------------------------------------


def align(vertical, where, paper):
    c = Cell()
    if paper:
        c.box(0, 0, 15, 15, SHADE)
    # The line the objects align on, then two objects of different lengths on it.
    spots = {0: 2, 1: 7, 2: 13}
    at = spots[where]
    for i, (length, across) in enumerate(((9, 4), (5, 9))):
        start = {0: at + 1, 1: at - length // 2, 2: at - length}[where]
        for k in range(3):
            if vertical:
                c.vline(across + k, start, start + length - 1, BLUE)
            else:
                c.hline(start, start + length - 1, across + k, BLUE)
    if vertical:
        c.hline(1, 14, at, RED)
    else:
        c.vline(at, 1, 14, RED)
    return c


def resize(kind):
    c = Cell()
    frame = PAPER if kind >= 2 else None
    if kind >= 2:  # to the print area
        c.box(0, 0, 15, 15, SHADE, frame)
    inner = (5, 5, 10, 10) if kind != 1 else (3, 3, 12, 12)
    c.box(*inner, BLUE, (200, 220, 250))
    arrow = RED
    if kind == 1:  # shrink: arrows inwards
        for i in range(3):
            c.dot(i, i, arrow), c.dot(15 - i, i, arrow), c.dot(i, 15 - i, arrow), c.dot(15 - i, 15 - i, arrow)
    else:  # enlarge: arrows outwards
        for i in range(1, 4):
            c.dot(i, i, arrow), c.dot(15 - i, i, arrow), c.dot(i, 15 - i, arrow), c.dot(15 - i, 15 - i, arrow)
    if kind == 3:  # keeping proportions: a diagonal through the object
        for i in range(5, 11):
            c.dot(i, i, INK)
    return c


def rotate(left):
    c = Cell()
    for y in range(16):
        for x in range(16):
            d = ((x - 7.5) ** 2 + (y - 8.5) ** 2) ** 0.5
            if 4.5 <= d <= 6 and (x >= 8 if left else x <= 7) or (4.5 <= d <= 6 and y >= 9):
                c.dot(x, y, BLUE)
    tip = 2 if left else 13
    c.hline(tip - 2, tip + 2, 3, RED), c.dot(tip, 2, RED), c.dot(tip, 4, RED)
    return c


def stack(front):
    c = Cell()
    back, top = ((2, 2, 10, 10), (5, 5, 13, 13))
    c.box(*back, INK, (200, 220, 250) if not front else PAPER)
    c.box(*top, INK, (230, 180, 30) if front else PAPER)
    if not front:
        c.box(*back, INK, (200, 220, 250))
    return c


strip('layoutpage.bmp', [align(v, w, p) for p in (False, True) for v in (False, True) for w in (0, 1, 2)] +
      [resize(k) for k in range(4)] + [rotate(True), rotate(False), stack(True), stack(False)])

# ---- printpage.bmp ---------------------------------------------------------------------------


def printer(stamp):
    c = Cell()
    for y in range(6, 12):
        c.hline(1, 14, y, SHADE)
    c.box(4, 2, 11, 5, INK, PAPER)
    for y in range(12, 15):
        c.hline(4, 11, y, PAPER)
    if stamp:
        c.box(6, 12, 9, 14, RED, RED)
    else:
        c.hline(5, 10, 13, INK)
    return c


def preview():
    c = Cell()
    c.box(2, 1, 11, 14, INK, PAPER)
    for y in range(4, 11, 2):
        c.hline(4, 9, y, SHADE)
    for y in range(16):
        for x in range(16):
            d = ((x - 10) ** 2 + (y - 9) ** 2) ** 0.5
            if 2.5 <= d <= 3.6:
                c.dot(x, y, BLUE)
    for i in range(3):
        c.dot(13 + i, 12 + i, INK), c.dot(12 + i, 12 + i, INK)
    return c


strip('printpage.bmp', [printer(False), printer(True), preview()])

# ---- dockpanes.bmp: 19 x 19 --------------------------------------------------------------


def pane(n):
    c = Cell(19)
    if n == 0:  # print
        for y in range(8, 13):
            c.hline(2, 16, y, SHADE)
        c.box(5, 3, 13, 7, INK, PAPER)
        c.box(5, 13, 13, 16, INK, PAPER)
    elif n == 1:  # paper: a tape roll
        c.box(2, 5, 16, 13, INK, PAPER)
        c.vline(6, 5, 13, SHADE)
    elif n == 2:  # text
        letter(c, 7, 6, INK)
        c.hline(3, 15, 15, BLUE)
    elif n == 3:  # layout: aligned bars
        c.vline(3, 2, 16, RED)
        c.box(4, 4, 14, 7, BLUE, (200, 220, 250))
        c.box(4, 10, 10, 13, BLUE, (200, 220, 250))
    elif n == 4:  # picture
        c.box(2, 3, 16, 15, INK, (200, 220, 250))
        for x in range(3, 16):
            c.dot(x, 13 - abs(x - 9) // 2, GREEN)
    elif n == 5:  # drawing: an ellipse over a rectangle
        c.box(2, 8, 11, 16, INK, (230, 180, 30))
        for y in range(19):
            for x in range(19):
                d = ((x - 11.5) / 5.5) ** 2 + ((y - 7) / 4.5) ** 2
                if abs(d - 1) < 0.22:
                    c.dot(x, y, BLUE)
    elif n == 6:  # table
        c.box(2, 3, 16, 15, INK, PAPER)
        c.hline(2, 16, 7, INK), c.hline(2, 16, 11, INK)
        c.vline(7, 3, 15, INK), c.vline(12, 3, 15, INK)
    else:  # colour
        for i, colour in enumerate((RED, GREEN, BLUE, (230, 180, 30))):
            x0, y0 = 3 + (i % 2) * 7, 3 + (i // 2) * 7
            c.box(x0, y0, x0 + 5, y0 + 5, INK, colour)
    return c


strip('dockpanes.bmp', [pane(n) for n in range(8)])

# ---- dockback.bmp: 96 x 40 -------------------------------------------------------------------
W, H = 96, 40
TOP_LINE = (150, 150, 160)
TOP = (236, 236, 240)
BOTTOM = (214, 218, 228)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


back = [[TOP] * W for _ in range(H)]
back[0] = [TOP_LINE] * W
for y in range(2, H):
    shade = mix(TOP, BOTTOM, (y - 1) / (H - 2))
    back[y] = [shade] * W
# A soft band rising to the right corner.
for y in range(2, H):
    for x in range(W):
        edge = H - 6 - (x * (H - 12)) // W
        if y >= edge:
            back[y][x] = mix(back[y][x], (190, 200, 222), min(1.0, (y - edge + 1) / 8) * 0.6)
save_24bit_rows('dockback.bmp', W, H, back)
