#!/usr/bin/env python3
"""The editor as a user uses it: under a real X server, with mouse and keys, against a private
spooler. Each journey checks what the user would check: the saved file reopened, the printed
job read back, the label seen on the screen.

    editor_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Desktop, JourneyError, run, wait_until  # noqa: E402

MAIN = "Vellix Editor"
TEXT = "Hello 58"
CODE128 = "VX-2026-58"
QRDATA = "https://quillon.example/58"
TEXT_SIZE = 36

# Places of controls, relative to the client origin of their window (the main window maximised
# on a 1280 x 1024 screen; dialogs as they open).
SELECT_TOOL = (296, 126)        # the label window's select tool
FIRST_TEXT = (400, 304)         # the first text of a new label, on the paper's first line
FONT_SIZE_BOX = (47, 258)       # the text page's size box
BOLD_BUTTON = (27, 311)         # the text page's "B"
BARCODE_PROTOCOL_TAB = (114, 26)
BARCODE_INPUT_TAB = (44, 26)
BARCODE_DATA_FIELD = (236, 122)
PREVIEW_AREA = (300, 280, 720, 480)  # where the preview's page lies (x, y, width, height)
DIALOG_OK = (-152, -25)         # from the dialog's bottom-right corner
BARCODE_LIST_ROW0 = (68, 79)    # first row of the protocol list; rows are 13 pixels apart
BARCODE_ROW_STEP = 13
PROTOCOLS = ["CODE39", "CODE128", "UCC/EAN-128(GS1-128)", "ITF(I-2/5)", "CODABAR(NW-7)", "UPC-A",
             "UPC-E", "EAN13", "EAN8", "ISBN-2(EAN13 AddOn2)", "ISBN-5(EAN13 AddOn5)", "POSTNET",
             "Customer Bar Code", "GS1 DataBar(RSS)", "PDF417", "QR Code"]


def client_origin(desk, window):
    out = run(["xwininfo", "-id", window], env=desk.env)
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
    return x, y


def click_in(desk, window, rel, button=1):
    ox, oy = client_origin(desk, window)
    desk.click(ox + rel[0], oy + rel[1], button)


def client_size(desk, window):
    out = run(["xwininfo", "-id", window], env=desk.env)
    return (int(re.search(r"Width:\s+(\d+)", out).group(1)), int(re.search(r"Height:\s+(\d+)", out).group(1)))


def click_from_corner(desk, window, rel):
    """A click at an offset from the window's bottom-right corner (buttons of a dialog)."""
    ox, oy = client_origin(desk, window)
    w, h = client_size(desk, window)
    desk.click(ox + w + rel[0], oy + h + rel[1])


def menu(desk, window, *keys):
    """A menu command by its keys (Alt and the menu's letter, then the item's keys)."""
    desk.activate(window)
    desk.key(*keys)
    desk.settle(0.4)


def main_window(desk, state):
    """The main window (the splash has the same name: the main one is the large one)."""
    if state.get("main") and desk.title(state["main"]).startswith(MAIN):
        return state["main"]

    def large():
        for w in desk.windows(MAIN):
            try:
                if desk.geometry(w)[2] > 800:
                    return w
            except JourneyError:
                pass  # the splash closed between the listing and the look
        return None
    state["main"] = wait_until("the main window", large, 30)
    return state["main"]


def read_label_xml(path):
    with zipfile.ZipFile(path) as z:
        return z.read("label.xml").decode("utf-8")


def paper_of(xml):
    m = re.search(r"<style:paper [^>]*/>", xml)
    if not m:
        raise JourneyError("no paper in the label")
    return m.group(0)


def check(cond, what):
    if not cond:
        raise JourneyError(what)


def decoded_codes(pdf, tmp):
    """What zbarimg reads off the printed job's pages."""
    base = os.path.join(tmp, "page")
    run(["pdftoppm", "-r", "300", "-png", pdf, base])
    found = []
    for name in sorted(os.listdir(tmp)):
        if name.startswith("page") and name.endswith(".png"):
            p = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode128.enable",
                                "-Sqrcode.enable", os.path.join(tmp, name)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            found += [line for line in p.stdout.decode(errors="replace").splitlines() if line]
    return found


def insert_barcode(desk, win, protocol, data):
    menu(desk, win, "alt+b", "v")
    dlg = desk.wait_window("Vonalkód")
    desk.settle()
    click_in(desk, dlg, BARCODE_PROTOCOL_TAB)
    row = PROTOCOLS.index(protocol)
    click_in(desk, dlg, (BARCODE_LIST_ROW0[0], BARCODE_LIST_ROW0[1] + row * BARCODE_ROW_STEP))
    click_in(desk, dlg, BARCODE_INPUT_TAB)
    desk.settle(0.3)
    click_in(desk, dlg, BARCODE_DATA_FIELD)
    desk.key("ctrl+a")
    desk.type(data)
    # OK by the mouse: a 2D code's data field takes Enter as a line break.
    click_from_corner(desk, dlg, DIALOG_OK)
    desk.wait_no_window("Vonalkód")
    desk.settle()


# ---- the journeys

def journey_make_and_save(desk, state):
    """New label, a text made bold and larger from the Express bar, a Code 128 and a QR code,
    saved with Ctrl+S under a new name."""
    desk.start("VxDesigner")
    win = main_window(desk, state)
    wait_until("a new label", lambda: "[Elrendezés1]" in desk.title(win), 20)
    desk.settle(1.0)
    # Insert > Text, then type.
    menu(desk, win, "alt+b", "Return")
    desk.type(TEXT)
    # The select tool ends the typing and a click selects the text, which brings the Express
    # bar's text page (while typing, a size or style goes to what is typed next). A new text
    # already has 24 pt on this tape, so the page makes it 36 pt and bold.
    click_in(desk, win, SELECT_TOOL)
    click_in(desk, win, FIRST_TEXT)
    desk.settle()
    click_in(desk, win, FONT_SIZE_BOX)
    desk.key("ctrl+a")
    desk.type(str(TEXT_SIZE))
    desk.key("Return")
    click_in(desk, win, BOLD_BUTTON)
    desk.activate(win)
    insert_barcode(desk, win, "CODE128", CODE128)
    insert_barcode(desk, win, "QR Code", QRDATA)
    # Ctrl+S on a new label asks for a name.
    path = os.path.join(desk.tmp, "journey.lbx")
    desk.activate(win)
    desk.key("ctrl+s")
    dlg = desk.wait_window("Save As|Mentés")
    desk.settle()
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    wait_until("the saved file", lambda: os.path.exists(path), 15)
    wait_until("the title to show the file", lambda: "journey" in desk.title(win), 10)
    xml = read_label_xml(path)
    check(TEXT in xml, "the saved label holds the text")
    check(CODE128 in xml and QRDATA in xml, "the saved label holds both codes")
    # The first font of the text: its weight and size.
    font = xml[xml.index("<text:vxFontInfo>"):]
    check(re.search(r'<text:logFont [^>]*weight="700"', font[:600]), "the text is bold in the file")
    check(re.search(r'<text:fontExt [^>]*size="%dpt"' % TEXT_SIZE, font[:800]),
          "the text is %d pt in the file" % TEXT_SIZE)
    state["saved"] = path
    state["paper"] = paper_of(xml)


def journey_close_reopen_print(desk, state):
    """Close the label, open it again with Ctrl+O, print it with Ctrl+P to the queue, then the
    print preview."""
    path = state.get("saved")
    check(path, "the label of the first journey")
    win = main_window(desk, state)
    menu(desk, win, "alt+f", "b")
    wait_until("the label window to close", lambda: "journey" not in desk.title(win), 10)
    open_label(desk, path)
    # Reopened as saved: the same paper.
    check(paper_of(read_label_xml(path)) == state["paper"], "the file is unchanged by opening")
    # Ctrl+P: the print dialog, Enter prints.
    desk.activate(win)
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("Return")
    pdf = desk.take_job("q-l62")
    text = run(["pdftotext", pdf, "-"])
    check(TEXT in text, "the printed job holds the text: " + repr(text[:200]))
    pages = tempfile.mkdtemp(dir=desk.tmp)
    codes = decoded_codes(pdf, pages)
    check(CODE128 in codes, "the Code 128 reads back from the job: %r" % codes)
    check(QRDATA in codes, "the QR code reads back from the job: %r" % codes)
    # The print preview shows the label: ink on its paper.
    desk.activate(win)
    desk.key("ctrl+p")
    dlg = desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("alt+n")
    desk.wait_no_window("Nyomtatás")
    desk.settle(1.5)
    shot = desk.shot()
    ox, oy = client_origin(desk, win)
    area = (ox + PREVIEW_AREA[0], oy + PREVIEW_AREA[1], PREVIEW_AREA[2], PREVIEW_AREA[3])
    paper = shot.find_box(area, lambda r, g, b: r > 245 and g > 245 and b > 245, 4)
    check(paper and paper[2] > 100 and paper[3] > 50, "the preview shows white paper")
    ink = shot.count(paper, lambda r, g, b: r < 80 and g < 80 and b < 80, 2)
    check(ink > 200, "the preview shows the label's ink (%d dark samples)" % ink)
    desk.key("Escape")


JOURNEYS = [("make_and_save", journey_make_and_save), ("close_reopen_print", journey_close_reopen_print)]


def main(journeys=None, doc=None, stop_between=False):
    """Runs the journeys, (name, fn(desk, state)) pairs, these of this file unless given, on one
    desktop with a spooler; answers the exit status. The program a journey leaves running is the
    next one's unless stop_between; a failed journey leaves a screenshot and its program is
    stopped. Every journey file's main."""
    ap = argparse.ArgumentParser(description=doc)
    ap.add_argument("--repo", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the desktop's folder for a look")
    ap.add_argument("--only", action="append")
    args = ap.parse_args()
    desk = Desktop(os.path.abspath(args.repo), os.path.abspath(args.bin))
    failed = []
    state = {}
    try:
        desk.start_spooler()
        for name, fn in journeys or JOURNEYS:
            if args.only and name not in args.only:
                continue
            t0 = time.monotonic()
            failed_now = False
            try:
                fn(desk, state)
                print("journey %s: ok (%.1f s)" % (name, time.monotonic() - t0), flush=True)
            except Exception:
                failed.append(name)
                print("journey %s: FAILED" % name, flush=True)
                traceback.print_exc()
                try:
                    with open(os.path.join(desk.tmp, name + ".png"), "wb") as f:
                        f.write(desk.shot_bytes("png"))
                except (OSError, subprocess.CalledProcessError):
                    pass
                failed_now = True
            if stop_between or failed_now:
                # The next journey starts from a fresh program, not from what this one left.
                desk.stop_app()
                state.clear()
    finally:
        desk.close(keep=args.keep or bool(failed))
    if failed:
        print("kept for a look: " + desk.tmp)
        return 1
    return 0



# ---- shared with the other journey files

def open_label(desk, path):
    """Ctrl+O and a label file's path; the label opens in a window of its own inside the main
    one, and what it holds shows in its print."""
    desk.key("ctrl+o")
    desk.wait_window("Open|Megnyitás")
    desk.settle()
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    desk.wait_no_window("Open|Megnyitás")
    desk.settle(1.5)


def new_label(desk, state):
    """A fresh editor with its new label: the program running before is stopped."""
    desk.stop_app()
    state.pop("main", None)
    desk.start("VxDesigner")
    win = main_window(desk, state)
    wait_until("a new label", lambda: "[Elrendezés1]" in desk.title(win), 30)
    desk.settle(1.0)
    return win


def printed_text(desk, queue="q-l62"):
    """The text of the queue's next job."""
    return run(["pdftotext", desk.take_job(queue), "-"])


if __name__ == "__main__":
    sys.exit(main())
