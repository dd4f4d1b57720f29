# Draws the text page's button pictures (our own drawings): python3 text_bitmaps.py
# textpage.bmp: the Express page's 10 cells; textpane.bmp: the dock pane's 19 cells. Cells are
# 16 x 16 on the mask grey (192, 192, 192).
import make_bitmaps
from make_bitmaps import strip

GREY = (192, 192, 192)
INK = (40, 40, 40)
BLUE = (30, 80, 170)
RED = (180, 40, 40)
CELL = 16

# 5 x 7 glyphs, one string a row.
GLYPHS = {
    'B': ["1111 ", "1   1", "1   1", "1111 ", "1   1", "1   1", "1111 "],
    'I': ["  111", "   1 ", "   1 ", "  1  ", "  1  ", " 1   ", "111  "],
    'U': ["1   1", "1   1", "1   1", "1   1", "1   1", "1   1", " 111 "],
    'A': [" 111 ", "1   1", "1   1", "11111", "1   1", "1   1", "1   1"],
    '1': ["  1  ", " 11  ", "  1  ", "  1  ", "  1  ", "  1  ", " 111 "],
    '2': [" 111 ", "1   1", "    1", "   1 ", "  1  ", " 1   ", "11111"],
    '3': ["1111 ", "    1", "    1", " 111 ", "    1", "    1", "1111 "],
}


class Cell(make_bitmaps.Cell):
    def glyph(self, ch, x0, y0, c, bold=False):
        for y, row in enumerate(GLYPHS[ch]):
            for x, on in enumerate(row):
                if on != ' ':
                    self.dot(x0 + x, y0 + y, c)
                    if bold:
                        self.dot(x0 + x + 1, y0 + y, c)


def letter(ch, bold=False, under=False):
    c = Cell()
    c.glyph(ch, 5, 3, INK, bold)
    if under:
        c.hline(4, 11, 12, INK)
    return c


def effect():
    c = Cell()
    c.glyph('A', 6, 4, GREY)
    for y, row in enumerate(GLYPHS['A']):
        for x, on in enumerate(row):
            if on != ' ':
                c.dot(6 + x, 5 + y, (128, 128, 128))
                c.dot(5 + x, 4 + y, BLUE)
    return c


# Lines of a paragraph: (start, end) per line.
def paragraph(lines):
    c = Cell()
    for i, (x0, x1) in enumerate(lines):
        c.hline(x0, x1, 3 + i * 3, INK)
    return c


def vertical_text():
    c = Cell()
    c.vline(7, 2, 13, INK)
    c.hline(5, 9, 2, INK)
    c.vline(11, 5, 13, BLUE)
    return c


def horizontal_text():
    c = Cell()
    c.hline(2, 13, 7, INK)
    c.vline(2, 5, 9, INK)
    c.hline(5, 13, 11, BLUE)
    return c


def numbering():
    c = Cell()
    c.glyph('1', 0, 4, INK)
    c.glyph('2', 5, 4, INK)
    c.glyph('3', 11, 4, INK)
    return c


def combined():
    c = Cell()
    c.glyph('A', 1, 4, INK)
    c.glyph('A', 9, 4, INK)
    for y in range(1, 15):
        c.dot(1 if y in (1, 14) else 0, y, BLUE)
        c.dot(14 if y in (1, 14) else 15, y, BLUE)
    return c


def valign(where):
    c = Cell()
    c.hline(2, 13, 1, (128, 128, 128))
    c.hline(2, 13, 14, (128, 128, 128))
    y = {'top': 3, 'middle': 7, 'bottom': 11}[where]
    c.hline(4, 11, y, INK)
    c.hline(4, 11, y + 1, INK)
    return c


def spacing(vertical):
    c = Cell()
    if vertical:
        c.hline(3, 12, 3, INK)
        c.hline(3, 12, 12, INK)
        c.vline(7, 5, 10, BLUE)
        c.dot(6, 6, BLUE), c.dot(8, 6, BLUE), c.dot(6, 9, BLUE), c.dot(8, 9, BLUE)
    else:
        c.vline(2, 3, 12, INK)
        c.vline(13, 3, 12, INK)
        c.hline(4, 11, 7, BLUE)
        c.dot(5, 6, BLUE), c.dot(5, 8, BLUE), c.dot(10, 6, BLUE), c.dot(10, 8, BLUE)
    return c


def sized(larger):
    c = Cell()
    c.glyph('A', 1, 5, INK)
    c.hline(9, 13, 4, RED)
    if larger:
        c.vline(11, 2, 6, RED)
    return c


common = [
    letter('B', bold=True),
    letter('I'),
    letter('U', under=True),
    effect(),
    paragraph([(2, 13), (2, 13), (2, 13), (2, 9)]),   # justified
    paragraph([(3, 12), (5, 10), (2, 13), (5, 10)]),  # centred
    paragraph([(2, 13), (6, 13), (3, 13), (8, 13)]),  # right
    paragraph([(2, 13), (2, 13), (2, 13), (2, 13)]),  # equal
    vertical_text(),
    horizontal_text(),
]
strip('textpage.bmp', common)
strip('textpane.bmp', common + [
    numbering(),
    combined(),
    valign('top'),
    valign('middle'),
    valign('bottom'),
    spacing(False),
    spacing(True),
    sized(True),
    sized(False),
])


# ---- paperpage.bmp: the paper pages' 11 cells ----------------------------------------------
# 0 landscape, 1 portrait, 2 automatic length, 3 width, 4 margin, 5 medium, 6 check the loaded
# medium, 7 show the background theme, 8 stamp landscape, 9 stamp portrait, 10 length.
def tape(x0, y0, x1, y1, fill=(250, 250, 250)):
    c = Cell()
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            c.dot(x, y, INK if edge else fill)
    return c


def with_text(c, x0, x1, y):
    c.hline(x0, x1, y, BLUE)
    return c


def auto_length():
    c = tape(1, 5, 14, 10)
    c.hline(3, 12, 2, RED)
    c.dot(4, 1, RED), c.dot(4, 3, RED), c.dot(11, 1, RED), c.dot(11, 3, RED)
    return c


def width_mark():
    c = tape(4, 1, 11, 14)
    c.hline(5, 10, 7, RED)
    c.dot(6, 6, RED), c.dot(6, 8, RED), c.dot(9, 6, RED), c.dot(9, 8, RED)
    return c


def margin_mark():
    c = tape(2, 1, 13, 14)
    c.hline(3, 12, 4, (128, 128, 128))
    c.hline(3, 12, 11, (128, 128, 128))
    c.vline(7, 1, 3, RED)
    c.vline(7, 12, 14, RED)
    return c


def medium_roll():
    c = Cell()
    for y in range(CELL):
        for x in range(CELL):
            d = ((x - 5.5) ** 2 + (y - 7.5) ** 2) ** 0.5
            if abs(d - 4.5) < 0.7:
                c.dot(x, y, INK)
            elif d < 1.5:
                c.dot(x, y, INK)
    c.hline(6, 14, 12, INK)
    c.vline(14, 10, 12, INK)
    return c


def check_medium():
    c = Cell()
    for y in range(6, 13):
        c.hline(1, 14, y, (128, 128, 128))
    c.hline(4, 11, 4, INK)
    c.hline(4, 11, 5, INK)
    c.hline(5, 10, 13, (250, 250, 250))
    c.hline(5, 10, 14, (250, 250, 250))
    c.dot(12, 8, (40, 200, 60))
    return c


def theme_mark():
    c = tape(1, 2, 14, 13, (200, 220, 250))
    for x in range(2, 14):
        c.dot(x, 12 - abs(x - 7) // 2, (40, 130, 60))
    c.dot(11, 5, (230, 180, 30)), c.dot(12, 5, (230, 180, 30))
    return c


def stamp(portrait):
    c = tape(4, 2, 11, 13) if portrait else tape(2, 4, 13, 11)
    c.dot(7, 7, RED), c.dot(8, 7, RED), c.dot(7, 8, RED), c.dot(8, 8, RED)
    return c


def length_mark():
    c = tape(1, 4, 14, 11)
    c.vline(1, 2, 13, RED)
    c.vline(14, 2, 13, RED)
    return c


strip('paperpage.bmp', [
    with_text(tape(1, 4, 14, 11), 3, 12, 7),
    with_text(tape(4, 1, 11, 14), 6, 9, 7),
    auto_length(),
    width_mark(),
    margin_mark(),
    medium_roll(),
    check_medium(),
    theme_mark(),
    stamp(False),
    stamp(True),
    length_mark(),
])


# ---- tablepage.bmp (10 cells), picturepage.bmp (6), printpane.bmp (3) ---------------------
def grid(rows, cols, x0=2, y0=2, x1=13, y1=13):
    c = Cell()
    for i in range(rows + 1):
        c.hline(x0, x1, y0 + (y1 - y0) * i // rows, INK)
    for j in range(cols + 1):
        c.vline(x0 + (x1 - x0) * j // cols, y0, y1, INK)
    return c


def plus(c, x, y, colour):
    c.hline(x - 2, x + 2, y, colour)
    c.vline(x, y - 2, y + 2, colour)
    return c


def minus(c, x, y, colour):
    c.hline(x - 2, x + 2, y, colour)
    return c


def table_cells():
    insert_row = plus(grid(2, 2, 2, 5, 13, 13), 7, 2, GREEN_INK)
    insert_col = plus(grid(2, 2, 5, 2, 13, 13), 2, 7, GREEN_INK)
    delete_row = minus(grid(2, 2, 2, 5, 13, 13), 7, 2, RED)
    delete_col = minus(grid(2, 2, 5, 2, 13, 13), 2, 7, RED)
    even_rows = grid(3, 1)
    even_rows.vline(14, 2, 13, BLUE)
    even_cols = grid(1, 3)
    even_cols.hline(2, 13, 14, BLUE)
    combine = grid(1, 1)
    combine.hline(5, 10, 7, BLUE)
    split = grid(1, 2)
    split.vline(7, 4, 11, BLUE)
    width = grid(1, 1)
    width.hline(4, 11, 7, RED)
    width.dot(5, 6, RED), width.dot(5, 8, RED), width.dot(10, 6, RED), width.dot(10, 8, RED)
    height = grid(1, 1)
    height.vline(7, 4, 11, RED)
    height.dot(6, 5, RED), height.dot(8, 5, RED), height.dot(6, 10, RED), height.dot(8, 10, RED)
    return [insert_row, insert_col, delete_row, delete_col, even_rows, even_cols, combine, split, width,
            height]


GREEN_INK = (40, 130, 60)


def sun(bright, more):
    c = Cell()
    for y in range(CELL):
        for x in range(CELL):
            d = ((x - 6.5) ** 2 + (y - 7.5) ** 2) ** 0.5
            if d < 4:
                if bright is None:
                    c.dot(x, y, INK if x < 7 else (250, 250, 250))
                else:
                    c.dot(x, y, (240, 200, 40) if bright else (110, 90, 30))
            elif d < 5:
                c.dot(x, y, INK)
    return plus(c, 13, 3, INK) if more else minus(c, 13, 3, INK)


def crop():
    c = Cell()
    c.vline(4, 1, 11, INK)
    c.hline(4, 14, 11, INK)
    c.hline(1, 11, 4, INK)
    c.vline(11, 4, 14, INK)
    return c


def printer(stamp):
    c = Cell()
    for y in range(6, 12):
        c.hline(1, 14, y, (128, 128, 128))
    c.hline(4, 11, 3, INK)
    c.hline(4, 11, 4, INK)
    for y in range(12, 15):
        c.hline(4, 11, y, (250, 250, 250))
    if stamp:
        c.dot(7, 13, RED), c.dot(8, 13, RED)
    else:
        c.hline(5, 10, 13, INK)
    return c


def details():
    c = Cell()
    for x in (3, 7, 11):
        c.dot(x, 11, INK), c.dot(x + 1, 11, INK), c.dot(x, 12, INK), c.dot(x + 1, 12, INK)
    return c


strip('tablepage.bmp', table_cells())
strip('picturepage.bmp', [sun(True, False), sun(False, False), sun(None, True), sun(None, False), Cell(), crop()])
strip('printpane.bmp', [printer(False), printer(True), details()])


# ---- insertpage.bmp: the picture-insertion page's 6 large cells (32 x 32) -------------------
# file, screen capture, clip art, symbol, make a picture, montage.
class Big(Cell):
    def __init__(self):
        super().__init__(32)


def picture_in(c, x0, y0, x1, y1):
    c.box(x0, y0, x1, y1, INK, (200, 220, 250))
    for x in range(x0 + 1, x1):
        c.dot(x, y1 - 2 - abs(x - (x0 + x1) // 2) // 2, GREEN_INK)
    return c


def insert_cells():
    file_ = Big()
    file_.box(6, 3, 25, 28, INK, (250, 250, 250))
    picture_in(file_, 9, 10, 22, 22)
    screen = Big()
    screen.box(3, 4, 28, 22, INK, (60, 90, 160))
    screen.box(12, 23, 19, 26, INK, (128, 128, 128))
    screen.box(8, 8, 18, 16, (250, 250, 250))
    clip = Big()
    for y in range(32):
        for x in range(32):
            d = ((x - 15.5) ** 2 + (y - 13.5) ** 2) ** 0.5
            if d < 8:
                clip.dot(x, y, (230, 180, 30))
    clip.box(14, 22, 17, 29, INK, GREEN_INK)
    symbol = Big()
    for y in range(6, 27):
        half = (y - 6) // 2
        symbol.dot(15 - half, y, INK), symbol.dot(16 + half, y, INK)
    for x in range(5, 27):
        symbol.dot(x, 26, INK)
    made = Big()
    picture_in(made, 4, 4, 24, 22)
    for i in range(10):
        made.dot(18 + i // 2, 28 - i, RED), made.dot(19 + i // 2, 28 - i, RED)
    montage = Big()
    montage.box(5, 3, 26, 28, INK, (240, 220, 200))
    for y in range(32):
        for x in range(32):
            d = ((x - 15.5) / 6) ** 2 + ((y - 13) / 8) ** 2
            if abs(d - 1) < 0.15:
                montage.dot(x, y, INK)
    montage.dot(13, 11, INK), montage.dot(18, 11, INK)
    montage.hline(13, 18, 17, RED)
    return [file_, screen, clip, symbol, made, montage]


strip('insertpage.bmp', insert_cells())


# ---- layoutpane.bmp: the dock layout pane's 25 cells ----------------------------------------
# 0-5 align left, centre, right, top, middle, bottom; 6-11 unused; 12 and 13 rotate left and
# right; 14 to front; 15 to back; 16 group; 17 ungroup; 18-21 size steps (larger, smaller,
# narrower, lower); 22 relative to the print area; 23 and 24 distribute across and down.
def align(vertical, where):
    c = Cell()
    line = {'start': 2, 'middle': 7, 'end': 13}[where]
    blocks = [(3, 9), (3, 6)] if where != 'middle' else [(4, 7), (5, 6)]
    for i, (a, b) in enumerate([(0, 9), (0, 5)]):
        length = b + 1
        if where == 'start':
            s = 3
        elif where == 'end':
            s = 12 - length + 1
        else:
            s = 8 - length // 2
        row = 4 + i * 5
        for k in range(s, s + length):
            for t in (row, row + 1, row + 2):
                if vertical:
                    c.dot(t, k, BLUE)
                else:
                    c.dot(k, t, BLUE)
    if vertical:
        c.hline(1, 14, line, INK)
    else:
        c.vline(line, 1, 14, INK)
    return c


def rotate(left):
    c = Cell()
    for y in range(CELL):
        for x in range(CELL):
            d = ((x - 7.5) ** 2 + (y - 8.5) ** 2) ** 0.5
            if abs(d - 5) < 0.6 and not (y < 8 and (x > 8 if left else x < 7)):
                c.dot(x, y, INK)
    tip = 12 if left else 3
    c.dot(tip, 3, RED), c.dot(tip - 1 if left else tip + 1, 3, RED), c.dot(tip, 4, RED), c.dot(tip, 2, RED)
    return c


def stack(front):
    c = Cell()
    back, top = ((2, 2, 10, 10), (5, 5, 13, 13))
    first, second = (back, top) if front else (top, back)
    for (x0, y0, x1, y1), colour in ((first, (128, 128, 128)), (second, BLUE if front else (128, 128, 128))):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                c.dot(x, y, INK if x in (x0, x1) or y in (y0, y1) else colour)
    if not front:
        for y in range(3, 10):
            c.hline(3, 9, y, BLUE)
    return c


def group(joined):
    c = Cell()
    c.px = tape(2, 2, 7, 7).px
    for y in range(8, 14):
        for x in range(8, 14):
            c.dot(x, y, INK if x in (8, 13) or y in (8, 13) else (250, 250, 250))
    if joined:
        for x in range(0, 16, 2):
            c.dot(x, 0, BLUE), c.dot(x, 15, BLUE)
        for y in range(0, 16, 2):
            c.dot(0, y, BLUE), c.dot(15, y, BLUE)
    return c


def step(kind):
    c = tape(4, 4, 11, 11)
    if kind == 'larger':
        plus(c, 13, 2, RED)
    elif kind == 'smaller':
        minus(c, 13, 2, RED)
    elif kind == 'narrower':
        c.hline(5, 10, 13, RED)
    else:
        c.vline(13, 5, 10, RED)
    return c


def print_area():
    c = tape(1, 1, 14, 14)
    for x in range(3, 13, 2):
        c.dot(x, 3, RED), c.dot(x, 12, RED)
    for y in range(3, 13, 2):
        c.dot(3, y, RED), c.dot(12, y, RED)
    return c


def distribute(vertical):
    c = Cell()
    for i in range(3):
        p = 2 + i * 5
        for a in range(p, p + 3):
            for b in range(5, 11):
                if vertical:
                    c.dot(b, a, BLUE)
                else:
                    c.dot(a, b, BLUE)
    return c


strip('layoutpane.bmp', [
    align(False, 'start'), align(False, 'middle'), align(False, 'end'),
    align(True, 'start'), align(True, 'middle'), align(True, 'end'),
    Cell(), Cell(), Cell(), Cell(), Cell(), Cell(),
    rotate(True), rotate(False), stack(True), stack(False), group(True), group(False),
    step('larger'), step('smaller'), step('narrower'), step('lower'),
    print_area(), distribute(False), distribute(True),
])
