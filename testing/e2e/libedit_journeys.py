#!/usr/bin/env python3
"""The label library's editing as a new user meets it, under a real X server with real keys and
clicks: a folder made and a label imported into it; the label copied with Ctrl+C and pasted with
Ctrl+V into another folder, where it is the label itself (its bytes), and opened from there in
the editor with Ctrl+O (the editor asks the clipboard's owner, the library, while the library
waits for it); the paste taken back with Ctrl+Z; Fájl > Kilépés ends the program. Started
again: a folder's and a label's right-click menus open at the pointer and rename the label; F2
replaces the label's name and Ctrl+Z gives it back.

    libedit_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import shutil
import signal
import sqlite3
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import JourneyError, run, wait_until  # noqa: E402
import editor_journeys  # noqa: E402
from editor_journeys import check, click_in, client_origin, client_size  # noqa: E402
from libsend_journeys import import_file  # noqa: E402

LIBRARY_TITLE = "Vellix címkekönyvtár"
LABEL = "minta.lbx"
PRINT_BUTTON = (150, 60)   # the tool bar's Nyomtatás, from the window's client corner


def library_window(desk, state):
    if state.get("lib") and desk.app and desk.app.poll() is None:
        end_editors(desk)
        desk.activate(state["lib"])
        return state["lib"]
    desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE)
    desk.activate(win)
    desk.settle(1.0)
    state["lib"] = win
    return win


def records(desk, name):
    """The library's rows of the name: (folder id, file path, name)."""
    rows = []
    for d, _, files in os.walk(os.path.join(desk.tmp, "home")):
        if "library.idx" in files:
            con = sqlite3.connect(os.path.join(d, "library.idx"))
            try:
                rows += con.execute("SELECT FOLDERID, FILEPATH, VFILENAME FROM ContentsLibrary WHERE VFILENAME = ?",
                                    (name,)).fetchall()
            finally:
                con.close()
    return rows


def highlight(r, g, b):
    """The toolkit's selection colour."""
    return b > 150 and r < 110 and 90 < g < 190


def selected_row(desk, win, pane):
    """The centre of the selected row of a pane ("tree" or "list"), found on the screen."""
    box = selected_box(desk, win, pane)
    return box[0] + min(box[2] // 2, 30), box[1] + box[3] // 2


def selected_box(desk, win, pane):
    """The box of the selected row of a pane, found on the screen."""
    ox, oy = client_origin(desk, win)
    w, h = client_size(desk, win)
    # The tree takes the left quarter, the list the upper half of the rest, under the tool bar.
    rect = (ox + 2, oy + 60, w // 4 - 8, h - 90) if pane == "tree" else (ox + w // 4 + 8, oy + 60, w * 3 // 4 - 16,
                                                                       h // 2 - 70)
    return wait_until("a selected row in the " + pane, lambda: desk.shot().find_box(rect, highlight, 2), 10)


def popup_at(desk, x, y):
    """A menu window of the program whose corner lies at the point."""
    def near():
        out = run(["xdotool", "search", "--onlyvisible", "--pid", str(desk.app.pid), "--name", ".*"],
                  env=desk.env, check=False)
        for wid in out.split():
            try:
                wx, wy, ww, _ = desk.geometry(wid)
            except JourneyError:
                continue
            if ww < 500 and abs(wx - x) <= 4 and abs(wy - y) <= 4:
                return wid
        return None
    return wait_until("a menu at the pointer (%d, %d)" % (x, y), near, 10)


def right_click(desk, x, y):
    run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "3"], env=desk.env)


def list_rect(desk, win):
    """The list's upper part, where its first items are drawn, in screen coordinates."""
    ox, oy = client_origin(desk, win)
    w, h = client_size(desk, win)
    return ox + w // 4 + 12, oy + 100, w // 4, h // 2 - 120


def list_item_box(desk, win):
    """The box of what is drawn in the list's empty white, or None."""
    return desk.shot().find_box(list_rect(desk, win), lambda r, g, b: r < 200, 2)


def list_is_empty(desk, win):
    return list_item_box(desk, win) is None


def first_item(desk, win):
    """The centre of the list's first item: what is drawn in its empty white."""
    box = wait_until("an item in the list", lambda: list_item_box(desk, win), 10)
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def list_style(desk):
    """Nézet > Lista: names in rows (thumbnails take no names)."""
    desk.key("alt+n")
    desk.settle()
    desk.key("l")
    desk.settle()


def import_label(desk, win, name):
    """Fájl > Importálás of the shipped sample under the name, into the chosen folder."""
    source = os.path.join(desk.tmp, name)
    shutil.copy(os.path.join(desk.repo, "data", "samples", "sample.lbx"), source)
    import_file(desk, win, source)
    wait_until("the imported label", lambda: len(records(desk, name)) == 1, 15)
    desk.settle(1.5)
    return source


def new_folder(desk, name):
    desk.key("alt+z")
    desk.settle()
    desk.key("m")
    desk.settle(1.0)
    if name:
        desk.key("ctrl+a")
        desk.type(name)
    desk.key("Return")
    desk.settle(1.0)


def journey_copy_paste(desk, state):
    """A folder "Polc" with the sample label imported into it; Ctrl+C on the label, a new folder
    below it, Ctrl+V: the label is filed there with its own bytes."""
    shutil.copy(os.path.join(desk.repo, "data", "samples", "sample.csv"), os.path.join(desk.tmp, "sample.csv"))
    win = library_window(desk, state)
    list_style(desk)
    new_folder(desk, "Polc")
    source = import_label(desk, win, LABEL)
    with open(source, "rb") as f:
        state["bytes"] = f.read()
    state["source"] = source
    x, y = selected_row(desk, win, "list")
    desk.click(x, y)
    desk.key("ctrl+c")
    new_folder(desk, "Bolt")
    desk.key("ctrl+v")
    rows = wait_until("the pasted label", lambda: len(records(desk, LABEL)) == 2 and records(desk, LABEL), 10)
    check(len({r[0] for r in rows}) == 2, "the label stands in two folders: %r" % rows)
    for _, path, _ in rows:
        with open(path, "rb") as f:
            check(f.read() == state["bytes"], "the pasted record is the label's bytes: %s" % path)


def journey_context_menus(desk, state):
    """In the program started again, a right click on the chosen folder opens its menu at the
    pointer; a right click on the label listed there opens the item menu at the pointer, and its
    rename, enabled, takes a new name."""
    win = library_window(desk, state)
    box = selected_box(desk, win, "tree")
    x, y = box[0] + 30, box[1] + box[3] // 2
    right_click(desk, x, y)
    popup_at(desk, x, y)
    desk.settle(0.5)
    desk.key("Escape")
    desk.settle(1.0)
    lx, ly = first_item(desk, win)
    desk.click(lx, ly)
    right_click(desk, lx, ly)
    popup_at(desk, lx, ly)
    desk.settle(0.5)
    # "&Nyomtatás" shares the letter with "Át&nevezés": the second press reaches it.
    desk.key("n", "n", "Return")
    desk.settle()
    desk.type("Menu.lbx")
    desk.key("Return")
    wait_until("the label renamed from its menu", lambda: records(desk, "Menu.lbx"), 10)


def journey_f2_rename_undo(desk, state):
    """F2 on the label selects its name: what is typed replaces it; Ctrl+Z gives it back."""
    win = library_window(desk, state)
    check(records(desk, "Menu.lbx"), "the label of the last journey")
    x, y = selected_row(desk, win, "list")
    desk.click(x, y)
    desk.key("F2")
    desk.settle()
    desk.type("Arlista.lbx")
    desk.key("Return")
    wait_until("the new name alone", lambda: records(desk, "Arlista.lbx"), 10)
    check(not records(desk, "Menu.lbxArlista.lbx"), "the name was replaced, not added to")
    desk.key("ctrl+z")
    wait_until("the old name back", lambda: records(desk, "Menu.lbx") and not records(desk, "Arlista.lbx"), 10)


def journey_copy_then_print(desk, state):
    """Ctrl+C on the pasted label, then the tool bar's Nyomtatás: the editor that prints it asks
    the library, the clipboard's owner, for its formats while the library waits for the editor;
    the job reaches the queue within seconds and the library still answers."""
    win = library_window(desk, state)
    x, y = selected_row(desk, win, "list")
    desk.click(x, y)
    desk.key("ctrl+c")
    started = time.monotonic()
    click_in(desk, win, PRINT_BUTTON)
    pdf = desk.take_job("q-l62", 60)
    took = time.monotonic() - started
    check(took < 30, "the print took %.1f s" % took)
    check("Első sor" in run(["pdftotext", pdf, "-"]), "the job is the label")
    check(desk.app.poll() is None, "the library still runs")


def journey_reopen_pasted(desk, state):
    """The pasted label, standing chosen in its folder, opens in the editor with Ctrl+O (the
    editor asks the clipboard's owner, the library, while the library waits for it); Ctrl+Z
    then takes the paste back."""
    win = library_window(desk, state)
    desk.key("ctrl+o")
    desk.wait_window("minta", 60)
    end_editors(desk)
    desk.activate(win)
    desk.key("ctrl+z")
    wait_until("the paste taken back", lambda: len(records(desk, LABEL)) == 1, 10)
    check(os.path.exists(state["source"]), "the label's file stays")


def end_editors(desk):
    """Ends the editors' windows, as the window system ends a program, until none has shown for
    two seconds (a second start hands its file to the editor already running)."""
    quiet_since = time.monotonic()
    end = quiet_since + 30
    while time.monotonic() - quiet_since < 2.0:
        check(time.monotonic() < end, "the editors showing the label end")
        for wid in desk.windows("minta") + desk.windows("Vellix Editor"):
            pid = run(["xdotool", "getwindowpid", wid], env=desk.env, check=False).strip()
            if pid.isdigit():
                try:
                    os.kill(int(pid), signal.SIGTERM)
                except ProcessLookupError:
                    pass
            quiet_since = time.monotonic()
        time.sleep(0.2)


def journey_exit(desk, state):
    """Fájl > Kilépés closes the program."""
    win = library_window(desk, state)
    desk.activate(win)
    desk.key("alt+f")
    desk.settle()
    desk.key("k")
    check(desk.wait_exit(20) == 0, "the program ends with 0")
    state.pop("lib", None)


# The program ends after the editor's journey and starts afresh for the menus and F2.
JOURNEYS = [("copy_paste", journey_copy_paste), ("copy_then_print", journey_copy_then_print),
            ("reopen_pasted", journey_reopen_pasted), ("exit", journey_exit),
            ("context_menus", journey_context_menus), ("f2_rename_undo", journey_f2_rename_undo),
            ("exit_again", journey_exit)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
