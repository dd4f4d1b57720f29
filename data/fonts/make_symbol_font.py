#!/usr/bin/python3
"""Writes the sample symbol font "DE Rodevozi 1" (DERodevozi1.ttf) beside this script.

Sample data: the glyphs are simple geometric pictograms computed from a few parameters, made
for this project. The font has a symbol cmap (platform 3, encoding 0) with the codes the
picker offers for the "DE Rodevozi" fonts: 33-126 and 161-233, at U+F021.. as symbol fonts
map them. Needs Debian's python3-fonttools.
"""
import math
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "DE Rodevozi 1"
FILE = "DERodevozi1.ttf"
EM = 1000
CODES = list(range(33, 127)) + list(range(161, 234))


def polygon(pen, points):
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def regular(cx, cy, r, n, turn=0.0, inner=None):
    """A regular polygon, or a star when inner (the inner radius) is given. Clockwise."""
    pts = []
    steps = n * 2 if inner else n
    for i in range(steps):
        a = turn + 2 * math.pi * i / steps
        rr = (inner if (inner and i % 2) else r)
        pts.append((round(cx + rr * math.sin(a)), round(cy + rr * math.cos(a))))
    return pts


def glyph_for(index):
    """Pictogram number index: the shape by index mod 6, its size and turn by the rest."""
    pen = TTGlyphPen(None)
    kind = index % 6
    step = index // 6
    r = 300 + (step % 4) * 40
    turn = (step % 5) * math.pi / 10
    cx, cy = 400, 350
    if kind == 0:
        polygon(pen, regular(cx, cy, r, 5, turn, inner=r * 0.4))
    elif kind == 1:
        polygon(pen, regular(cx, cy, r, 3 + step % 6, turn))
    elif kind == 2:
        # An arrow pointing in one of eight directions.
        a = (step % 8) * math.pi / 4
        shaft = [(-60, -r), (60, -r), (60, r * 0.2), (180, r * 0.2), (0, r), (-180, r * 0.2), (-60, r * 0.2)]
        pts = [(round(cx + x * math.cos(a) + y * math.sin(a)), round(cy - x * math.sin(a) + y * math.cos(a))) for x, y in shaft]
        polygon(pen, list(reversed(pts)))
    elif kind == 3:
        polygon(pen, regular(cx, cy, r, 24, 0))
        polygon(pen, list(reversed(regular(cx, cy, r * 0.55, 24, 0))))
    elif kind == 4:
        w = r * (0.5 + (step % 3) * 0.2)
        polygon(pen, [(round(cx - w), round(cy - r)), (round(cx - w), round(cy + r)), (round(cx + w), round(cy + r)), (round(cx + w), round(cy - r))])
    else:
        polygon(pen, regular(cx, cy, r, 4 + step % 4, turn, inner=r * 0.55))
    return pen.glyph()


def main():
    names = [".notdef", "space"] + ["sym%03d" % c for c in CODES]
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0xF020: "space"}
    cmap.update({0xF000 + c: "sym%03d" % c for c in CODES})
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    for i, c in enumerate(CODES):
        glyphs["sym%03d" % c] = glyph_for(i)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    metrics = {}
    for n in names:
        g = glyf[n]
        g.recalcBounds(glyf)
        metrics[n] = (500 if n == ".notdef" else 800, g.xMin if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupCharacterMap(cmap)
    # The only cmap is the symbol one (3, 0): fontBuilder's Unicode tables go.
    tables = [t for t in fb.font["cmap"].tables if t.platformID == 3]
    for table in tables:
        table.platEncID = 0
    fb.font["cmap"].tables = tables
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular",
                       "uniqueFontIdentifier": FAMILY + " sample", "fullName": FAMILY,
                       "psName": "DERodevozi1", "version": "Version 1.000 sample data"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                ulCodePageRange1=1 << 31, usFirstCharIndex=0xF020, usLastCharIndex=0xF0E9)
    fb.setupPost()
    fb.font["head"].created = fb.font["head"].modified = 0x7C259DC0  # fixed: 2000-01-01
    fb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), FILE))


if __name__ == "__main__":
    main()
