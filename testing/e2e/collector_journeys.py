#!/usr/bin/env python3
"""The information collector as a user runs it: under a real X server, with keys, against a
private spooler with the sample models' queues. The user collects, saves the archive under a
new name and closes the window; the archive holds the tree.

    collector_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep]
"""

import argparse
import os
import sys
import time
import traceback
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Desktop, JourneyError, wait_until  # noqa: E402

TITLE = "Vellix inform"


def check(cond, what):
    if not cond:
        raise JourneyError("not so: " + what)


def journey_collect_and_save(desk):
    desk.start("vxgather")
    win = desk.wait_window(TITLE)
    desk.activate(win)
    desk.settle()
    # Collect is the default button: Return presses it; the tree then takes the focus.
    desk.key("Return")
    desk.settle(3)
    desk.activate(win)
    desk.key("alt+m")
    desk.wait_window("Save As|Mentés")
    desk.settle()
    path = os.path.join(desk.tmp, "support-new.vxc")
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    wait_until("the archive", lambda: os.path.exists(path), 20)
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        check("nodeID.txt" in names and "System/SystemInfo.csv" in names, "the archive holds the system files")
        check("Driver/vxdriver.csv" in names, "the archive holds the driver settings")
        rows = z.read("Driver/vxdriver.csv").split(b"\r\n")
        check(any(b'"q-l62"' in r for r in rows), "the default queue has its row")
        check("Log/vxgather.log" in names, "the archive holds the log")
        # The models' set-up named each driver's files: the PPD of its queue, for every model.
        models = os.path.join(desk.repo, "data", "models")
        for stem in sorted(f[:-4] for f in os.listdir(models) if f.endswith(".vxm")):
            with open(os.path.join(models, stem + ".vxm"), encoding="utf-8") as f:
                driver = next(l.split("=", 1)[1].strip() for l in f if l.startswith("Driver"))
            member = "Driver/%s_files.csv" % driver
            check(member in names, "the archive lists the files of " + driver)
            rows = z.read(member).split(b"\r\n")
            check(any(r.startswith(b'"%s.ppd",' % stem.encode()) for r in rows), member + " lists " + stem + ".ppd")
    desk.activate(win)
    desk.key("Escape")
    desk.wait_no_window(TITLE)
    check(desk.wait_exit() == 0, "the program ends with 0")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repo", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the desktop's folder for a look")
    args = ap.parse_args()
    desk = Desktop(os.path.abspath(args.repo), os.path.abspath(args.bin))
    failed = False
    try:
        desk.start_spooler()
        t0 = time.monotonic()
        try:
            journey_collect_and_save(desk)
            print("journey collect_and_save: ok (%.1f s)" % (time.monotonic() - t0), flush=True)
        except Exception:
            failed = True
            print("journey collect_and_save: FAILED", flush=True)
            traceback.print_exc()
            try:
                with open(os.path.join(desk.tmp, "collect_and_save.png"), "wb") as f:
                    f.write(desk.shot_bytes("png"))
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
