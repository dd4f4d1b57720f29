#!/usr/bin/env python3
"""Merge fields as a user meets them in the window: a field dragged from the database grid onto
the label opens the field choice and becomes the bound object it shows; undo and redo of that
insertion bring the object back showing the record the grid stands on.

    holes_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import editor_journeys  # noqa: E402
from editor_journeys import check, main_window, read_label_xml  # noqa: E402
from xdesk import run, wait_until  # noqa: E402

from bound_label_journeys import RECORDS, arrow_rows  # noqa: E402

FIELD = "Termék"
# Places from the database pane's bar (its record arrows' top row) and the main window's left
# edge: the grid's header cell of the first field, its third row, and a free place on the label.
GRID_HEADER = (343, 42)
GRID_ROW3 = (345, 95)
LABEL_DROP = (780, -240)


def bound_sample(desk, state):
    """The shipped bound sample (label and CSV, copied) opened from the command line."""
    desk.stop_app()
    state.clear()
    folder = os.path.join(desk.tmp, "holes")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    samples = os.path.join(desk.repo, "data", "samples")
    for name in ("sample.lbx", "sample.csv"):
        shutil.copy(os.path.join(samples, name), folder)
    label = os.path.join(folder, "sample.lbx")
    desk.start("VxDesigner", label)
    win = main_window(desk, state)
    wait_until("the label's window", lambda: "sample" in desk.title(win), 30)
    desk.settle(2.0)
    x, y, w, h = desk.geometry(win)
    rows = arrow_rows(desk.shot(), (x, y, w, h))
    check(rows, "the database pane's bar shows its record arrows")
    state["bar"] = rows[0]
    state["label"] = label
    return win


def drag(desk, start, end):
    """A press, a move in steps and a release: the grid starts its drag on the move."""
    run(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1"], env=desk.env)
    desk.settle(0.3)
    for i in range(1, 9):
        px = start[0] + (end[0] - start[0]) * i // 8
        py = start[1] + (end[1] - start[1]) * i // 8
        run(["xdotool", "mousemove", "--sync", str(px), str(py)], env=desk.env)
        desk.settle(0.1)
    desk.settle(0.3)
    run(["xdotool", "mouseup", "1"], env=desk.env)


def bound_objects(path):
    """The texts of the saved label's objects bound to the field, in drawing order."""
    xml = read_label_xml(path)
    out = []
    for m in re.finditer(r"<text:text>(.*?)</text:text>", xml, re.S):
        body = m.group(1)
        if 'dbMergeFieldStyleName="%s"' % FIELD in body:
            data = re.search(r"<vx:data>(.*?)</vx:data>", body, re.S)
            out.append(data.group(1) if data else "")
    return out


def drop_field(desk, win, state):
    """The first field's header dragged onto the label: the field choice opens with it chosen
    and Enter takes it."""
    x, _, _, _ = desk.geometry(win)
    bar = state["bar"]
    drag(desk, (x + GRID_HEADER[0], bar + GRID_HEADER[1]), (x + LABEL_DROP[0], bar + LABEL_DROP[1]))
    dlg = desk.wait_window("Adatmező", 15)
    desk.settle()
    desk.activate(dlg)
    desk.key("Return")
    desk.wait_no_window("Adatmező")
    desk.settle()


def save(desk, win, path):
    before = os.path.getmtime(path)
    desk.activate(win)
    desk.key("ctrl+s")
    wait_until("the label saved", lambda: os.path.getmtime(path) != before, 15)
    desk.settle(0.5)


def journey_field_drop(desk, state):
    """A field dragged from the grid onto the bound sample: the field choice shows, and OK makes
    a text bound to the field, which the saved file holds beside the sample's own."""
    win = bound_sample(desk, state)
    check(len(bound_objects(state["label"])) == 1, "the sample holds one text of the field")
    drop_field(desk, win, state)
    save(desk, win, state["label"])
    texts = bound_objects(state["label"])
    check(len(texts) == 2, "the saved label holds the dropped field's text: %r" % texts)
    check(texts[1] == RECORDS[0], "the dropped text shows the first record: %r" % texts)


def journey_undo_field(desk, state):
    """The dropped field taken back by undo, another record chosen in the grid, the field
    brought back by redo: it shows the record the grid stands on, in the window and the file."""
    win = bound_sample(desk, state)
    drop_field(desk, win, state)
    desk.activate(win)
    desk.key("ctrl+z")
    desk.settle()
    x, _, _, _ = desk.geometry(win)
    desk.click(x + GRID_ROW3[0], state["bar"] + GRID_ROW3[1])
    desk.settle(1.0)
    # Back to the label view (its empty workspace), which takes the redo.
    desk.click(x + 900, state["bar"] - 120)
    desk.settle(0.5)
    desk.key("ctrl+y")
    desk.settle()
    save(desk, win, state["label"])
    texts = bound_objects(state["label"])
    check(len(texts) == 2, "redo brought the dropped text back: %r" % texts)
    check(texts[1] == RECORDS[2], "the text brought back shows record 3: %r" % texts)


JOURNEYS = [("field_drop", journey_field_drop), ("undo_field", journey_undo_field)]

if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
