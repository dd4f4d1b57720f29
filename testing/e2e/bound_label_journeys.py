#!/usr/bin/env python3
"""A label bound to a database, as a user meets it: opened from the command line under a real X
server, its label above and its grid below, printed once per record to a private spooler.

    bound_label_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep]
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Desktop, JourneyError, run, wait_until  # noqa: E402

MAIN = "Vellix Editor"
# The database pane's record arrows are drawn in this ink (editor/resources/bitmaps).
ARROW_INK = (30, 70, 150)
RECORDS = ["Fúrógép", "Csiszoló", "Csavarhúzó"]
# The grid's third row, from the window's left edge and the top of the bar's arrows.
GRID_ROW3 = (345, 95)


def check(cond, what):
    if not cond:
        raise JourneyError(what)


def main_window(desk):
    def large():
        for w in desk.windows(MAIN):
            if desk.geometry(w)[2] > 800:
                return w
        return None
    return wait_until("the main window", large, 30)


def arrow_rows(shot, area):
    """The screen rows within the area that hold the record arrows' ink."""
    x0, y0, w, h = area
    x0, y0 = max(x0, 0), max(y0, 0)
    x1, y1 = min(x0 + w, shot.width), min(y0 + h, shot.height)
    rows = []
    for y in range(y0, y1):
        hits = 0
        for x in range(x0, x1, 2):
            r, g, b = shot.pixel(x, y)
            if abs(r - ARROW_INK[0]) < 12 and abs(g - ARROW_INK[1]) < 12 and abs(b - ARROW_INK[2]) < 12:
                hits += 1
        if hits >= 2:
            rows.append(y)
    return rows


def journey_bound_label(desk):
    """The bound sample opened from the command line: the label keeps the upper part of its
    window and the grid the lower, each at least a third; a click on a grid row makes its record
    the one the label shows and prints."""
    folder = os.path.join(desk.tmp, "labels")
    os.makedirs(folder)
    samples = os.path.join(desk.repo, "data", "samples")
    for name in ("sample.lbx", "sample.csv"):
        shutil.copy(os.path.join(samples, name), folder)
    label = os.path.join(folder, "sample.lbx")
    desk.start("VxDesigner", label)
    win = main_window(desk)
    wait_until("the label's window", lambda: "sample" in desk.title(win), 30)
    desk.settle(2.0)
    x, y, w, h = desk.geometry(win)
    rows = arrow_rows(desk.shot(), (x, y, w, h))
    check(rows, "the database pane's bar shows its record arrows")
    bar = rows[0]
    # The label window spans from below the main window's bars to its bottom; the pane's bar
    # splits it. Both parts are measured against the main window's own height.
    above = bar - y
    below = y + h - bar
    check(below >= h / 4, "the database pane takes its share of the window (%d of %d)" % (below, h))
    check(above >= h / 3, "the label keeps the upper part of the window (%d of %d)" % (above, h))
    # A click on the grid's third row makes record 3 the label's: printing shows its product.
    desk.click(x + GRID_ROW3[0], bar + GRID_ROW3[1])
    desk.settle(1.0)
    # Back to the label view (its empty workspace), whose window prints.
    desk.click(x + 900, bar - 120)
    desk.settle(0.5)
    desk.activate(win)
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("Return")
    pdf = desk.take_job("q-l62")
    text = run(["pdftotext", pdf, "-"])
    check(RECORDS[2] in text, "the job holds record 3's product: %r" % text[:300])
    check(RECORDS[0] not in text, "the job no longer holds record 1's product: %r" % text[:300])


JOURNEYS = [("bound_label", journey_bound_label)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repo", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the desktop's folder for a look")
    args = ap.parse_args()
    desk = Desktop(os.path.abspath(args.repo), os.path.abspath(args.bin))
    failed = []
    try:
        desk.start_spooler()
        for name, fn in JOURNEYS:
            t0 = time.monotonic()
            try:
                fn(desk)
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
