#!/usr/bin/env python3
"""The editor's dialogs as a new user meets them: under a real X server, with mouse and keys,
against a private spooler. Each journey checks what the user would check: the printed job read
back, the window's pixels before and after a click.

    dialog_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import run  # noqa: E402
from editor_journeys import check, click_in, client_origin, menu, new_label  # noqa: E402
import editor_journeys  # noqa: E402

SELECT_TOOL = (296, 126)        # the label window's select tool
FIRST_TEXT = (400, 304)         # the first text of a new label
NEW_PAGE = (277, 943)           # the page tabs' "+"
RULER_STRIP = (290, 150, 980, 14)        # the horizontal ruler (x, y, width, height)
PAPER_PAGE_BOXES = (40, 320, 200, 95)     # the Express bar's paper page with its length boxes
PREVIEW_AREA = (300, 260, 900, 600)       # where the preview shows the page
PREVIOUS_PAGE = (818, 182)      # the preview bar's "Előző lap" (Alt+E opens the Tools menu)
NEXT_PAGE = (975, 182)          # its "Következő lap"
FONT_TAB = (122, 36)            # the text sheet's font tab, from its client origin
FACE_ARROW = (193, 85)          # the arrow of the font page's face box, from the sheet's client origin
FACE_LIST = (30, 100, 160, 90)   # below the face box: where its list opens
GENERAL_TAB = (50, 26)          # the options sheet's first tab, from its client origin
UNIT_BOX = (265, 188)           # its unit box
UNIT_MM_ITEM = (212, 167)       # the box's list open: its first item, millimetres
MONTHS = ("január", "február", "március", "április", "május", "június", "július", "augusztus",
          "szeptember", "október", "november", "december")




def insert_text(desk, win, text):
    menu(desk, win, "alt+b", "Return")
    desk.type(text)
    click_in(desk, win, SELECT_TOOL)


def area_of(desk, win, rect):
    ox, oy = client_origin(desk, win)
    return (ox + rect[0], oy + rect[1], rect[2], rect[3])


def pixels(desk, rect):
    """The sampled pixels of a rectangle of the screen, to compare two moments."""
    shot = desk.shot()
    x0, y0, w, h = rect
    return [shot.pixel(x, y) for y in range(y0, y0 + h, 2) for x in range(x0, x0 + w, 2)]


def differing(a, b):
    return sum(1 for p, q in zip(a, b) if p != q)




# ---- the journeys

def journey_print_properties(desk, state):
    """Print dialog > Tulajdonságok: the printer's own options; a narrower tape chosen there is
    the tape the job comes out on."""
    win = new_label(desk, state)
    insert_text(desk, win, "Kis")
    desk.key("ctrl+p")
    desk.wait_window("^Nyomtatás$")
    desk.settle()
    desk.key("alt+t")
    props = desk.wait_window("q-l62 tulajdonságai", 10)
    desk.activate(props)
    # The paper box has the focus: the next paper of the queue, 29 mm.
    desk.key("Down")
    desk.key("Return")
    desk.wait_no_window("q-l62 tulajdonságai")
    dlg = desk.wait_window("^Nyomtatás$")
    desk.activate(dlg)
    desk.key("Return")
    pdf = desk.take_job("q-l62")
    info = run(["pdfinfo", pdf])
    size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
    check(size, "the job has a page size: " + info)
    check(abs(float(size.group(1)) - 82) < 2, "the job is on the 29 mm tape (82 pt wide): " + size.group(0))
    check("Kis" in run(["pdftotext", pdf, "-"]), "the job holds the label's text")


def journey_preview_pages(desk, state):
    """A label of two pages: the preview's page buttons show the other page and back."""
    win = new_label(desk, state)
    insert_text(desk, win, "EGY")
    click_in(desk, win, NEW_PAGE)
    desk.settle(1.0)
    insert_text(desk, win, "KETTO KETTO")
    desk.key("ctrl+p")
    desk.wait_window("^Nyomtatás$")
    desk.settle()
    desk.key("alt+n")
    desk.wait_no_window("^Nyomtatás$")
    desk.settle(1.5)
    area = area_of(desk, win, PREVIEW_AREA)
    second = pixels(desk, area)
    # The bar's previous-page button, then its next-page button.
    desk.activate(win)
    click_in(desk, win, PREVIOUS_PAGE)
    desk.settle(1.0)
    first = pixels(desk, area)
    check(differing(first, second) > 100, "the previous page shows another label")
    click_in(desk, win, NEXT_PAGE)
    desk.settle(1.0)
    again = pixels(desk, area)
    check(differing(again, second) < 20, "the next page shows the second label again")
    desk.key("Escape")


def journey_font_combo_arrow(desk, state):
    """The font page of a text's properties: the face box's arrow opens its list."""
    win = new_label(desk, state)
    insert_text(desk, win, "Betu")
    click_in(desk, win, FIRST_TEXT)
    desk.settle()
    menu(desk, win, "alt+o", "Up", "Return")
    sheet = desk.wait_window(" tulajdonságai$", 10)
    desk.settle(1.0)
    click_in(desk, sheet, FONT_TAB)
    desk.settle(0.8)
    below = area_of(desk, sheet, FACE_LIST)
    closed = pixels(desk, below)
    click_in(desk, sheet, FACE_ARROW)
    desk.settle(1.0)
    opened = pixels(desk, below)
    check(differing(closed, opened) > 200, "the face box's list lies open under it")
    desk.key("Escape")
    desk.key("Escape")


def journey_unit_mm(desk, state):
    """Options > unit millimetres: the rulers and the paper page's boxes show it at once."""
    win = new_label(desk, state)
    ruler = area_of(desk, win, RULER_STRIP)
    boxes = area_of(desk, win, PAPER_PAGE_BOXES)
    before_ruler, before_boxes = pixels(desk, ruler), pixels(desk, boxes)
    # The view's context menu: display options, then the general page's unit box.
    click_in(desk, win, (900, 600), 3)
    desk.settle(0.6)
    desk.key("n")
    sheet = desk.wait_window("Opciók", 10)
    desk.settle(1.0)
    click_in(desk, sheet, GENERAL_TAB)
    desk.settle(0.5)
    click_in(desk, sheet, UNIT_BOX)
    desk.settle(0.5)
    click_in(desk, sheet, UNIT_MM_ITEM)
    desk.settle(0.3)
    desk.key("Return")
    desk.wait_no_window("Opciók")
    desk.settle(1.0)
    check(differing(before_ruler, pixels(desk, ruler)) > 30, "the ruler shows millimetres at once")
    check(differing(before_boxes, pixels(desk, boxes)) > 30, "the paper page's boxes show millimetres at once")


def journey_date_in_hungarian(desk, state):
    """Insert > Date/time in the system's long format under the C locale, printed: the date
    speaks the program's language, with the month's Hungarian name."""
    win = new_label(desk, state)
    menu(desk, win, "alt+b", "d")
    dlg = desk.wait_window("Dátum és idő", 10)
    desk.activate(dlg)
    desk.settle(0.5)
    # The dialog offers the system's long date first: OK inserts it.
    desk.key("Return")
    desk.wait_no_window("Dátum és idő")
    desk.settle(0.8)
    desk.activate(win)
    desk.key("ctrl+p")
    printing = desk.wait_window("^Nyomtatás$")
    desk.activate(printing)
    desk.settle()
    desk.key("Return")
    text = run(["pdftotext", desk.take_job("q-l62"), "-"])
    found = re.search(r"(\d{4})\. (\w+) (\d{1,2})\.", text)
    check(found, "the job holds a date of the form '2026. december 17.': " + repr(text[:200]))
    check(found.group(2) in MONTHS, "the month has its Hungarian name: " + found.group(0))


def visible_titles(desk):
    out = run(["xdotool", "search", "--onlyvisible", "--name", "."], env=desk.env, check=False)
    return [desk.title(w) for w in out.split()]


def dark_share(pdf, tmp):
    """The share of dark pixels of the job's first page, rendered in grey."""
    base = os.path.join(tmp, "page")
    run(["pdftoppm", "-gray", "-r", "72", "-f", "1", "-l", "1", pdf, base])
    name = [f for f in os.listdir(tmp) if f.startswith("page") and f.endswith(".pgm")][0]
    with open(os.path.join(tmp, name), "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    pixels = parts[4]
    return sum(1 for p in pixels if p < 100) / max(1, len(pixels))


def journey_clipart_without_question(desk, state):
    """Insert > Clip art on a fresh start: the gallery opens on the shipped clip art with no
    question for its folder, and its first picture goes onto the label and into the job."""
    win = new_label(desk, state)
    menu(desk, win, "alt+b", "c")
    gallery = desk.wait_window("ClipArt galléria", 10)
    desk.settle(1.0)
    titles = visible_titles(desk)
    check(sorted(titles) == sorted([desk.title(win), "ClipArt galléria"]),
          "the gallery is the only window beside the main one: %r" % titles)
    # Its first picture is chosen: OK inserts it.
    desk.activate(gallery)
    desk.key("Return")
    desk.wait_no_window("ClipArt galléria")
    desk.settle(0.8)
    desk.activate(win)
    desk.key("ctrl+p")
    printing = desk.wait_window("^Nyomtatás$")
    desk.activate(printing)
    desk.settle()
    desk.key("Return")
    pages = os.path.join(desk.tmp, "clipart")
    os.makedirs(pages, exist_ok=True)
    share = dark_share(desk.take_job("q-l62"), pages)
    check(share > 0.02, "the job shows the clip art's ink (%.3f of the page dark)" % share)


JOURNEYS = [("print_properties", journey_print_properties), ("preview_pages", journey_preview_pages),
            ("font_combo_arrow", journey_font_combo_arrow), ("unit_mm", journey_unit_mm),
            ("date_in_hungarian", journey_date_in_hungarian),
            ("clipart_without_question", journey_clipart_without_question)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=True))
