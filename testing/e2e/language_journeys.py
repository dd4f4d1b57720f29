#!/usr/bin/env python3
"""The editor speaks Hungarian where the toolkit speaks for it: the file dialogs of the File menu
and the title bar of an object's property sheet, read from the window system as a user sees them.

    language_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import wait_until  # noqa: E402
from editor_journeys import FIRST_TEXT, SELECT_TOOL, check, click_in, main_window, menu  # noqa: E402
import editor_journeys  # noqa: E402

ENGLISH = ("Open", "Save", "Properties", "Cancel", "Look in", "File name")


def dialog_titled(desk, title):
    """The window whose whole title is the given one, closed again with Escape."""
    win = desk.wait_window("^%s$" % title, 15)
    name = desk.title(win)
    check(name == title, "the dialog is titled %r, not %r" % (title, name))
    check(not any(word in name for word in ENGLISH), "no English in the title %r" % name)
    desk.activate(win)
    desk.key("Escape")
    desk.wait_no_window("^%s$" % title)
    return name


def journey_file_dialogs(desk, state):
    """File > Megnyitás and File > Mentés másként of a new label open the toolkit's file dialogs
    under their Hungarian titles."""
    desk.start("VxDesigner")
    win = main_window(desk, state)
    wait_until("a new label", lambda: "[Elrendezés1]" in desk.title(win), 20)
    desk.settle(1.0)
    menu(desk, win, "alt+f", "m")
    dialog_titled(desk, "Megnyitás")
    # "Menté&s" comes first with the same letter: the second press reaches "Mentés má&sként".
    menu(desk, win, "alt+f", "s", "s", "Return")
    dialog_titled(desk, "Mentés másként")


def journey_property_title(desk, state):
    """A text's properties (Objektum > Tulajdonságok) show the sheet titled in the Hungarian
    properties form."""
    win = main_window(desk, state)
    desk.activate(win)
    # Insert > Text, typed, then selected with the select tool.
    menu(desk, win, "alt+b", "Return")
    desk.type("Nyelv")
    click_in(desk, win, SELECT_TOOL)
    click_in(desk, win, FIRST_TEXT)
    desk.settle()
    menu(desk, win, "alt+o", "u")
    sheet = desk.wait_window("tulajdonságai$", 15)
    name = desk.title(sheet)
    check(name.endswith(" tulajdonságai"), "the sheet's title %r is the properties form" % name)
    check("Properties" not in name, "no English in the sheet's title %r" % name)
    desk.activate(sheet)
    desk.key("Escape")
    desk.wait_no_window("tulajdonságai$")


JOURNEYS = [("file_dialogs", journey_file_dialogs), ("property_title", journey_property_title)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__))
