# Draws the table page's tree pictures (our own drawing): python3 table_tree.py
# tabletree.bmp  11000  eight 16 x 16 cells, grey 192 is clear:
#   0 the database, 1 (unused), 2 a table, 3 the tables, 4 a query, 5 the queries,
#   6 a worksheet, view or named range, 7 the worksheets or named ranges
from make_bitmaps import save_24bit

CLEAR = (192, 192, 192)
WHITE = (255, 255, 255)
BLUE = (89, 103, 200)
DARK = (40, 50, 110)
GOLD = (230, 180, 40)
GREEN = (60, 150, 80)
INK = (60, 60, 60)


def grid(x, y, colour):
    # A small sheet of rows and columns with a coloured head row.
    if not (2 <= x <= 13 and 3 <= y <= 12):
        return None
    if x in (2, 13) or y in (3, 12):
        return INK
    if y <= 5:
        return colour
    if x in (6, 9) or y in (8,):
        return INK
    return WHITE


def folder(x, y):
    if 1 <= x <= 6 and 2 <= y <= 3:
        return GOLD
    if 1 <= x <= 14 and 4 <= y <= 13:
        return INK if x in (1, 14) or y in (4, 13) else GOLD
    return None


def cell(i, x, y):
    if i == 0:
        # A database: a cylinder.
        if 3 <= x <= 12 and 2 <= y <= 13:
            if y in (2, 13) or x in (3, 12) or y in (5, 9):
                return DARK
            return BLUE
        return None
    if i == 2:
        return grid(x, y, BLUE)
    if i == 4:
        # A query: a sheet with a lens.
        if (x - 9) ** 2 + (y - 7) ** 2 <= 12:
            return INK if (x - 9) ** 2 + (y - 7) ** 2 >= 6 else WHITE
        if 11 <= x <= 14 and 10 <= y <= 13 and x - y in (0, 1):
            return INK
        return grid(x, y, GREEN) if x <= 7 else None
    if i == 6:
        return grid(x, y, GREEN)
    if i in (3, 5, 7):
        inner = {3: BLUE, 5: GREEN, 7: GREEN}[i]
        f = folder(x, y)
        if f and 5 <= x <= 10 and 7 <= y <= 10:
            return inner
        return f
    return None


def tree(x, y):
    return cell(x // 16, x % 16, y) or CLEAR


save_24bit('tabletree.bmp', 128, 16, tree)
