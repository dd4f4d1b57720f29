#!/usr/bin/env python3
"""The label library program where it used to leave the user alone: under a real X server with
keys and clicks. Help opens the program's own Hungarian page through the desktop's browser (a
recorder stands in for the browser the user has set); a folder renamed in the tree and the
rename undone is the selected folder again, so the next F2 renames it.

    libholes_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import wait_until  # noqa: E402
import editor_journeys  # noqa: E402
from editor_journeys import check  # noqa: E402

LIBRARY_TITLE = "Vellix címkekönyvtár"


def start_library(desk):
    desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE)
    desk.activate(win)
    desk.settle(1.0)
    return win


def close_library(desk):
    desk.key("alt+F4")
    check(desk.wait_exit(30) == 0, "the program ends with 0")


def folder_names(desk):
    """The names of the library's folders as its database keeps them."""
    rows = []
    for d, _, files in os.walk(desk.tmp):
        if "library.idx" in files:
            con = sqlite3.connect(os.path.join(d, "library.idx"))
            try:
                rows += [" ".join(str(v) for v in r) for r in con.execute("SELECT * FROM FolderLibrary")]
            finally:
                con.close()
    return " | ".join(rows)


def journey_help_opens_its_page(desk, state):
    """Súgó > Témakörök in the library view hands the program folder's page to the browser the
    user has set; the page is the program's Hungarian help."""
    opened = os.path.join(desk.tmp, "browser.args")
    browser = os.path.join(desk.tmp, "browser.sh")
    with open(browser, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s.tmp" && mv "%s.tmp" "%s"\n' % (opened, opened, opened))
    os.chmod(browser, 0o755)
    desk.env["BROWSER"] = browser
    try:
        start_library(desk)
        desk.key("alt+s")
        desk.settle()
        desk.key("Return")      # Témakörök, the menu's first item ("t" is also another's letter)
        wait_until("the browser to be asked", lambda: os.path.exists(opened), 20)
        with open(opened) as f:
            target = f.read().strip()
        page = os.path.join(desk.bindir, "help", "midashi20.htm")
        check(target in (page, "file://" + page), "the library view's page was opened: %r" % target)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        check('<html lang="hu">' in html and "A könyvtár nézet" in html, "the page is the Hungarian help")
        check(desk.app.poll() is None, "the library still runs")
        close_library(desk)
    finally:
        desk.env.pop("BROWSER", None)
        desk.stop_app()


def journey_undo_of_a_folder_rename_selects_it(desk, state):
    """A new folder named, renamed with F2, the selection moved away, Ctrl+Z: the folder has its
    name back and is the selected one, so the next F2 renames that folder."""
    start_library(desk)
    desk.key("alt+z")
    desk.settle()
    desk.key("m")
    desk.settle(1.0)
    desk.key("ctrl+a")
    desk.type("Polc")
    desk.key("Return")
    desk.settle(1.0)
    desk.key("F2")
    desk.settle()
    desk.key("ctrl+a")
    desk.type("Raktar")
    desk.key("Return")
    desk.settle(1.0)
    desk.key("Up")          # another folder selected
    desk.settle()
    desk.key("ctrl+z")      # Szerkesztés > Visszavonás
    desk.settle(1.0)
    desk.key("F2")          # renames the selected folder
    desk.settle()
    desk.key("ctrl+a")
    desk.type("Bolt")
    desk.key("Return")
    desk.settle(1.0)
    close_library(desk)
    names = folder_names(desk)
    check("Bolt" in names, "the folder the undo selected took the new name: %r" % names)
    check("Raktar" not in names and "Polc" not in names, "no other name is left: %r" % names)


JOURNEYS = [("help_opens_its_page", journey_help_opens_its_page),
            ("undo_of_a_folder_rename_selects_it", journey_undo_of_a_folder_rename_selects_it)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
