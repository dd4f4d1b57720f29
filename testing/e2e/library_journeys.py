#!/usr/bin/env python3
"""The label library program as a user starts it: under a real X server with a window manager,
against a private spooler. The user opens the library view, starts the program a second time
from the editor's command line (the request goes to the first window, no second window comes),
and closes the window with the keyboard. The frame is saved as a picture in the build folder.
Then the user switches to the transfer view from the menu, makes a folder from the menu, names it
by typing, closes the program and finds the folder kept when it opens again. Last, the user
imports a label through the file dialog, sees its thumbnail (made by the editor over its
automation link) and prints it from the tool bar: the job reaches the private queue.

    library_journeys.py --repo REPO --bin PROGRAM_FOLDER --out BUILD_FOLDER [--keep]
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Desktop, JourneyError, run, wait_until  # noqa: E402

# The application's name in the library view and the transfer view (strings 10405 and 10406).
LIBRARY_TITLE = "Vellix címkekönyvtár"
TRANSFER_TITLE = "Vellix átvitelkezelő"
FOLDER = "Polc"


def check(cond, what):
    if not cond:
        raise JourneyError("not so: " + what)


def program_windows(desk, pid):
    out = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=desk.env, check=False)
    return [w for w in out.split() if w.strip()]


def journey_library_view(desk, out_dir):
    app = desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE)
    check(desk.title(win).endswith(LIBRARY_TITLE), "the window bears the library's name: " + desk.title(win))
    desk.activate(win)
    desk.settle(1.0)
    shot = os.path.join(out_dir, "library_journey_lib.png")
    with open(shot, "wb") as f:
        f.write(subprocess.run(["import", "-window", win, "png:-"], env=desk.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, check=True).stdout)
    check(os.path.getsize(shot) > 0, "the frame's picture was saved")
    _, _, width, height = desk.geometry(win)
    check(width > 0 and height > 0, "the frame is on the screen: %dx%d" % (width, height))

    # A second start, as the editor makes it: it hands its request over and ends.
    label = os.path.join(desk.tmp, "Címke.lbx")
    with open(label, "wb") as f:
        f.write(b"x")
    second = subprocess.run([os.path.join(desk.bindir, "VxArchive"), "/trn", "", label], env=desk.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    check(second.returncode == 0, "the second start ends with 0, not %d" % second.returncode)
    desk.settle()
    check(app.poll() is None, "the first program still runs")
    ours = program_windows(desk, app.pid)
    check(len(ours) >= 1, "the first program keeps its window")
    check(set(desk.windows("Vellix")) <= set(ours), "no window but the first program's")

    # Closed as a user does it.
    win = desk.wait_window("Vellix")
    desk.activate(win)
    desk.key("alt+F4")
    check(desk.wait_exit() == 0, "the program ends with 0")
    wait_until("no window of the program", lambda: not program_windows(desk, app.pid), 10)


def folder_rows(desk):
    rows = []
    found = [os.path.join(d, "library.idx") for d, _, files in os.walk(desk.tmp) if "library.idx" in files]
    for path in found:
        con = sqlite3.connect(path)
        try:
            rows += [" ".join(str(v) for v in r) for r in con.execute("SELECT * FROM FolderLibrary")]
        finally:
            con.close()
    return rows


def journey_views_and_a_folder(desk):
    app = desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE)
    desk.activate(win)
    desk.settle(1.0)
    # View > Transfer, from the keyboard as the menu's letters give it.
    desk.key("alt+n")
    desk.settle()
    desk.key("t")
    wait_until("the transfer view's name", lambda: desk.title(win).endswith(TRANSFER_TITLE), 15)
    # And back: View > Library.
    desk.key("alt+n")
    desk.settle()
    desk.key("k")
    wait_until("the library view's name", lambda: desk.title(win).endswith(LIBRARY_TITLE), 15)

    # Edit > New folder makes a folder under the selected one and lets the user name it.
    desk.key("alt+z")
    desk.settle()
    desk.key("m")
    desk.settle(1.0)
    # The new folder stands selected with its name open for typing.
    desk.key("ctrl+a")
    desk.type(FOLDER)
    desk.key("Return")
    desk.settle(1.0)
    # The folders reach the database when the library closes.
    desk.key("alt+F4")
    check(desk.wait_exit() == 0, "the program ends with 0")
    rows = folder_rows(desk)
    check(any(FOLDER in r for r in rows), "the folder is kept: %r" % rows)

    # Opened again, the program shows the library with the folder still there.
    app = desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE)
    desk.activate(win)
    desk.settle(1.0)
    check(app.poll() is None, "the program runs again")
    check(any(FOLDER in r for r in folder_rows(desk)), "the folder is still kept")
    desk.key("alt+F4")
    check(desk.wait_exit() == 0, "the program ends with 0 again")


def journey_import_and_print(desk):
    label = os.path.join(desk.tmp, "minta.lbx")
    for name in ("sample.lbx", "sample.csv"):
        shutil.copy(os.path.join(desk.repo, "data", "samples", name), os.path.join(desk.tmp, name))
    os.rename(os.path.join(desk.tmp, "sample.lbx"), label)
    app = desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE)
    desk.activate(win)
    desk.settle(1.0)
    # File > Import files: the file dialog takes the typed path.
    desk.key("alt+f")
    desk.settle()
    desk.key("i")
    desk.settle(2.0)
    desk.type(label)
    desk.key("Return")
    desk.settle(3.0)
    # The tool bar's print button (the second), with the imported label selected.
    x, y, _, _ = desk.geometry(win)
    desk.click(x + 148, y + 29)
    pdf = desk.wait_for_job("q-l62", 90)
    out = os.path.join(desk.tmp, "printed.pdf")
    with open(out, "wb") as f:
        f.write(pdf)
    text = subprocess.run(["pdftotext", out, "-"], stdout=subprocess.PIPE, check=True).stdout.decode()
    check("Első sor" in text, "the printed label holds the sample's text: %r" % text[:200])
    check(app.poll() is None, "the library still runs")
    desk.key("alt+F4")
    check(desk.wait_exit(30) == 0, "the program ends with 0")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repo", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--out", required=True, help="the build folder the frame's picture goes to")
    ap.add_argument("--keep", action="store_true", help="keep the desktop's folder for a look")
    args = ap.parse_args()
    desk = Desktop(os.path.abspath(args.repo), os.path.abspath(args.bin))
    failed = False
    try:
        desk.start_spooler()
        t0 = time.monotonic()
        try:
            journey_library_view(desk, os.path.abspath(args.out))
            print("journey library_view: ok (%.1f s)" % (time.monotonic() - t0), flush=True)
        except Exception:
            failed = True
            print("journey library_view: FAILED", flush=True)
            traceback.print_exc()
            try:
                with open(os.path.join(desk.tmp, "library_view.png"), "wb") as f:
                    f.write(desk.shot_bytes("png"))
            except Exception:
                pass
        t0 = time.monotonic()
        try:
            journey_views_and_a_folder(desk)
            print("journey views_and_a_folder: ok (%.1f s)" % (time.monotonic() - t0), flush=True)
        except Exception:
            failed = True
            print("journey views_and_a_folder: FAILED", flush=True)
            traceback.print_exc()
            try:
                desk.stop_app()
                with open(os.path.join(desk.tmp, "views_and_a_folder.png"), "wb") as f:
                    f.write(desk.shot_bytes("png"))
            except Exception:
                pass
        t0 = time.monotonic()
        try:
            journey_import_and_print(desk)
            print("journey import_and_print: ok (%.1f s)" % (time.monotonic() - t0), flush=True)
        except Exception:
            failed = True
            print("journey import_and_print: FAILED", flush=True)
            traceback.print_exc()
            try:
                with open(os.path.join(desk.tmp, "import_and_print.png"), "wb") as f:
                    f.write(desk.shot_bytes("png"))
                desk.stop_app()
            except Exception:
                pass
    finally:
        desk.close(keep=args.keep or failed)
    if failed:
        print("kept for a look: " + desk.tmp)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
