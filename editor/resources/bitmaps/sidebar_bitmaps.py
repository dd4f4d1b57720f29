# Draws the side bar's and the Snap window's pictures (our own drawings): python3 sidebar_bitmaps.py
# sidebaricons.bmp / sidebaricons16.bmp: the 18 object icons, 32 and 16 pixels, on the mask grey
# (192, 192, 192); sidebartabs.bmp: the 4 tab pictures, 16 pixels; snapface.bmp and
# snapfacedrop.bmp: the Snap window's face (magenta is transparent); snapreturn.bmp,
# snapcapture.bmp, snapprint.bmp: the Snap buttons' normal, hot and pressed cells.
from make_bitmaps import save_24bit_rows

GREY = (192, 192, 192)
MAGENTA = (255, 0, 255)
INK = (40, 40, 40)
WHITE = (255, 255, 255)
BLUE = (40, 90, 180)
RED = (190, 50, 40)
GREEN = (40, 140, 60)
GOLD = (220, 170, 30)
PAPER = (250, 250, 240)


class Canvas:
    """A square cell drawn in units of 1/16 of its edge, so one drawing serves every size."""

    def __init__(self, edge, back=GREY):
        self.n = edge
        self.px = [[back] * edge for _ in range(edge)]

    def s(self, v):
        return int(round(v * self.n / 16.0))

    def rect(self, x0, y0, x1, y1, c):
        for y in range(self.s(y0), max(self.s(y0) + 1, self.s(y1))):
            for x in range(self.s(x0), max(self.s(x0) + 1, self.s(x1))):
                if 0 <= x < self.n and 0 <= y < self.n:
                    self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        t = 16.0 / self.n
        self.rect(x0, y0, x1, y0 + t, c)
        self.rect(x0, y1 - t, x1, y1, c)
        self.rect(x0, y0, x0 + t, y1, c)
        self.rect(x1 - t, y0, x1, y1, c)

    def disc(self, cx, cy, r, c, ring=False):
        for y in range(self.n):
            for x in range(self.n):
                d = ((x + 0.5) * 16.0 / self.n - cx) ** 2 + ((y + 0.5) * 16.0 / self.n - cy) ** 2
                inner = (r - 16.0 / self.n) ** 2
                if d <= r * r and (not ring or d >= inner):
                    self.px[y][x] = c


def sheet(cells):
    n = cells[0].n
    return [sum((c.px[y] for c in cells), []) for y in range(n)]


def icon(i, edge):
    c = Canvas(edge)
    if i == 0:    # text: a T
        c.rect(3, 3, 13, 5, INK); c.rect(7, 5, 9, 13, INK)
    elif i == 1:  # barcode: bars
        c.rect(2, 3, 14, 13, WHITE)
        for x, w in ((3, 1), (5, 2), (8, 1), (10, 2), (13, 0.6)):
            c.rect(x, 4, x + w, 12, INK)
    elif i == 2:  # clip art: a flower
        c.disc(8, 7, 4, RED); c.disc(8, 7, 1.5, GOLD); c.rect(7.5, 11, 8.5, 15, GREEN)
    elif i == 3:  # arranged text: a curved row of dots
        for k, y in enumerate((10, 7, 5, 4, 5, 7, 10)):
            c.rect(1.5 + 2 * k, y, 2.8 + 2 * k, y + 2, BLUE)
    elif i == 4:  # montage: four tiles
        for x, y, col in ((2, 2, RED), (9, 2, BLUE), (2, 9, GREEN), (9, 9, GOLD)):
            c.rect(x, y, x + 5, y + 5, col)
    elif i == 5:  # picture tool: a pencil over a page
        c.rect(3, 2, 12, 14, PAPER); c.frame(3, 2, 12, 14, INK)
        for k in range(8):
            c.rect(6 + k, 12 - k, 7.5 + k, 13.5 - k, GOLD)
    elif i == 6:  # image: hills and a sun
        c.rect(1, 3, 15, 13, (170, 210, 240)); c.disc(11, 6, 2, GOLD); c.rect(1, 10, 15, 13, GREEN)
        c.frame(1, 3, 15, 13, INK)
    elif i == 7:  # date and time: a clock
        c.disc(8, 8, 6, WHITE); c.disc(8, 8, 6, INK, ring=True)
        c.rect(7.5, 4, 8.5, 8.5, INK); c.rect(8, 7.5, 11, 8.5, INK)
    elif i == 8:  # calendar: a page with a red head
        c.rect(2, 3, 14, 14, WHITE); c.rect(2, 3, 14, 6, RED); c.frame(2, 3, 14, 14, INK)
        for y in (8, 11):
            for x in (4, 7, 10):
                c.rect(x, y, x + 2, y + 2, INK)
    elif i == 9:  # table: a grid
        c.rect(2, 3, 14, 13, WHITE)
        for y in (3, 6.3, 9.6, 12.9):
            c.rect(2, y, 14, y + 1, INK)
        for x in (2, 7.5, 13):
            c.rect(x, 3, x + 1, 13, INK)
    elif i == 10:  # frame: a double border
        c.frame(2, 2, 14, 14, BLUE); c.frame(4, 4, 12, 12, BLUE)
    elif i == 11:  # postal code: an envelope
        c.rect(1, 4, 15, 12, WHITE); c.frame(1, 4, 15, 12, INK)
        for k in range(7):
            c.rect(1.5 + k, 4.5 + k * 0.5, 2.5 + k, 5.5 + k * 0.5, INK)
            c.rect(13.5 - k, 4.5 + k * 0.5, 14.5 - k, 5.5 + k * 0.5, INK)
    elif i == 12:  # symbol: a star-like cross
        c.rect(7, 2, 9, 14, GOLD); c.rect(2, 7, 14, 9, GOLD); c.disc(8, 8, 3, GOLD)
    elif i == 13:  # general shape: circle over square
        c.rect(2, 6, 10, 14, BLUE); c.disc(10, 6, 4, RED)
    elif i == 14:  # screen capture: a dashed selection on a screen
        c.rect(1, 2, 15, 12, (60, 60, 90)); c.rect(7, 12, 9, 14, INK); c.rect(4, 14, 12, 15, INK)
        for x in range(3, 13, 2):
            c.rect(x, 4, x + 1, 5, WHITE); c.rect(x, 9, x + 1, 10, WHITE)
    elif i == 15:  # generic embedded object: a box with a corner
        c.rect(3, 3, 13, 13, WHITE); c.frame(3, 3, 13, 13, INK); c.rect(9, 3, 13, 7, (200, 200, 200))
    elif i == 16:  # favourites: a heart-like pair of discs
        c.disc(6, 6, 3, RED); c.disc(10, 6, 3, RED)
        for k in range(6):
            c.rect(3 + k * 0.9, 7 + k, 13 - k * 0.9, 8 + k, RED)
    elif i == 17:  # history: a clock with an arrow
        c.disc(8, 8, 6, GREEN, ring=True); c.rect(7.5, 4, 8.5, 8.5, GREEN); c.rect(8, 7.5, 11, 8.5, GREEN)
        c.rect(1, 2, 4, 3, GREEN); c.rect(1, 2, 2, 5, GREEN)
    return c


def tab(i):
    # The tabs: insert (plus), favourites, order (stacked sheets), extras (lines).
    c = Canvas(16)
    if i == 0:
        c.rect(7, 3, 9, 13, BLUE); c.rect(3, 7, 13, 9, BLUE)
    elif i == 1:
        return icon(16, 16)
    elif i == 2:
        c.rect(2, 2, 10, 10, BLUE); c.rect(6, 6, 14, 14, GOLD); c.frame(6, 6, 14, 14, INK)
    else:
        for y in (3, 7, 11):
            c.rect(2, y, 4, y + 2, INK); c.rect(6, y, 14, y + 2, INK)
    return c


def face(w, h, fill, edge):
    px = [[MAGENTA] * w for _ in range(h)]
    r = 8
    for y in range(h):
        for x in range(w):
            dx = max(r - x, x - (w - 1 - r), 0)
            dy = max(r - y, y - (h - 1 - r), 0)
            if dx * dx + dy * dy <= r * r:
                inner = dx * dx + dy * dy <= (r - 1) * (r - 1) and 0 < x < w - 1 and 0 < y < h - 1
                px[y][x] = fill if inner else edge
    # The text box's white field.
    for y in range(7, 29):
        for x in range(73, 175):
            px[y][x] = WHITE
    return px


def button_cells(edge, draw):
    # Normal, hot, pressed.
    cells = []
    for back in ((70, 110, 190), (100, 150, 230), (40, 70, 140)):
        c = Canvas(edge, back)
        draw(c)
        cells.append(c)
    return sheet(cells)


def draw_return(c):
    c.rect(4, 7, 13, 9, WHITE)
    for k in range(4):
        c.rect(4 + k, 8 - k - 1, 5 + k, 8 + k + 1, WHITE)


def draw_capture(c):
    c.frame(3, 3, 13, 13, WHITE); c.disc(8, 8, 2, WHITE)


def draw_print(c):
    c.rect(4, 2, 12, 6, WHITE); c.rect(2, 6, 14, 11, WHITE); c.rect(4, 10, 12, 14, (220, 220, 220))


if __name__ == '__main__':
    save_24bit_rows('sidebaricons.bmp', 32 * 18, 32, sheet([icon(i, 32) for i in range(18)]))
    save_24bit_rows('sidebaricons16.bmp', 16 * 18, 16, sheet([icon(i, 16) for i in range(18)]))
    save_24bit_rows('sidebartabs.bmp', 16 * 4, 16, sheet([tab(i) for i in range(4)]))
    save_24bit_rows('snapface.bmp', 240, 36, face(240, 36, (50, 80, 150), (20, 40, 90)))
    save_24bit_rows('snapfacedrop.bmp', 240, 36, face(240, 36, (60, 140, 90), (20, 80, 40)))
    save_24bit_rows('snapreturn.bmp', 26 * 3, 26, button_cells(26, draw_return))
    save_24bit_rows('snapcapture.bmp', 21 * 3, 21, button_cells(21, draw_capture))
    save_24bit_rows('snapprint.bmp', 21 * 3, 21, button_cells(21, draw_print))
