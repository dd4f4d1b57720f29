#!/usr/bin/env python3
"""The shipped sample as a new user meets it: opened in the window on the 62 mm roll, saved
unchanged and printed, and a label with a serial number printed twice. Each journey checks the
file on disk and the job the private spooler kept.

    sample_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import datetime
import os
import re
import shutil
import sys
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import JourneyError, run, wait_until  # noqa: E402
import editor_journeys  # noqa: E402
from editor_journeys import check, main_window, menu, paper_of, read_label_xml  # noqa: E402

# What the sample holds low on its 92 mm: the price table's cells.
TABLE_TEXTS = ["Termék", "Alma", "Körte", "120 Ft", "95 Ft"]
SERIAL = "Sorszám: "
MM_PER_PT = 25.4 / 72
NS = {"vx": "http://schemas.quillon.example/vellix/2007/lbx/main",
      "style": "http://schemas.quillon.example/vellix/2007/lbx/style"}


def copy_sample(desk, name):
    """The sample and the table it is bound to, in a folder of the journey's own."""
    folder = os.path.join(desk.tmp, name)
    os.makedirs(folder)
    samples = os.path.join(desk.repo, "data", "samples")
    for f in ("sample.lbx", "sample.csv"):
        shutil.copy(os.path.join(samples, f), folder)
    return os.path.join(folder, "sample.lbx")


def paper_size_seen(paper):
    """The paper as the window shows it, in mm (across, down): the length runs across the screen
    in landscape."""
    def length(attr):
        return float(re.search(r'\b%s="([\d.]+)pt"' % attr, paper).group(1)) * MM_PER_PT
    w, h = length("width"), length("height")
    return (h, w) if 'orientation="landscape"' in paper else (w, h)


def objects_of(xml):
    """The label's own objects in order: kind, name and place (x, y in pt). Sizes are left out:
    a text's frame follows the record it shows."""
    root = ElementTree.fromstring(xml)
    objects = root.find("vx:body/style:sheet/vx:objects", NS)
    found = []
    for obj in objects:
        style = obj.find("vx:objectStyle", NS)
        expanded = style.find("vx:expanded", NS)
        found.append((obj.tag.split("}")[1], expanded.get("objectName"),
                      float(style.get("x")[:-2]), float(style.get("y")[:-2])))
    return found


def same_objects(a, b):
    return len(a) == len(b) and all(x[:2] == y[:2] and abs(x[2] - y[2]) < 0.5 and abs(x[3] - y[3]) < 0.5
                                    for x, y in zip(a, b))


def open_in_window(desk, state, label):
    desk.start("VxDesigner", label)
    win = main_window(desk, state)
    wait_until("the label's window", lambda: "sample" in desk.title(win), 30)
    desk.settle(2.0)
    return win


def print_from_window(desk, win, queue="q-l62"):
    """Ctrl+P, Enter on the print dialog; the job the queue kept, as text and page sizes."""
    desk.activate(win)
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás")
    desk.settle()
    desk.key("Return")
    pdf = desk.take_job(queue)
    text = run(["pdftotext", pdf, "-"])
    info = run(["pdfinfo", "-f", "1", "-l", "999", pdf])
    sizes = [(float(w) * MM_PER_PT, float(h) * MM_PER_PT)
             for w, h in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info)]
    return text, sizes


def save_unchanged(desk, win, label):
    before = os.stat(label).st_mtime_ns
    desk.activate(win)
    desk.key("ctrl+s")
    wait_until("the saved file", lambda: os.stat(label).st_mtime_ns != before, 15)
    desk.settle(0.5)


def save_question(desk, win):
    """The box that asks whether the label's changes are saved, once it shows."""
    def box():
        for w in desk.windows("VxDesigner"):
            try:
                if w != win and desk.geometry(w)[2] < 800:
                    return w
            except JourneyError:
                pass  # gone between the listing and the look
        return None
    return wait_until("the question about saving", box, 10)


# ---- the journeys

def journey_sample_kept(desk, state):
    """The sample opened in the window on the 62 mm roll, saved with Ctrl+S as it is, reopened:
    its paper (as the window shows it) and its objects are those shipped; printed, every page
    holds the whole 92 mm with the price table and the best-before date."""
    label = copy_sample(desk, "kept")
    shipped = read_label_xml(label)
    try:
        win = open_in_window(desk, state, label)
        save_unchanged(desk, win, label)
        saved = read_label_xml(label)
        seen = paper_size_seen(paper_of(saved))
        shipped_seen = paper_size_seen(paper_of(shipped))
        check(all(abs(a - b) < 0.2 for a, b in zip(seen, shipped_seen)),
              "the saved paper is the shipped one: %r, shipped %r\n%s" % (seen, shipped_seen, paper_of(saved)))
        check(same_objects(objects_of(saved), objects_of(shipped)),
              "the saved objects are the shipped ones: %r" % objects_of(saved))
        text, sizes = print_from_window(desk, win)
        check(sizes and all(max(s) >= 91.5 for s in sizes), "every page holds the 92 mm label: %r" % sizes)
        for t in TABLE_TEXTS:
            check(t in text, "the job holds the table's %r: %r" % (t, text[:400]))
        # The best-before date: a week from the day of the print (or the day before, at midnight).
        dates = [(datetime.date.today() - datetime.timedelta(days=d) + datetime.timedelta(days=7)).strftime("%Y/%m/%d")
                 for d in (0, 1)]
        check(any(d in text for d in dates), "the job holds the date %s: %r" % (dates[0], text[:400]))
        desk.stop_app()
        state.pop("main", None)
        # Reopened and saved again, the label is the one saved.
        win = open_in_window(desk, state, label)
        save_unchanged(desk, win, label)
        again = read_label_xml(label)
        check(paper_of(again) == paper_of(saved), "the reopened paper is the saved one: %s" % paper_of(again))
        check(same_objects(objects_of(again), objects_of(saved)), "the reopened objects are the saved ones")
    finally:
        desk.stop_app()
        state.pop("main", None)


def journey_serial_printed_twice(desk, state):
    """The sample's serial number (0042) printed twice from the window with the print dialog as
    it opens: the file on disk stays as it was, byte for byte; the document counts on, so the
    second job goes on where the first ended, and closing the label asks about the change."""
    label = copy_sample(desk, "serial")
    with open(label, "rb") as f:
        original = f.read()
    try:
        win = open_in_window(desk, state, label)
        first, _ = print_from_window(desk, win)
        second, _ = print_from_window(desk, win)
        with open(label, "rb") as f:
            check(f.read() == original, "the label's file is unchanged by printing")
        serials = re.findall(SERIAL + r"(\d{4})", first), re.findall(SERIAL + r"(\d{4})", second)
        check(serials == (["0042"], ["0043"]), "the jobs count on from 0042: %r" % (serials,))
        # File > Close asks; No leaves the file as it was.
        menu(desk, win, "alt+f", "b")
        box = save_question(desk, win)
        desk.activate(box)
        desk.key("Tab", "space")  # from "Igen" to "Nem"
        wait_until("the label window to close", lambda: "sample" not in desk.title(win), 10)
        with open(label, "rb") as f:
            check(f.read() == original, "the label's file is unchanged after closing without saving")
    finally:
        desk.stop_app()
        state.pop("main", None)


JOURNEYS = [("sample_kept", journey_sample_kept), ("serial_printed_twice", journey_serial_printed_twice)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS))
