#!/usr/bin/env python3
"""The editor's menus and keys as a user meets them, under a real X server with real input and
a private spooler: the other programs started from the Tools menu, Snap mode entered by its key
and its typed text printed, the about box from the Help menu.

    menu_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import JourneyError, run, wait_until  # noqa: E402
from editor_journeys import check, click_in, main_window, menu, printed_text  # noqa: E402
import editor_journeys  # noqa: E402

# The window titles of the programs of the Tools menu.
PROGRAMS = [("c", "Vellix címkekönyvtár"), ("i", "Vellix információgyűjtő"),
            ("b", "Quillon Vellix bővítmények beállítása")]
SNAP_TEXT = "Snap 4711"
# The Snap window's text box and its action button (capture, or print once text is typed), from
# the window's top left.
SNAP_TEXT_BOX = (120, 18)
SNAP_ACTION = (211, 19)


def start_editor(desk, state):
    if not (desk.app and desk.app.poll() is None):
        state.pop("main", None)
        desk.start("VxDesigner")
    win = main_window(desk, state)
    wait_until("a new label", lambda: "[Elrendezés" in desk.title(win), 20)
    desk.settle(1.0)
    return win


def close_window(desk, window):
    desk.activate(window)
    desk.key("alt+F4")


def journey_tools_menu(desk, state):
    """Each item of the Tools menu starts its program from the program folder: its window comes
    up and closes again."""
    win = start_editor(desk, state)
    for letter, title in PROGRAMS:
        menu(desk, win, "alt+e", letter)
        other = desk.wait_window(title, 30)
        check(desk.title(other).endswith(title), "the window of " + title)
        close_window(desk, other)
        desk.wait_no_window(title, 20)
    check(desk.app.poll() is None, "the editor still runs")


def snap_window(desk):
    """The editor's one visible window in Snap mode: the small Snap window."""
    def small():
        out = run(["xdotool", "search", "--onlyvisible", "--pid", str(desk.app.pid)], env=desk.env, check=False)
        for w in out.split():
            try:
                _, _, width, height = desk.geometry(w)
            except JourneyError:
                continue
            if 100 < width < 400 and 20 < height < 100:
                return w
        return None
    return wait_until("the Snap window", small, 20)


def enter_snap(desk, state):
    win = start_editor(desk, state)
    desk.activate(win)
    desk.key("ctrl+shift+s")
    # The explanation comes first on a fresh profile; its OK enters Snap mode.
    explain = desk.wait_window("Snap mód leírása", 15)
    desk.activate(explain)
    desk.key("Return")
    desk.wait_no_window("Snap mód leírása")
    snap = snap_window(desk)
    desk.settle()
    return snap




def journey_snap_print_button(desk, state):
    """Ctrl+Shift+S enters Snap mode; typed text and the print button bring the print dialog of
    a label of that text, whose Enter prints it."""
    snap = enter_snap(desk, state)
    click_in(desk, snap, SNAP_TEXT_BOX)
    desk.type(SNAP_TEXT)
    click_in(desk, snap, SNAP_ACTION)
    # The label's print dialog; Enter presses its default button, "Nyomtatás".
    dialog = desk.wait_window("Nyomtatás", 20)
    desk.activate(dialog)
    desk.settle()
    desk.key("Return")
    text = printed_text(desk)
    check(SNAP_TEXT in text, "the job holds the typed text: %r" % text[:200])
    state["snap"] = snap


def sized_windows(desk, width_range):
    """The editor's visible windows of a width in the range."""
    out = run(["xdotool", "search", "--onlyvisible", "--pid", str(desk.app.pid)], env=desk.env, check=False)
    found = []
    for w in out.split():
        try:
            if width_range[0] <= desk.geometry(w)[2] <= width_range[1]:
                found.append(w)
        except JourneyError:
            pass  # gone between the listing and the look
    return found


def journey_help_and_about(desk, state):
    """Help > Lecke on a desktop without a browser says why nothing opens; Help > Névjegy shows
    the about box with the version, and its OK closes it."""
    desk.stop_app()
    desk.env["BROWSER"] = "false"
    try:
        win = start_editor(desk, state)
        menu(desk, win, "alt+s", "l")
        box = wait_until("the help's message", lambda: (sized_windows(desk, (150, 790)) or [None])[0], 20)
        desk.activate(box)
        desk.key("Return")
        wait_until("the message to close", lambda: not sized_windows(desk, (150, 790)), 10)
        menu(desk, win, "alt+s", "n")
        about = wait_until("the about box", lambda: (sized_windows(desk, (400, 600)) or [None])[0], 20)
        check(desk.geometry(about)[2:] == (482, 295), "the about box has its face's size: %r" % (desk.geometry(about),))
        desk.activate(about)
        desk.key("Return")
        wait_until("the about box to close", lambda: not sized_windows(desk, (400, 600)), 10)
        check(desk.app.poll() is None, "the editor still runs")
    finally:
        desk.env.pop("BROWSER", None)
        desk.stop_app()


JOURNEYS = [("tools_menu", journey_tools_menu), ("snap_print_button", journey_snap_print_button),
            ("help_and_about", journey_help_and_about)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__))
