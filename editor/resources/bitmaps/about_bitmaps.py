# Draws the face of the about box and splash (our own drawing): python3 about_bitmaps.py
# 482 x 295, 16 colours; magenta outside the rounded outline is not part of the window.
import struct
W, H, R = 482, 295, 22
MAGENTA = (255, 0, 255)
BLUES = [(20 + 6 * i, 50 + 9 * i, 120 + 9 * i) for i in range(10)]
PANEL = (236, 242, 250)
EDGE = (60, 80, 130)
WHITE = (255, 255, 255)
GOLD = (230, 180, 40)
PAL = [MAGENTA] + BLUES + [PANEL, EDGE, WHITE, GOLD, (0, 0, 0)]

def inside(x, y, w, h, r):
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def pixel(x, y):
    if not inside(x, y, W, H, R):
        return 0
    if not inside(x - 2, y - 2, W - 4, H - 4, R - 2):
        return PAL.index(EDGE)
    if y < 150:
        # The mark: a white label with a gold stripe at the left of the blue band.
        if 30 <= x < 130 and 35 <= y < 115 and inside(x - 30, y - 35, 100, 80, 10):
            return PAL.index(GOLD) if 50 <= y < 62 else PAL.index(WHITE)
        return 1 + min(9, y * 10 // 150)
    if y < 153:
        return PAL.index(GOLD)
    return PAL.index(PANEL)

row = ((W * 4 + 31) // 32) * 4
data = bytearray()
for y in range(H - 1, -1, -1):
    line = bytearray(row)
    for x in range(W):
        v = pixel(x, y)
        line[x // 2] |= v << (4 if x % 2 == 0 else 0)
    data += line
pal = b''.join(struct.pack('BBBB', c[2], c[1], c[0], 0) for c in PAL)
off = 14 + 40 + len(pal)
hdr = struct.pack('<2sIHHI', b'BM', off + len(data), 0, 0, off)
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 4, 0, len(data), 2835, 2835, 16, 16)
open('aboutface.bmp', 'wb').write(hdr + info + pal + bytes(data))
