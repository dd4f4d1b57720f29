#!/usr/bin/python3
"""Writes the four sample face fonts "QU Face J1" to "QU Face J4" (qufacej1.ttf .. qufacej4.ttf)
beside this script, for the face montage.

Sample data: every glyph is a simple outline computed from its part and variant number, made
for this project. Each font has a symbol cmap (platform 3, encoding 0) at U+F000 + code with the
character ranges of the montage's part table (a part's variant v is its first character + v - 1):

  J1  head 191-244, head fills 128-181, nose 33-75, wrinkles and beard 76-107,
      the head's base 0x7D, sunburn 0x7E and age lines 0x77-0x7B
  J2  eyebrows 33-97, eyeglasses 103-122, right eye 128-223, right ear 241-254, its fills 227-240
  J3  bangs 33-118, hair 128-236
  J4  mouth 33-104, others 109-119, left eye 128-223, left ear 241-254, its fills 227-240

A glyph fills its part's box: its ink lies between the baseline (0) and the ascent (800), across
the whole advance (800). Needs Debian's python3-fonttools.
"""
import math
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000
ASC = 800
ADV = 800


def ellipse(cx, cy, rx, ry, e=2.0, steps=40, hole=False):
    """A superellipse, clockwise in font units (y up) unless it is a hole."""
    pts = []
    for i in range(steps):
        a = -2 * math.pi * i / steps
        if hole:
            a = -a
        c, s = math.cos(a), math.sin(a)
        x = math.copysign(abs(c) ** (2 / e), c)
        y = math.copysign(abs(s) ** (2 / e), s)
        pts.append((round(cx + x * rx), round(cy + y * ry)))
    return pts


def ring(cx, cy, rx, ry, width, e=2.0):
    return [ellipse(cx, cy, rx, ry, e), ellipse(cx, cy, max(rx - width, 5), max(ry - width, 5), e, hole=True)]


def rect(l, b, r, t):
    return [(l, b), (l, t), (r, t), (r, b)]


def arc_band(cx, cy, rx, ry, width, a0, a1, steps=16):
    """A thick arc from angle a0 to a1 (degrees, counter-clockwise)."""
    outer, inner = [], []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        outer.append((round(cx + rx * math.cos(a)), round(cy + ry * math.sin(a))))
        inner.append((round(cx + (rx - width) * math.cos(a)), round(cy + (ry - width) * math.sin(a))))
    return [list(reversed(outer)) + inner]


# ---- designs by part ------------------------------------------------------------------------
# n counts the variants of a part from 0.

def head(n):
    return ring(400, 400, 390, 395, 26 + (n % 3) * 8, 1.8 + (n % 6) * 0.3)


def head_fill(n):
    return [ellipse(400, 400, 370, 375, 1.8 + (n % 6) * 0.3)]


def hair(n):
    grow = (n % 5) * 12
    top = 800 - (n % 4) * 20
    return arc_band(400, 380 - grow, 400, top - 380 + grow, 90 + (n % 7) * 25, 0, 180, 24)


def bangs(n):
    teeth = 3 + n % 6
    depth = 120 + (n // 6 % 5) * 40
    pts = [(0, ASC), (ADV, ASC)]
    for i in range(teeth, -1, -1):
        x = ADV * i / teeth
        pts.append((round(x), ASC - (depth if i % 2 else depth // 3)))
    return [list(reversed(pts))]


def eyebrows(n):
    lift = (n % 5) * 30
    thick = 50 + (n // 5 % 4) * 25
    out = []
    for cx in (180, 620):
        out += arc_band(cx, 300 - lift, 170, 380 + lift, thick, 30, 150, 10)
    return out


def eye(n):
    rx, ry = 380, 200 + (n % 6) * 30
    shapes = ring(400, 400, rx, ry, 40, 2.0 + (n % 4) * 0.5)
    pupil = 80 + (n // 6 % 5) * 20
    shapes.append(ellipse(400 + (n % 3 - 1) * 60, 400, pupil, pupil, steps=20))
    return shapes


def ear(n):
    return arc_band(400, 400, 380, 390, 60 + (n % 4) * 20, -80, 80 + (n % 3) * 20, 14)


def ear_fill(n):
    return [ellipse(400, 400, 360, 370, 2.0 + (n % 4) * 0.3)]


def nose(n):
    w = 60 + (n % 5) * 25
    h = 500 + (n // 5 % 4) * 70
    return [[(400 - w // 2, 80), (400 - w // 2, 80 + h), (400 + w // 2, 80 + h), (400 + w // 2, 260),
             (700, 120), (700, 40), (150, 40), (150, 80)]]


def mouth(n):
    smile = (n % 5 - 2) * 60
    return arc_band(400, 500 + smile, 380, 300 + abs(smile), 50 + (n // 5 % 4) * 20,
                    200 if smile >= 0 else 20, 340 if smile >= 0 else 160, 16)


def wrinkles(n):
    if n < 16:  # lines across the cheeks
        out = []
        for i in range(1 + n % 4):
            y = 500 + i * 70
            out.append(rect(60, y, 260, y + 18))
            out.append(rect(540, y, 740, y + 18))
        return out
    # a beard: a band along the bottom
    return arc_band(400, 700, 400, 700 - (n % 5) * 40, 120 + (n % 4) * 40, 190, 350, 20)


def glasses(n):
    e = 2.0 + (n % 4) * 1.2
    r = 170 + (n % 3) * 20
    out = ring(200, 400, r, r - 30, 35, e) + ring(600, 400, r, r - 30, 35, e)
    out.append(rect(200 + r - 10, 430, 600 - r + 10, 470))
    return out


def others(n):
    if n % 2 == 0:  # a hat
        return [rect(80, 560, 720, 620), rect(220, 620, 580, 800 - (n % 3) * 40)]
    pts = []
    for i in range(10):
        a = math.pi / 2 + math.pi * i / 5
        rr = 380 if i % 2 == 0 else 150
        pts.append((round(400 + rr * math.cos(a)), round(400 + rr * math.sin(a))))
    return [list(reversed(pts))]


def head_base(_):
    return [ellipse(400, 400, 395, 398)]


def sunburn(_):
    return [ellipse(200, 330, 70, 40, steps=16), ellipse(600, 330, 70, 40, steps=16)]


def age(n):
    out = []
    for i in range(n + 1):
        out.append(rect(250, 620 + i * 30, 550, 632 + i * 30))
    return out


# font number -> list of (first code, count, design)
FONTS = {
    1: [(191, 54, head), (128, 54, head_fill), (33, 43, nose), (76, 32, wrinkles), (0x7D, 1, head_base),
        (0x7E, 1, sunburn), (0x77, 5, age)],
    2: [(33, 65, eyebrows), (103, 20, glasses), (128, 96, eye), (241, 14, ear), (227, 14, ear_fill)],
    3: [(33, 86, bangs), (128, 109, hair)],
    4: [(33, 72, mouth), (109, 11, others), (128, 96, eye), (241, 14, ear), (227, 14, ear_fill)],
}


def build(number):
    family = "QU Face J%d" % number
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    cmap = {0xF020: "space"}
    for first, count, design in FONTS[number]:
        for n in range(count):
            code = first + n
            name = "c%03d" % code
            pen = TTGlyphPen(None)
            for contour in design(n):
                pen.moveTo(contour[0])
                for p in contour[1:]:
                    pen.lineTo(p)
                pen.closePath()
            glyphs[name] = pen.glyph()
            cmap[0xF000 + code] = name
    names = [".notdef", "space"] + sorted(n for n in glyphs if n not in (".notdef", "space"))
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    metrics = {}
    for n in names:
        g = glyf[n]
        g.recalcBounds(glyf)
        metrics[n] = (ADV, g.xMin if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASC, descent=-200)
    fb.setupCharacterMap(cmap)
    # Only the symbol cmap (3, 0), as symbol fonts have.
    tables = [t for t in fb.font["cmap"].tables if t.platformID == 3]
    for table in tables:
        table.platEncID = 0
    fb.font["cmap"].tables = tables
    fb.setupNameTable({"familyName": family, "styleName": "Regular",
                       "uniqueFontIdentifier": family + " sample", "fullName": family,
                       "psName": "QUFaceJ%d" % number, "version": "Version 1.000 sample data"})
    codes = [c - 0xF000 for c in cmap]
    fb.setupOS2(sTypoAscender=ASC, sTypoDescender=-200, usWinAscent=ASC, usWinDescent=200, xAvgCharWidth=ADV,
                ulCodePageRange1=1 << 31, usFirstCharIndex=0xF000 + min(codes), usLastCharIndex=0xF000 + max(codes))
    fb.setupPost()
    fb.font["head"].created = fb.font["head"].modified = 0x7C259DC0  # fixed: 2000-01-01
    fb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "qufacej%d.ttf" % number))


def main():
    for number in FONTS:
        build(number)


if __name__ == "__main__":
    main()
