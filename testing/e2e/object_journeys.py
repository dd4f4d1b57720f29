#!/usr/bin/env python3
"""Tables, new texts and the paste as a user meets them: under a real X server, with mouse and
keys, against a private spooler. Each journey checks the saved file, and the table's also what
the screen shows at once and what the printed job holds.

    object_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import run, wait_until  # noqa: E402
from editor_journeys import (SELECT_TOOL, check, click_in, client_origin, menu, new_label,  # noqa: E402
                             read_label_xml)
import editor_journeys  # noqa: E402

CELL_TEXT = "Cella 58"
PASTED = "Copy 58"
# Places in the label window (client coordinates of the main window, maximised on 1280 x 1024).
TEXT_TOOL = (323, 126)          # the horizontal text tool
TEXT_TOOL_MENU = (342, 126)     # the arrow beside it: horizontal, vertical, arranged text
VERTICAL_ITEM = (390, 169)      # "Függőleges szöveg" in that menu
LANDSCAPE = (69, 432)           # the paper page's "Vízszintes"
FIRST_CELL = (418, 244)         # the middle of a new 2 x 2 table's first cell
FIRST_CELL_BOX = (369, 230, 98, 36)  # inside that cell, clear of its borders (x, y, w, h)
FIRST_TEXT = (400, 304)




def save_as(desk, win, name):
    path = os.path.join(desk.tmp, name)
    desk.activate(win)
    desk.key("ctrl+s")
    desk.wait_window("Save As|Mentés")
    desk.settle()
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    wait_until("the saved file " + name, lambda: os.path.exists(path), 15)
    desk.settle(0.5)
    return path


def lengths(attrs, *names):
    return [float(re.search(r'%s="(-?[\d.]+)pt"' % n, attrs).group(1)) for n in names]


def text_frames(xml):
    """(x, y, width, height, vertical, data) of every text object of the label, cell texts too."""
    out = []
    for m in re.finditer(r"<text:text>(.*?)</text:text>", xml, re.S):
        t = m.group(1)
        style = re.search(r"<vx:objectStyle [^>]*>", t).group(0)
        vertical = re.search(r'<text:textStyle [^>]*vertical="(\w+)"', t).group(1) == "true"
        data = re.search(r"<vx:data>([^<]*)", t)
        out.append(tuple(lengths(style, "x", "y", "width", "height")) + (vertical, data.group(1) if data else ""))
    return out


def paper_extent(xml):
    """The paper's width and height on the screen's axes, in points."""
    paper = re.search(r"<style:paper [^>]*/>", xml).group(0)
    w, h = lengths(paper, "width", "height")
    return (h, w) if 'orientation="landscape"' in paper else (w, h)


def journey_table_cell_text(desk, state):
    """Insert > Table, the text tool into the first cell, typed: the text shows in the cell at
    once; saved, the file holds it once in a frame of the cell's width; reopened and printed,
    the job holds it once."""
    win = new_label(desk, state)
    menu(desk, win, "alt+b", "t")
    desk.wait_window("Táblázat")
    desk.settle(0.5)
    desk.key("Return")
    desk.wait_no_window("Táblázat")
    desk.settle(0.8)
    click_in(desk, win, TEXT_TOOL)
    click_in(desk, win, FIRST_CELL)
    desk.type(CELL_TEXT)
    desk.settle(0.5)
    click_in(desk, win, SELECT_TOOL)
    desk.settle(0.5)
    ox, oy = client_origin(desk, win)
    box = (ox + FIRST_CELL_BOX[0], oy + FIRST_CELL_BOX[1], FIRST_CELL_BOX[2], FIRST_CELL_BOX[3])
    ink = desk.shot().count(box, lambda r, g, b: r < 80 and g < 80 and b < 80, 1)
    check(ink > 40, "the typed text shows in the cell at once (%d dark pixels)" % ink)
    path = save_as(desk, win, "table.lbx")
    xml = read_label_xml(path)
    check(xml.count(CELL_TEXT) == 1, "the file holds the cell's text once")
    cell = [f for f in text_frames(xml) if f[5] == CELL_TEXT]
    check(cell and cell[0][2] > 40, "the cell's text has the cell's width, not none: %r" % cell)
    # Closed, reopened and printed.
    menu(desk, win, "alt+f", "b")
    wait_until("the label window to close", lambda: "table" not in desk.title(win), 10)
    desk.key("ctrl+o")
    desk.wait_window("Open|Megnyitás")
    desk.settle()
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    desk.wait_no_window("Open|Megnyitás")
    # The reopened label opens in a window of its own.
    desk.settle(1.5)
    desk.activate(win)
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("Return")
    pdf = desk.take_job("q-l62")
    text = run(["pdftotext", pdf, "-"])
    check(text.count(CELL_TEXT) == 1, "the printed job holds the cell's text once: %r" % text[:200])


def journey_vertical_and_two_texts(desk, state):
    """On the 62 mm tape turned landscape: a new text made vertical by the vertical text tool,
    then a second new text; saved, both lie inside the paper and apart."""
    win = new_label(desk, state)
    click_in(desk, win, LANDSCAPE)
    desk.settle(0.8)
    menu(desk, win, "alt+b", "Return")
    click_in(desk, win, TEXT_TOOL_MENU)
    desk.settle(0.4)
    click_in(desk, win, VERTICAL_ITEM)
    desk.settle(0.4)
    desk.type("Fent")
    click_in(desk, win, SELECT_TOOL)
    menu(desk, win, "alt+b", "Return")
    desk.type("Mellette")
    click_in(desk, win, SELECT_TOOL)
    xml = read_label_xml(save_as(desk, win, "texts.lbx"))
    check('orientation="landscape"' in xml, "the paper is landscape")
    frames = text_frames(xml)
    check([f[5] for f in frames] == ["Fent", "Mellette"], "the two texts: %r" % frames)
    check(frames[0][4], "the first text writes vertically")
    pw, ph = paper_extent(xml)
    for x, y, w, h, _, name in frames:
        check(x >= 0 and y >= 0 and x + w <= pw and y + h <= ph,
              "%s lies inside the paper (%.1f x %.1f pt): %r" % (name, pw, ph, (x, y, w, h)))
    a, b = frames
    apart = a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1]
    check(apart, "the texts do not overlap: %r" % frames)


def journey_paste_undo(desk, state):
    """A text copied and pasted twice, then Ctrl+Z: the saved label holds the text and one
    pasted copy."""
    win = new_label(desk, state)
    menu(desk, win, "alt+b", "Return")
    desk.type(PASTED)
    click_in(desk, win, SELECT_TOOL)
    click_in(desk, win, FIRST_TEXT)
    desk.settle(0.4)
    desk.key("ctrl+c")
    desk.key("ctrl+v")
    desk.settle(0.4)
    desk.key("ctrl+v")
    desk.settle(0.4)
    desk.key("ctrl+z")
    desk.settle(0.4)
    xml = read_label_xml(save_as(desk, win, "paste.lbx"))
    n = len([f for f in text_frames(xml) if f[5] == PASTED])
    check(n == 2, "Ctrl+Z took the second pasted copy away: %d texts in the file" % n)


JOURNEYS = [("table_cell_text", journey_table_cell_text),
            ("vertical_and_two_texts", journey_vertical_and_two_texts),
            ("paste_undo", journey_paste_undo)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__))
