#!/usr/bin/env python3
"""Background themes and table cell formatting as a user meets them: under a real X server, with
mouse and keys, against a private spooler. Each journey checks the saved file and, for the
theme, what the window shows and what the printed job holds.

    themes_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Shot, run, wait_until  # noqa: E402
from editor_journeys import (BOLD_BUTTON, SELECT_TOOL, check, click_in, client_origin, menu,  # noqa: E402
                             new_label, open_label, paper_of, read_label_xml)
from holes_journeys import drag  # noqa: E402
from object_journeys import FIRST_CELL, TEXT_TOOL, save_as  # noqa: E402
import editor_journeys  # noqa: E402

SECOND_CELL = (FIRST_CELL[0] + 112, FIRST_CELL[1])  # the middle of the first row's second cell
LOWER_CELL = (FIRST_CELL[0], FIRST_CELL[1] + 42)    # the middle of the second row's first cell
TEXT_PAGE = (217, 70)                               # the Express bar's "Szöveg"
THEME_TEXT = "Keret 58"
FORMAT_LIST = (130, 279)                            # the paper page's format list
LABEL_AREA = (290, 150, 700, 600)                   # the label window's paper and around (x, y, w, h)


def text_weights(xml):
    """The text and font weight of every text object of the label, cell texts too."""
    out = {}
    for m in re.finditer(r"<text:text>(.*?)</text:text>", xml, re.S):
        data = re.search(r"<vx:data>([^<]*)", m.group(1))
        weight = re.search(r'<text:logFont [^>]*weight="(\d+)"', m.group(1))
        out[data.group(1) if data else ""] = int(weight.group(1)) if weight else 0
    return out


def journey_bold_cells(desk, state):
    """A 2 x 2 table with texts in three cells; in cell editing the first row dragged over, then
    the command bar's text step and Bold of its page: saved, both texts of that row are bold and
    kept, the text of the second row is not bold."""
    win = new_label(desk, state)
    menu(desk, win, "alt+b", "t")
    desk.wait_window("Táblázat")
    desk.settle(0.5)
    desk.key("Return")
    desk.wait_no_window("Táblázat")
    desk.settle(0.8)
    click_in(desk, win, TEXT_TOOL)
    click_in(desk, win, FIRST_CELL)
    desk.type("A58")
    desk.key("Tab")
    desk.type("B58")
    click_in(desk, win, LOWER_CELL)
    desk.type("C58")
    click_in(desk, win, SELECT_TOOL)
    desk.settle(0.5)
    # A click selects the table, a second one edits its cells; a drag takes the first row.
    click_in(desk, win, SECOND_CELL)
    desk.settle(0.5)
    click_in(desk, win, FIRST_CELL)
    desk.settle(0.5)
    ox, oy = client_origin(desk, win)
    drag(desk, (ox + FIRST_CELL[0], oy + FIRST_CELL[1]), (ox + SECOND_CELL[0], oy + SECOND_CELL[1]))
    desk.settle(0.5)
    # The Express bar's text page, and its bold button.
    click_in(desk, win, TEXT_PAGE)
    desk.settle(0.8)
    click_in(desk, win, BOLD_BUTTON)
    desk.settle(0.5)
    path = save_as(desk, win, "cells.lbx")
    weights = text_weights(read_label_xml(path))
    check(set(weights) >= {"A58", "B58", "C58"}, "the file keeps the three cell texts: %r" % weights)
    check(weights["A58"] >= 700 and weights["B58"] >= 700, "both cells of the dragged row are bold: %r" % weights)
    check(weights["C58"] < 700, "the cell outside the drag stays as it was: %r" % weights)


def is_frame_green(r, g, b):
    return abs(r - 30) < 25 and abs(g - 140) < 25 and abs(b - 60) < 25


def frame_pixels(desk, win):
    """How many samples of the label window show the double frame's green."""
    ox, oy = client_origin(desk, win)
    area = (ox + LABEL_AREA[0], oy + LABEL_AREA[1], LABEL_AREA[2], LABEL_AREA[3])
    return desk.shot().count(area, is_frame_green, 1)


def journey_theme(desk, state):
    """A theme chosen for a new label in the paper page's format list: it shows around the
    label; saved, the file names it; reopened, it shows again; printed, the job holds the
    label and not the frame, which is the screen's."""
    win = new_label(desk, state)
    check(frame_pixels(desk, win) == 0, "no frame before a theme is chosen")
    # The list: "Normál formátum", then the tape's themes; the first theme is the double frame.
    click_in(desk, win, FORMAT_LIST)
    desk.settle(0.4)
    desk.key("Down", "Return")
    shown = wait_until("the frame around the label", lambda: frame_pixels(desk, win) > 200 or None, 10)
    check(shown, "the double frame shows around the label")
    menu(desk, win, "alt+b", "Return")
    desk.type(THEME_TEXT)
    click_in(desk, win, SELECT_TOOL)
    path = save_as(desk, win, "theme.lbx")
    paper = paper_of(read_label_xml(path))
    check('backgroundTheme="11"' in paper, "the saved paper names the theme: " + paper)
    menu(desk, win, "alt+f", "b")
    wait_until("the label window to close", lambda: "theme" not in desk.title(win), 10)
    open_label(desk, path)
    wait_until("the frame around the reopened label", lambda: frame_pixels(desk, win) > 200 or None, 10)
    desk.activate(win)
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("Return")
    pdf = desk.take_job("q-l62")
    check(THEME_TEXT in run(["pdftotext", pdf, "-"]), "the job holds the label's text")
    base = os.path.join(tempfile.mkdtemp(dir=desk.tmp), "page")
    run(["pdftoppm", "-r", "72", "-singlefile", pdf, base])
    with open(base + ".ppm", "rb") as f:
        page = Shot(f.read())
    # The tape took the length of the theme's inside (1 inch, 72 pixels) across its own width.
    check(abs(min(page.width, page.height) - 72) <= 2, "the job's page has the theme's length: %dx%d"
          % (page.width, page.height))
    ink = page.count((0, 0, page.width, page.height), lambda r, g, b: r < 100 and g < 100 and b < 100, 1)
    green = page.count((0, 0, page.width, page.height), is_frame_green, 1)
    check(ink > 20 and green == 0, "the page shows the text and not the frame: %d dark, %d green" % (ink, green))


JOURNEYS = [("bold_cells", journey_bold_cells), ("theme", journey_theme)]

if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
