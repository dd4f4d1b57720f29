# Draws the launcher's pictures (our own drawing): python3 launch_bitmaps.py
# launchband.bmp   592  the left band of the first page, 174 x 433
# launchbtns.bmp   594  four 32 x 32 button icons (2: open a file, 3: history); grey 192 is clear
# launchlinks.bmp  595  two 16 x 16 link icons (0: updates, 1: help); grey 192 is clear
# folder.bmp       596  a folder with templates, 106 x 80
# folderempty.bmp  597  a folder without a template of the chosen size, 106 x 80
# newhoriz.bmp     598  a new label with horizontal text, 143 x 32
# newvert.bmp      599  a new label with vertical text, 33 x 142
from make_bitmaps import save_24bit

CLEAR = (192, 192, 192)
WHITE = (255, 255, 255)
BLUE = (89, 103, 200)
DARK = (40, 50, 110)
GOLD = (230, 180, 40)
INK = (60, 60, 60)
PAPER = (250, 250, 244)


def inside(x, y, w, h, r):
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def band(x, y):
    # Blue from dark at the top to light at the bottom, with a tilted white label and its
    # gold stripe near the top.
    t = y / 432
    base = tuple(int(DARK[i] + (BLUE[i] - DARK[i]) * t) for i in range(3))
    lx, ly = x - 37, y - 60 - (x - 37) // 6
    if 0 <= lx < 100 and 0 <= ly < 64 and inside(lx, ly, 100, 64, 8):
        return GOLD if 10 <= ly < 18 else WHITE
    if y > 400 and (x + y) % 9 == 0:
        return WHITE
    return base


def button_icons(x, y):
    i, x = x // 32, x % 32
    if i == 2:
        # A folder.
        if 4 <= x < 14 and 7 <= y < 11:
            return GOLD
        if 4 <= x < 28 and 10 <= y < 26:
            return DARK if x in (4, 27) or y in (10, 25) else GOLD
    elif i == 3:
        # A clock face.
        d = (x - 16) ** 2 + (y - 16) ** 2
        if d <= 13 ** 2:
            if d >= 11 ** 2:
                return DARK
            if (x == 16 and 7 <= y <= 16) or (y == 16 and 16 <= x <= 22):
                return DARK
            return WHITE
    else:
        # Two plain labels for the unused places.
        if 5 <= x < 27 and 9 <= y < 23 and inside(x - 5, y - 9, 22, 14, 3):
            return BLUE if i == 0 else PAPER
    return CLEAR


def link_icons(x, y):
    i, x = x // 16, x % 16
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d > 7.5 ** 2:
        return CLEAR
    if i == 0:
        # An arrow going round: a ring with a notch.
        if d >= 4.5 ** 2 and not (x > 9 and y < 6):
            return BLUE
        if 9 <= x <= 13 and 1 <= y <= 5 and x - 9 >= y - 1:
            return BLUE
        return WHITE
    # A question mark on blue.
    mark = {(6, 4), (7, 3), (8, 3), (9, 4), (9, 5), (8, 6), (7, 7), (7, 8), (7, 11)}
    return WHITE if (x, y) in mark or (x - 1, y) in mark else BLUE


def new_label(w, h, vertical):
    def pixel(x, y):
        if not inside(x, y, w, h, 4):
            return WHITE
        if not inside(x - 1, y - 1, w - 2, h - 2, 3):
            return DARK
        # Lines of text across the label, or down it.
        a, b = (x, y) if vertical else (y, x)
        along = h if vertical else w
        for k, c in enumerate((9, 16, 23)):
            if c - 1 <= a <= c + 1 and 8 <= b < along - 8 - 20 * k:
                return INK
        return PAPER
    return pixel


def folder(full):
    def pixel(x, y):
        body = (GOLD if full else (200, 200, 200))
        edge = (DARK if full else (128, 128, 128))
        if 8 <= x < 44 and 8 <= y < 18 and inside(x - 8, y - 8, 36, 14, 4):
            return edge if y == 8 or x in (8, 43) else body
        if 8 <= x < 98 and 16 <= y < 72:
            if x in (8, 97) or y in (16, 71):
                return edge
            # A label sticking out of a full folder.
            if full and 30 <= x < 76 and 22 <= y < 40:
                return DARK if x in (30, 75) or y == 22 else PAPER
            return body
        return WHITE
    return pixel


save_24bit('launchband.bmp', 174, 433, band)
save_24bit('launchbtns.bmp', 128, 32, button_icons)
save_24bit('launchlinks.bmp', 32, 16, link_icons)
save_24bit('folder.bmp', 106, 80, folder(True))
save_24bit('folderempty.bmp', 106, 80, folder(False))
save_24bit('newhoriz.bmp', 143, 32, new_label(143, 32, False))
save_24bit('newvert.bmp', 33, 142, new_label(33, 142, True))
