#!/usr/bin/env python3
"""The label library's search results and its drag and drop, under a real X server with real
keys and mouse: the shipped sample imported into a folder and found with Ctrl+F (Keresés); in
the results it is renamed with F2 (the results show the label under its new name, Ctrl+Z gives
the old one back) and deleted (the results are left empty). A label dragged with the mouse from
the list onto another folder of the tree moves there; dragged back with Ctrl held it is copied.

    remainders_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import run, wait_until  # noqa: E402
import editor_journeys  # noqa: E402
from editor_journeys import check, click_in  # noqa: E402
from libedit_journeys import (first_item, import_label, library_window, list_is_empty, list_style,  # noqa: E402
                              new_folder, records, selected_box)

LABEL = "talalat.lbx"
NAME_FIELD = (375, 23)  # the search dialog's name text, from its client corner
ROW = 18                # the tree's row height


def journey_search_results(desk, state):
    """The sample imported into "Polc" and found by a part of its name with Ctrl+F: in the
    results F2 renames it and the results show the new name; Ctrl+Z gives the old name back and
    the results show it; Delete takes it out of its folder and out of the results."""
    win = library_window(desk, state)
    list_style(desk)
    new_folder(desk, "Polc")
    import_label(desk, win, LABEL)
    desk.key("ctrl+f")
    find = desk.wait_window("Keresés", 15)
    desk.activate(find)
    click_in(desk, find, NAME_FIELD)
    desk.type("talal")
    desk.key("Return")
    wait_until("the results' title", lambda: desk.title(win).startswith("Keresés eredménye"), 10)
    # Bezárás: the dialog stays open after a search and lies over the list.
    desk.key("Escape")
    wait_until("the search dialog closed", lambda: find not in desk.windows("Keresés"), 10)
    desk.activate(win)
    x, y = first_item(desk, win)
    desk.click(x, y)
    desk.key("F2")
    desk.settle()
    desk.key("ctrl+a")
    desk.type("Atnevezett.lbx")
    desk.key("Return")
    wait_until("the label renamed in the results", lambda: records(desk, "Atnevezett.lbx"), 10)
    desk.settle()
    check(desk.title(win).startswith("Keresés eredménye"), "the results stay shown: %r" % desk.title(win))
    check(not list_is_empty(desk, win), "the renamed label stays in the results")
    desk.key("ctrl+z")
    wait_until("the old name back", lambda: records(desk, LABEL) and not records(desk, "Atnevezett.lbx"), 10)
    desk.settle()
    check(desk.title(win).startswith("Keresés eredménye"), "the results stay shown after the undo")
    check(not list_is_empty(desk, win), "the label stays in the results after the undo")
    x, y = first_item(desk, win)
    desk.click(x, y)
    desk.key("Delete")
    wait_until("the results left empty", lambda: list_is_empty(desk, win), 10)
    rows = records(desk, LABEL)
    check(len(rows) == 1, "one record of the deleted label: %r" % rows)


def drag(desk, start, end, ctrl=False):
    """Presses the button on start, moves to end in small steps with short waits (the toolkit
    starts a drag past its distance and needs motion over the target), releases it there. Ctrl,
    when asked, goes down once the drag runs (held at the press it would unselect the item)."""
    env = desk.env
    # No --sync: it waits for a motion, and the pointer may be on start already (15 s).
    run(["xdotool", "mousemove", str(start[0]), str(start[1])], env=env)
    time.sleep(0.1)
    held = False
    try:
        run(["xdotool", "mousedown", "1"], env=env)
        time.sleep(0.15)
        steps = 24
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            run(["xdotool", "mousemove", str(x), str(y)], env=env)
            time.sleep(0.04)
            if ctrl and not held and i == steps // 2:
                run(["xdotool", "keydown", "ctrl"], env=env)
                held = True
        # A few moves on the target itself, so that it answers the position.
        for dx in (1, -1, 0):
            run(["xdotool", "mousemove", str(end[0] + dx), str(end[1])], env=env)
            time.sleep(0.08)
        run(["xdotool", "mouseup", "1"], env=env)
    finally:
        if held:
            run(["xdotool", "keyup", "ctrl"], env=env)
    desk.settle()


def journey_drag_onto_folder(desk, state):
    """A label imported into "Doboz" and dragged from the list onto the folder "Zsak" below it
    moves there; dragged back onto "Doboz" with Ctrl held it is copied."""
    win = library_window(desk, state)
    desk.activate(win)
    list_style(desk)
    # "Besorolatlan", the second row (the first, the library's, has a blue icon at the top).
    box = selected_box(desk, win, "tree")
    desk.click(box[0] + 60, box[1] + 2 + ROW)
    desk.settle()
    new_folder(desk, "Doboz")
    doboz = selected_box(desk, win, "tree")
    name = "huzott.lbx"
    import_label(desk, win, name)
    first = records(desk, name)[0][0]
    new_folder(desk, "Zsak")
    zsak = selected_box(desk, win, "tree")
    # The folder icons share the selection's blue: the chosen row is the box's lowest.
    centre = lambda box: (box[0] + 60, box[1] + box[3] - ROW // 2)  # noqa: E731
    check(centre(zsak)[1] - centre(doboz)[1] == ROW, "the new folder is the row below: %r %r" % (doboz, zsak))
    desk.click(*centre(doboz))
    desk.settle(1.0)
    drag(desk, first_item(desk, win), centre(zsak))
    rows = wait_until("the label moved", lambda: [r for r in records(desk, name) if r[0] != first], 10)
    check(len(records(desk, name)) == 1, "moved, not copied: %r" % records(desk, name))
    moved_to = rows[0][0]
    # Shown in "Zsak", the label is dragged back onto "Doboz" with Ctrl. (The drag left the
    # pointer on the row's centre, where a click's --sync move would wait for a motion.)
    desk.click(centre(zsak)[0] + 10, centre(zsak)[1])
    desk.settle(1.0)
    item = first_item(desk, win)
    desk.click(*item)
    drag(desk, item, centre(doboz), ctrl=True)
    rows = wait_until("the label copied", lambda: len(records(desk, name)) == 2 and records(desk, name), 10)
    check(sorted(r[0] for r in rows) == sorted([first, moved_to]), "one in each folder: %r" % rows)
    with open(rows[0][1], "rb") as a, open(rows[1][1], "rb") as b:
        check(a.read() == b.read(), "the copy is the label's bytes")


JOURNEYS = [("search_results", journey_search_results), ("drag_onto_folder", journey_drag_onto_folder)]

if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
