#!/usr/bin/env python3
"""A label saved in the older lbl form through the save dialog, as a user does it: what the form
holds comes back whole when the file is opened again and printed; before a save that would
lose something the editor asks, and No leaves no file.

    lbl_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Desktop, run, wait_until  # noqa: E402
from editor_journeys import (SELECT_TOOL, check, click_in, decoded_codes, insert_barcode,  # noqa: E402
                             main_window, menu)

# Japanese and Hungarian: neither the Hungarian code page nor Shift JIS holds it all.
TEXT = "日本語ラベル árvíztűrő tükörfúrógép"
CODE128 = "VX-2026-42"
QRDATA = "https://quillon.example/lbl42"
COMPOUND_MAGIC = bytes.fromhex("d0cf11e0a1b11ae1")
# Message boxes carry the program's name.
BOX = "^VxDesigner$"


def type_unicode(desk, text):
    """Text with characters beyond the keyboard's map. Each such character is given a key of its
    own first (xkbcomp) and pressed by its keysym: xdotool's type would map a key for it and take
    it back before the program has read the map, and the character would be lost."""
    dump = os.path.join(desk.tmp, "keymap.xkb")
    run(["xkbcomp", "-xkb", desk.display, dump], env=desk.env)
    with open(dump, encoding="utf-8") as f:
        xkb = f.read()
    names = re.findall(r"^\s*(<[A-Z0-9]+>)\s*=\s*(\d+);", xkb, re.M)
    symbols_at = xkb.index("xkb_symbols")
    used = set(re.findall(r"key\s+(<[A-Z0-9]+>)", xkb[symbols_at:]))
    free = [name for name, code in names if name not in used and int(code) > 8]
    wanted = sorted({ch for ch in text if ord(ch) > 0x7E})
    check(len(free) >= len(wanted), "free keys for the characters to type")
    keys = "".join("    key %s { [ U%04X, U%04X ] };\n" % (name, ord(ch), ord(ch)) for name, ch in zip(free, wanted))
    end = xkb.index("};", xkb.rindex("key ", symbols_at))
    xkb = xkb[:end + 2] + "\n" + keys + xkb[end + 2:]
    with open(dump, "w", encoding="utf-8") as f:
        f.write(xkb)
    run(["xkbcomp", "-w", "0", dump, desk.display], env=desk.env)
    desk.settle(0.5)
    for ch in text:
        desk.key("U%04X" % ord(ch) if ord(ch) > 0x7E else ("space" if ch == " " else ch))
    desk.settle(0.3)


def prefer_font(desk, face):
    """The editor's text font of new texts, as the font panel keeps it in the profile."""
    folder = os.path.join(desk.env["XDG_CONFIG_HOME"], "vellix", "registry", "Software", "Quillon Industries, Ltd.",
                          "Vellix Editor", "5.0", "Font")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, ".values"), "w", encoding="utf-8") as f:
        f.write('Vellix Registry 1\n"FontName"="%s"\n' % face)


def new_label(desk, state):
    """The editor started afresh: its window with a new label."""
    desk.stop_app()
    state.pop("main", None)
    desk.start("VxDesigner")
    win = main_window(desk, state)
    wait_until("a new label", lambda: "[Elrendezés1]" in desk.title(win), 20)
    desk.settle(1.0)
    return win


def save_as_lbl(desk, win, path):
    """Ctrl+S on a new label: the save dialog, a name ending in .lbl, and Yes to the question
    whether to save in the older form."""
    desk.activate(win)
    desk.key("ctrl+s")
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
    """A text typed in Japanese and Hungarian, a Code 128 and a QR code, saved as lbl, closed,
    opened again and printed: the job holds the text and both codes."""
    # A face with Japanese and Hungarian letters alike.
    prefer_font(desk, "IPAGothic")
    win = new_label(desk, state)
    menu(desk, win, "alt+b", "Return")
    type_unicode(desk, TEXT)
    # The select tool ends the typing.
    click_in(desk, win, SELECT_TOOL)
    desk.activate(win)
    insert_barcode(desk, win, "CODE128", CODE128)
    insert_barcode(desk, win, "QR Code", QRDATA)
    path = os.path.join(desk.tmp, "kept.lbl")
    save_as_lbl(desk, win, path)
    # Nothing is lost: the file is written without a further question.
    wait_until("the saved file", lambda: os.path.exists(path) and os.path.getsize(path) > 0, 15)
    check(not desk.windows(BOX), "no further question")
    with open(path, "rb") as f:
        check(f.read(8) == COMPOUND_MAGIC, "the label is saved as a compound file")
    wait_until("the title to show the file", lambda: "kept" in desk.title(win), 10)
    menu(desk, win, "alt+f", "b")
    wait_until("the label window to close", lambda: "kept" not in desk.title(win), 10)
    desk.key("ctrl+o")
    desk.wait_window("Open|Megnyitás")
    desk.settle()
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    desk.wait_no_window("Open|Megnyitás")
    # The reopened label opens in a window of its own inside the main one.
    desk.settle(1.5)
    desk.activate(win)
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("Return")
    data = desk.wait_for_job("q-l62")
    pdf = os.path.join(desk.tmp, "kept.pdf")
    with open(pdf, "wb") as f:
        f.write(data)
    text = run(["pdftotext", pdf, "-"])
    flat = "".join(text.split())
    check("".join(TEXT.split()) in flat, "the printed job holds the Japanese and Hungarian text: " + repr(text[:200]))
    codes = decoded_codes(pdf, tempfile.mkdtemp(dir=desk.tmp))
    check(QRDATA in codes, "the QR code reads back from the job: %r" % codes)
    check(CODE128 in codes, "the Code 128 reads back from the job: %r" % codes)
    os.remove(desk.job_file("q-l62"))


def journey_lbl_asks_before_losing(desk, state):
    """A GS1 DataBar, which the lbl form cannot hold, saved as lbl: the editor names it and asks;
    No leaves no file and the label as it was."""
    win = new_label(desk, state)
    insert_barcode(desk, win, "GS1 DataBar(RSS)", "0101234567890")
    path = os.path.join(desk.tmp, "asked.lbl")
    first = save_as_lbl(desk, win, path)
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


def main():
    ap = argparse.ArgumentParser()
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
        for name, fn in JOURNEYS:
            if args.only and name not in args.only:
                continue
            t0 = time.monotonic()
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
    finally:
        desk.close(keep=args.keep or bool(failed))
    if failed:
        print("kept for a look: " + desk.tmp)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
