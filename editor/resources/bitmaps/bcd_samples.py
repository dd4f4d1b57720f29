#!/usr/bin/env python3
"""Draws the sample pictures of the barcode sheet's protocol page: 15000 holds pictures 0-9,
15001 pictures 10-19, each 128 x 128 in one bit. Picture n shows the protocol whose code has
the low byte n: 0 Code 39, 1 ITF, 2 UPC-A, 3 UPC-E, 4 EAN-13, 5 EAN-8, 6 Codabar, 7 Code 128,
8 GS1-128, 9 POSTNET, 10 laser code, 11 ISBN with 2 add-on digits, 12 with 5, 13 customer
barcode (269), 14 PDF417 (782), 15 QR Code (783), 16 Data Matrix (784), 17 Micro QR (785),
18 GS1 DataBar (18), 19 MaxiCode (787).
The page shows a cell's bottom rows when its sample area is less high than the cell, so each
symbol stands in the bottom rows (76 to 123). Run it here after changing a drawing; the BMP
files it writes are checked in."""
from make_bitmaps import bmp_1bit

SIZE = 128
TOP = 76          # first row of a symbol
BARS = 36         # bar height of a linear code, its digits below
BOTTOM = 124

DIGITS = {  # 3 x 5
    '0': ['111', '101', '101', '101', '111'], '1': ['010', '110', '010', '010', '111'],
    '2': ['111', '001', '111', '100', '111'], '3': ['111', '001', '011', '001', '111'],
    '4': ['101', '101', '111', '001', '001'], '5': ['111', '100', '111', '001', '111'],
    '6': ['111', '100', '111', '101', '111'], '7': ['111', '001', '010', '010', '010'],
    '8': ['111', '101', '111', '101', '111'], '9': ['111', '101', '111', '001', '111'],
    'A': ['010', '101', '111', '101', '101'], 'B': ['110', '101', '110', '101', '110'],
    '*': ['000', '101', '010', '101', '000'], '-': ['000', '000', '111', '000', '000'],
}


class Cell:
    def __init__(self):
        self.ink = [[False] * SIZE for _ in range(SIZE)]

    def rect(self, x, y, w, h):
        for yy in range(max(y, 0), min(y + h, SIZE)):
            for xx in range(max(x, 0), min(x + w, SIZE)):
                self.ink[yy][xx] = True

    def text(self, x, y, s):
        for ch in s:
            for r, line in enumerate(DIGITS.get(ch, DIGITS['-'])):
                for c, bit in enumerate(line):
                    if bit == '1':
                        self.rect(x + c, y + r, 1, 1)
            x += 4

    def modules(self, widths, x, y, h, unit=1, long_at=()):
        """Bars and spaces alternating from a bar; the bars of long_at reach into the digits."""
        for i, w in enumerate(widths):
            if i % 2 == 0:
                self.rect(x, y, w * unit, h + (6 if i in long_at else 0))
            x += w * unit
        return x


def centred(widths, unit=1):
    return (SIZE - sum(widths) * unit) // 2


class Random:
    def __init__(self, seed):
        self.state = seed

    def bit(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 16) & 1


# EAN/UPC digit patterns (space, bar, space, bar widths of the left-hand odd set).
EAN_L = ['3211', '2221', '2122', '1411', '1132', '1231', '1114', '1312', '1213', '3112']
EAN_PARITY = ['LLLLLL', 'LLGLGG', 'LLGGLG', 'LLGGGL', 'LGLLGG', 'LGGLLG', 'LGGGLL', 'LGLGLG', 'LGLGGL', 'LGGLGL']


def ean_digit(d, kind):
    w = [int(c) for c in EAN_L[d]]
    if kind == 'G':
        w = w[::-1]
    return w  # L and G start with a space, R (same widths) with a bar


def ean_widths(left, right, parity):
    """Widths from the first guard bar; spaces and bars alternate."""
    out = [1, 1, 1]
    for d, p in zip(left, parity):
        out += ean_digit(d, p)
    out += [1, 1, 1, 1, 1]
    for d in right:
        out += ean_digit(d, 'L')
    out += [1, 1, 1]
    return out


def guard_indexes(n_left, n_right):
    start = [0, 2]
    mid = 3 + 4 * n_left
    middle = [mid + 1, mid + 3]
    end = mid + 5 + 4 * n_right
    return start + middle + [end, end + 2]


def draw_ean13(c, digits, x=None, addon=None):
    left, right = digits[1:7], digits[7:13]
    widths = ean_widths(left, right, EAN_PARITY[digits[0]])
    total = sum(widths) + (9 + 9 * len(addon) if addon else 0)
    x0 = (SIZE - total) // 2 + 4 if x is None else x
    end = c.modules(widths, x0, TOP + 2, BARS - 4, long_at=guard_indexes(6, 6))
    c.text(x0 - 5, TOP + BARS - 2, str(digits[0]))
    c.text(x0 + 4, TOP + BARS + 1, ''.join(map(str, left)))
    c.text(x0 + 50, TOP + BARS + 1, ''.join(map(str, right)))
    if addon:
        draw_addon(c, end + 9, addon)


def draw_addon(c, x, digits):
    parity = ['LL', 'LG', 'GL', 'GG'][(digits[0] * 10 + digits[1]) % 4] if len(digits) == 2 else 'GGLLL'
    widths = [1, 1, 2]  # the guard: bar, space, bar
    for i, (d, p) in enumerate(zip(digits, parity)):
        if i:
            widths += [1, 1]
        widths += ean_digit(d, p)
    c.modules(widths, x, TOP + 8, BARS - 4)
    c.text(x, TOP + 2, ''.join(map(str, digits)))


CODE39 = {  # n = narrow, w = wide: bar space bar space bar space bar space bar
    '*': 'nwnnwnwnn', '1': 'wnnwnnnnw', '2': 'nnwwnnnnw', '3': 'wnwwnnnnn', '4': 'nnnwwnnnw',
    'V': 'nwwnnnwnn', 'X': 'nwnnwnnnw',
}
CODABAR = {
    'A': '0011010', 'B': '0101001', '1': '0000011', '2': '0001001', '3': '1100000', '4': '0010010',
}
ITF = ['nnwwn', 'wnnnw', 'nwnnw', 'wwnnn', 'nnwnw', 'wnwnn', 'nwwnn', 'nnnww', 'wnnwn', 'nwnwn']
POSTNET = ['11000', '00011', '00101', '00110', '01001', '01010', '01100', '10001', '10010', '10100']
CUSTOMER = {  # 1 long, 2 upper, 3 lower, 4 timing
    '0': '144', '1': '114', '2': '132', '3': '312', '4': '123', '5': '141', '6': '321', '7': '213',
    '8': '231', '9': '411', '-': '414', 'CC4': '432', 'STC': '13', 'SPC': '31',
}


def wide_narrow(pattern, wide=3):
    return [wide if ch == 'w' else 1 for ch in pattern]


def draw_code39(c):
    widths = []
    for ch in '*1234*':
        widths += wide_narrow(CODE39[ch]) + [1]
    widths = widths[:-1]
    c.modules(widths, centred(widths), TOP, BARS)
    c.text(52, TOP + BARS + 2, '*1234*')


def draw_itf(c):
    digits = '123456'
    widths = [1, 1, 1, 1]
    for a, b in zip(digits[::2], digits[1::2]):
        for pb, ps in zip(ITF[int(a)], ITF[int(b)]):
            widths += [3 if pb == 'w' else 1, 3 if ps == 'w' else 1]
    widths += [3, 1, 1]
    x = centred(widths)
    c.rect(x - 6, TOP - 3, sum(widths) + 12, 3)          # bearer bars
    c.rect(x - 6, TOP + BARS - 4, sum(widths) + 12, 3)
    c.modules(widths, x, TOP, BARS - 4)
    c.text(x + 10, TOP + BARS + 1, digits)


def draw_upca(c):
    digits = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 5]
    widths = ean_widths(digits[:6], digits[6:], 'LLLLLL')
    x = centred(widths)
    c.modules(widths, x, TOP + 2, BARS - 4, long_at=guard_indexes(6, 6) + [4, 6, 52, 54])
    c.text(x - 5, TOP + BARS - 2, '0')
    c.text(x + 10, TOP + BARS + 1, '12345')
    c.text(x + 50, TOP + BARS + 1, '67890')
    c.text(x + sum(widths) + 2, TOP + BARS - 2, '5')


def draw_upce(c):
    digits = [6, 5, 4, 3, 2, 1]
    widths = [1, 1, 1]
    for d, p in zip(digits, 'GLGLLG'):
        widths += ean_digit(d, p)
    widths += [1, 1, 1, 1, 1, 1]
    x = centred(widths)
    c.modules(widths, x, TOP + 2, BARS - 4, long_at=[0, 2, len(widths) - 5, len(widths) - 3, len(widths) - 1])
    c.text(x - 5, TOP + BARS - 2, '0')
    c.text(x + 4, TOP + BARS + 1, '654321')


def draw_ean8(c):
    digits = [1, 2, 3, 4, 5, 6, 7, 0]
    widths = ean_widths(digits[:4], digits[4:], 'LLLL')
    x = centred(widths)
    c.modules(widths, x, TOP + 2, BARS - 4, long_at=guard_indexes(4, 4))
    c.text(x + 4, TOP + BARS + 1, '1234')
    c.text(x + 36, TOP + BARS + 1, '5670')


def draw_codabar(c):
    widths = []
    for ch in 'A1234B':
        widths += [3 if b == '1' else 1 for b in CODABAR[ch]] + [1]
    widths = widths[:-1]
    c.modules(widths, centred(widths), TOP, BARS)
    c.text(52, TOP + BARS + 2, 'A1234B')


def draw_code128(c, fnc1):
    r = Random(128 + fnc1)
    widths = [2, 1, 1, 2, 3, 2]                 # start C
    if fnc1:
        widths += [4, 1, 1, 1, 3, 1]            # FNC1
    for _ in range(5):
        while True:
            w = [1 + r.bit() + r.bit() for _ in range(6)]
            if sum(w) == 11:
                break
        widths += w
    widths += [2, 3, 3, 1, 1, 1, 2]             # stop
    x = centred(widths)
    c.modules(widths, x, TOP, BARS)
    c.text(x + 6, TOP + BARS + 2, '0112345' if fnc1 else '12345678')


def draw_postnet(c):
    pattern = '1' + ''.join(POSTNET[int(d)] for d in '123455') + '1'
    x = (SIZE - len(pattern) * 3) // 2
    for i, bit in enumerate(pattern):
        h = 14 if bit == '1' else 6
        c.rect(x + 3 * i, TOP + 30 - h, 1, h)


def draw_laser(c):
    # The laser code's narrow and wide bars, as a disc reader's label shows them.
    digits = '3579135'
    widths = [1, 1, 1, 1]
    for d in digits:
        widths += wide_narrow(ITF[int(d)])
    widths += [3, 1, 1]
    x = centred(widths)
    c.modules(widths, x, TOP, BARS)
    c.text(x + 6, TOP + BARS + 2, digits)


def draw_customer(c):
    # One filler fewer than the twenty positions: the picture is 128 pixels wide.
    code = ['STC'] + list('1234567321') + ['CC4'] * 9 + ['5', 'SPC']
    bars = ''.join(CUSTOMER.get(ch, CUSTOMER['0']) for ch in code)
    x = (SIZE - len(bars) * 2) // 2
    for i, b in enumerate(bars):
        top, h = {'1': (0, 12), '2': (0, 8), '3': (4, 8), '4': (4, 4)}[b]
        c.rect(x + 2 * i, TOP + 14 + top, 1, h)


def draw_pdf417(c):
    r = Random(417)
    rows, x0, unit = 8, 6, 1
    for row in range(rows):
        y = TOP + 4 + row * 4
        x = c.modules([8, 1, 1, 1, 1, 1, 1, 3], x0, y, 4)  # start pattern
        for _ in range(5):
            w = [1 + r.bit() + r.bit() for _ in range(8)]
            x = c.modules(w, x + 1, y, 4)
        c.modules([7, 1, 1, 3, 1, 1, 1, 2, 1], x + 1, y, 4)  # stop pattern


def finder(c, x, y, u):
    c.rect(x, y, 7 * u, 7 * u)
    for yy in range(y + u, y + 6 * u):
        for xx in range(x + u, x + 6 * u):
            c.ink[yy][xx] = False
    c.rect(x + 2 * u, y + 2 * u, 3 * u, 3 * u)


def matrix(c, x, y, n, u, seed, keep):
    r = Random(seed)
    for j in range(n):
        for i in range(n):
            if r.bit() and keep(i, j):
                c.rect(x + i * u, y + j * u, u, u)


def draw_qr(c, micro):
    if micro:
        n, u = 11, 4
    else:
        n, u = 21, 2
    x, y = (SIZE - n * u) // 2, BOTTOM - n * u
    def free(i, j):
        near = lambda a, b: a < 8 and b < 8
        if micro:
            return not near(i, j) and i != 0 and j != 0
        return not (near(i, j) or near(n - 1 - i, j) or near(i, n - 1 - j)) and i != 6 and j != 6
    matrix(c, x, y, n, u, 783 + micro, free)
    finder(c, x, y, u)
    if not micro:
        finder(c, x + (n - 7) * u, y, u)
        finder(c, x, y + (n - 7) * u, u)
    for k in range(8, n - 8 if not micro else n, 2):   # timing patterns
        if micro:
            c.rect(x + k * u, y, u, u)
            c.rect(x, y + k * u, u, u)
        else:
            c.rect(x + k * u, y + 6 * u, u, u)
            c.rect(x + 6 * u, y + k * u, u, u)


def draw_datamatrix(c):
    n, u = 16, 3
    x, y = (SIZE - n * u) // 2, BOTTOM - n * u
    matrix(c, x, y, n, u, 784, lambda i, j: 0 < i < n - 1 and 0 < j < n - 1)
    c.rect(x, y, u, n * u)                      # solid left and bottom
    c.rect(x, y + (n - 1) * u, n * u, u)
    for k in range(0, n, 2):                    # alternating top and right
        c.rect(x + k * u, y, u, u)
        c.rect(x + (n - 1) * u, y + (n - 1 - k) * u, u, u)


def draw_databar(c):
    r = Random(18)
    widths = [1, 1]
    for part in range(4):
        if part in (1, 2):
            widths += [3, 8, 3, 1, 1]           # finder pattern
        for _ in range(4):
            widths += [1 + r.bit() + r.bit() * 2]
    widths += [1, 1]
    unit = max(1, 120 // sum(widths))
    x = centred(widths, unit)
    c.modules(widths, x, TOP, BARS - 6, unit)
    c.text(x + 4, TOP + BARS, '0112345678901')


def draw_maxicode(c):
    r = Random(787)
    cx, cy = SIZE // 2, TOP + 24
    for row in range(16):
        for col in range(15):
            x = 34 + col * 4 + (2 if row % 2 else 0)
            y = TOP + row * 3
            if (x - cx) ** 2 + (y - cy) ** 2 < 121:
                continue
            if r.bit():
                c.rect(x, y, 3, 2)
    for radius in (10, 6, 2):                    # the bullseye
        for yy in range(cy - radius, cy + radius + 1):
            for xx in range(cx - radius, cx + radius + 1):
                d2 = (xx - cx) ** 2 + (yy - cy) ** 2
                if (radius - 1.5) ** 2 <= d2 <= radius ** 2:
                    c.ink[yy][xx] = True


def picture(n):
    c = Cell()
    draw = {
        0: draw_code39, 1: draw_itf, 2: draw_upca, 3: draw_upce,
        4: lambda c: draw_ean13(c, [4, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4]),
        5: draw_ean8, 6: draw_codabar, 7: lambda c: draw_code128(c, 0), 8: lambda c: draw_code128(c, 1),
        9: draw_postnet, 10: draw_laser,
        11: lambda c: draw_ean13(c, [9, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 6], x=3, addon=[1, 2]),
        # Wider than the picture: the main symbol's left edge is cut.
        12: lambda c: draw_ean13(c, [9, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 6], x=-22, addon=[5, 1, 2, 3, 4]),
        13: draw_customer, 14: draw_pdf417, 15: lambda c: draw_qr(c, 0), 16: draw_datamatrix,
        17: lambda c: draw_qr(c, 1), 18: draw_databar, 19: draw_maxicode,
    }[n]
    draw(c)
    return c


def main():
    cells = [picture(n) for n in range(20)]
    for name, first in (('bcdsamples0.bmp', 0), ('bcdsamples1.bmp', 10)):
        strip = cells[first:first + 10]
        with open(name, 'wb') as f:
            f.write(bmp_1bit(10 * SIZE, SIZE, lambda x, y: strip[x // SIZE].ink[y][x % SIZE]))


if __name__ == '__main__':
    main()
