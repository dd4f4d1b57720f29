#!/usr/bin/env python3
"""The label library with a folder of 10,000 labels, under a real X server with real input and
a private spooler (so the editor can draw thumbnails): the shipped sample copied 10,000 times and
filed through the library's own store, the library opens with them at once, a click on the
folder tree is answered while the thumbnails in view are still being made by the editor, the
list's end brings its own, and when the library ends no program of the suite is left running.

    libbig_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import shutil
import sqlite3
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import run, wait_until  # noqa: E402
from editor_journeys import check, click_in  # noqa: E402
import editor_journeys  # noqa: E402

LIBRARY_TITLE = "Vellix címkekönyvtár"
LABELS = 10000
# The programs of the suite a library start may bring up.
SUITE = ("VxArchive", "VxDesigner", "VxTuner")


def library_file(desk):
    found = [os.path.join(d, "library.idx") for d, _, files in os.walk(os.path.join(desk.tmp, "home"))
             if "library.idx" in files]
    check(len(found) == 1, "one library: %r" % found)
    return found[0]


def stored_thumbnails(path):
    con = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
    try:
        return con.execute("SELECT count(*) FROM ContentsLibrary WHERE BITMAP IS NOT NULL").fetchone()[0]
    finally:
        con.close()


def settled_count(path, quiet=2.0, limit=60):
    """The stored thumbnails once no new one came for quiet seconds."""
    count, since, end = stored_thumbnails(path), time.monotonic(), time.monotonic() + limit
    while time.monotonic() - since < quiet and time.monotonic() < end:
        time.sleep(0.1)
        now = stored_thumbnails(path)
        if now != count:
            count, since = now, time.monotonic()
    return count


def suite_processes(desk):
    """The suite's programs running on this desktop (their environment names its runtime folder)."""
    mark = ("XDG_RUNTIME_DIR=" + desk.env["XDG_RUNTIME_DIR"]).encode()
    left = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if mark in env and any(os.path.basename(a) in SUITE for a in args[:2]):
            left.append("%s %s" % (pid, " ".join(args)))
    return left


def journey_ten_thousand_labels(desk, state):
    """10,000 copies of the sample filed into the folder "Labels"; the library opens on all of
    them ("Besorolatlan") and answers a click on the tree before the items in view all have
    their thumbnails; the list's last items get theirs when the End key brings them into view."""
    desk.stop_app()
    state.clear()
    folder = os.path.join(desk.tmp, "labels")
    os.makedirs(folder)
    sample = os.path.join(folder, "sample.lbx")
    for name in ("sample.lbx", "sample.csv"):
        shutil.copyfile(os.path.join(desk.repo, "data", "samples", name), os.path.join(folder, name))
    run([os.path.join(desk.bindir, "vx_libstart_bench"), "--file-labels", str(LABELS), folder, sample], env=desk.env)
    library = library_file(desk)
    check(stored_thumbnails(library) == 0, "no thumbnail is stored before the library opens")

    started = time.monotonic()
    desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE, 60)
    print("  the window after %.1f s" % (time.monotonic() - started), flush=True)
    check(desk.title(win).startswith("Besorolatlan"), "the library opens on every label: " + desk.title(win))
    desk.activate(win)
    # At once, while the thumbnails in view are being made: a click on the tree's top item,
    # the library itself, is answered (its title is the program's name alone).
    at_click = stored_thumbnails(library)
    click_in(desk, win, (40, 97))
    wait_until("the click to be answered", lambda: desk.title(win) == LIBRARY_TITLE, 5)
    answered = stored_thumbnails(library)
    check(any("VxDesigner" in p for p in suite_processes(desk)), "the editor was started for the thumbnails")
    # Back on every label: the items in view get their thumbnails.
    click_in(desk, win, (90, 115))
    wait_until("the labels again", lambda: desk.title(win).startswith("Besorolatlan - "), 5)
    in_view = settled_count(library)
    print("  thumbnails stored: %d at the click, %d when it was answered, %d in view" % (at_click, answered, in_view),
          flush=True)
    check(0 < in_view < 20, "the items in view have their thumbnails, no more: %d" % in_view)
    check(answered < in_view, "the click was answered while thumbnails were still being made")
    # The list's end brings other items into view, made as well.
    click_in(desk, win, (400, 150))
    desk.key("End")
    wait_until("the last items' thumbnails", lambda: stored_thumbnails(library) > in_view, 60)
    check(desk.app.poll() is None, "the library still runs")
    check(any("VxDesigner" in p for p in suite_processes(desk)), "the editor runs for the thumbnails")
    desk.key("alt+F4")
    check(desk.wait_exit(30) == 0, "the library ends with 0")
    wait_until("no program of the suite left", lambda: not suite_processes(desk), 3)


JOURNEYS = [("ten_thousand_labels", journey_ten_thousand_labels)]

if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=True))
