#!/usr/bin/env python3
"""A label saved in the older lbl form through the save dialog, as a user does it: what the form
holds comes back whole when the file is opened again and printed; before a save that would
lose something the editor asks, and No leaves no file.

    lbl_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import run, wait_until  # noqa: E402
import editor_journeys  # noqa: E402
from editor_journeys import check, decoded_codes, insert_barcode, menu, new_label, open_label  # noqa: E402

# What the prepared label (testing/e2e/data/lbl_journey.lbx, made and saved in the editor)
# holds. Japanese and Hungarian: neither the Hungarian code page nor Shift JIS holds it all.
TEXT = "日本語ラベル árvíztűrő tükörfúrógép"
CODE128 = "VX-2026-42"
QRDATA = "https://quillon.example/lbl42"
COMPOUND_MAGIC = bytes.fromhex("d0cf11e0a1b11ae1")
# Message boxes carry the program's name.
BOX = "^VxDesigner$"




def answer_save_dialog(desk, win, path):
    """The save dialog: a name ending in .lbl, and Yes to the question whether to save in the
    older form."""
    desk.wait_window("Save As|Mentés")
    desk.settle()
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    box = desk.wait_window(BOX)
    desk.activate(box)
    desk.key("Return")
    return box


def journey_lbl_keeps_codes_and_text(desk, state):
    """A label of our program with a Japanese and Hungarian text, a Code 128 and a QR code,
    saved as lbl through File > Save As, closed, opened again and printed: the job holds the
    text and both codes."""
    fixture = os.path.join(desk.tmp, "made.lbx")
    shutil.copyfile(os.path.join(desk.repo, "testing", "e2e", "data", "lbl_journey.lbx"), fixture)
    win = new_label(desk, state)
    desk.activate(win)
    open_label(desk, fixture)
    path = os.path.join(desk.tmp, "kept.lbl")
    # File > Save As: the second item under "s".
    menu(desk, win, "alt+f", "s", "s", "Return")
    answer_save_dialog(desk, win, path)
    # Nothing is lost: the file is written without a further question.
    wait_until("the saved file", lambda: os.path.exists(path) and os.path.getsize(path) > 0, 15)
    check(not desk.windows(BOX), "no further question")
    with open(path, "rb") as f:
        check(f.read(8) == COMPOUND_MAGIC, "the label is saved as a compound file")
    menu(desk, win, "alt+f", "b")
    desk.settle()
    desk.activate(win)
    open_label(desk, path)
    desk.activate(win)
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("Return")
    pdf = desk.take_job("q-l62")
    text = run(["pdftotext", pdf, "-"])
    flat = "".join(text.split())
    check("".join(TEXT.split()) in flat, "the printed job holds the Japanese and Hungarian text: " + repr(text[:200]))
    codes = decoded_codes(pdf, tempfile.mkdtemp(dir=desk.tmp))
    check(QRDATA in codes, "the QR code reads back from the job: %r" % codes)
    check(CODE128 in codes, "the Code 128 reads back from the job: %r" % codes)


def journey_lbl_asks_before_losing(desk, state):
    """A GS1 DataBar, which the lbl form cannot hold, saved as lbl: the editor names it and asks;
    No leaves no file and the label as it was."""
    win = new_label(desk, state)
    insert_barcode(desk, win, "GS1 DataBar(RSS)", "0101234567890")
    path = os.path.join(desk.tmp, "asked.lbl")
    # Ctrl+S on a new label asks for a name.
    desk.activate(win)
    desk.key("ctrl+s")
    first = answer_save_dialog(desk, win, path)
    # The second box: what would be lost. Tab and space answer No.
    box = wait_until("the question what would be lost",
                     lambda: ([w for w in desk.windows(BOX) if w != first] or [None])[0], 15)
    desk.activate(box)
    desk.key("Tab", "space")
    desk.wait_no_window(BOX)
    desk.settle(0.5)
    check(not os.path.exists(path), "No to the question leaves no file")
    check("asked" not in desk.title(win), "the label keeps its name after No")


JOURNEYS = [("lbl_keeps_codes_and_text", journey_lbl_keeps_codes_and_text),
            ("lbl_asks_before_losing", journey_lbl_asks_before_losing)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__))
