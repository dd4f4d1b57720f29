#!/usr/bin/env python3
"""The label library program where it used to leave the user alone: under a real X server with
keys and clicks. Help opens the program's own Hungarian page through the desktop's browser (a
recorder stands in for the browser the user has set); a folder renamed in the tree and the
rename undone is the selected folder again, so the next F2 renames it; files deleted on a
network printer (a fake printer on port 9100 with its SNMP agent, behind a queue of the private
spooler) are waited for under the waiting window, while the library still answers a click.

    libholes_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import run, wait_until  # noqa: E402
import editor_journeys  # noqa: E402
from editor_journeys import check, click_in  # noqa: E402

LIBRARY_TITLE = "Vellix címkekönyvtár"
TRANSFER_TITLE = "Vellix átvitelkezelő"
AGENT_PORT = 1161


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


def start_network_printer(desk, *titles):
    """The fake network printer of the Q-L62 sample model holding files of these titles, its
    SNMP agent, the file-list library pointed at the agent's port and a queue "VxNet" on it."""
    args = [os.path.join(desk.bindir, "vxnetprinter"), "--printer-id", "4C34", "--agent-port", str(AGENT_PORT)]
    for t in titles:
        args += ["--file", t]
    fake = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=desk.env)
    address = fake.stdout.readline().strip()
    check(address, "the fake network printer started")
    # HKCU\Software\Vellix\vxunitfiles, Port: in the registry store of the desktop's profile.
    key = os.path.join(desk.env["XDG_CONFIG_HOME"], "vellix", "registry", "Software", "Vellix", "vxunitfiles")
    os.makedirs(key, exist_ok=True)
    with open(os.path.join(key, ".values"), "w") as f:
        f.write('Vellix Registry 1\n"Port"=dword:%08x\n' % AGENT_PORT)
    ppd = os.path.join(desk.repo, "data", "models", "ppd", "q-l62.ppd")
    run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-p", "VxNet", "-E", "-v", "socket://%s:9100" % address,
         "-P", ppd], env=desk.env)
    return fake


def tell_printer(fake, command):
    fake.stdin.write(command + "\n")
    fake.stdin.flush()
    check(fake.stdout.readline().strip() == command + " done", "the fake printer took " + command)


def journey_network_delete_waits_under_its_window(desk, state):
    """In the transfer view the user opens the network printer's folder, selects its three
    files and deletes them; the printer is busy afterwards, so the waiting window stands while
    the program waits for it, and meanwhile a click on another folder is answered at once.
    When the printer is ready again the window goes and the printer holds no file."""
    fake = start_network_printer(desk, "EGY", "KETTO", "HAROM")
    try:
        desk.start("VxArchive")
        win = desk.wait_window(TRANSFER_TITLE)
        desk.activate(win)
        desk.settle(1.5)
        click_in(desk, win, (75, 115))      # the tree: "Besorolatlan"
        desk.settle(0.5)
        desk.key("End")                     # the tree's last item: the printer "VxNet"
        wait_until("the printer's folder", lambda: not desk.title(win).startswith("Besorolatlan"), 15)
        desk.settle(2.0)
        click_in(desk, win, (400, 218))     # the list's first file
        desk.settle(0.5)
        desk.key("ctrl+a")
        tell_printer(fake, "busy")          # it reorganises its memory after the deletion
        desk.key("Delete")
        desk.settle(1.0)
        desk.key("Return")                  # the question before deleting three files: OK
        found = wait_until("the waiting window", lambda: [w for w in desk.windows(TRANSFER_TITLE) if w != win], 15)
        waiting = found[0]
        check(desk.geometry(waiting)[2] < 500, "the waiting window is the small one: %r" % (desk.geometry(waiting),))
        # The library answers meanwhile: a click on "Besorolatlan" selects that folder.
        click_in(desk, win, (75, 115))
        wait_until("the click to be answered", lambda: desk.title(win).startswith("Besorolatlan"), 3)
        check(waiting in desk.windows(TRANSFER_TITLE), "the waiting window stands while the printer is busy")
        tell_printer(fake, "ready")
        wait_until("the waiting window to go", lambda: waiting not in desk.windows(TRANSFER_TITLE), 15)
        check(desk.app.poll() is None, "the library still runs")
        desk.key("alt+F4")
        check(desk.wait_exit(30) == 0, "the program ends with 0")
    finally:
        desk.stop_app()
        fake.stdin.close()
        left = fake.stdout.read()
        fake.wait()
    check("files 0" in left, "the printer holds no file: %r" % left)


JOURNEYS = [("help_opens_its_page", journey_help_opens_its_page),
            ("undo_of_a_folder_rename_selects_it", journey_undo_of_a_folder_rename_selects_it),
            ("network_delete_waits_under_its_window", journey_network_delete_waits_under_its_window)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
