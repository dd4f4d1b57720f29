#!/usr/bin/env python3
"""Programs that start, call and wait for each other, as a user meets them: a shell that takes
the output of vxaddin-send gets it back at once while the editor it started shows the text; the
printer settings program's choice of a printer made with the keys; the label library's file
dialog in Hungarian.

    peers_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import signal
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import JourneyError, run, wait_until  # noqa: E402
from editor_journeys import MAIN, check, main_window  # noqa: E402
from tuner_journeys import QUEUE, SETTINGS, confirm_box, finish_printer, start_printer  # noqa: E402
from library_journeys import LIBRARY_TITLE  # noqa: E402
import editor_journeys  # noqa: E402

SENT = "Peers 58"
CHOICE = "Nyomtató választása"
SECOND_QUEUE = "VX-Q10-second"
READ_TEMPLATE = "1b695870300000"
IMPORT_TITLE = "Fájlok importálása"


def program_windows(desk, pid):
    out = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=desk.env, check=False)
    return [w for w in out.split() if w.strip()]


def label_list_texts(desk):
    """Every text of the editor's label list (its SQLite file under the user's data folder)."""
    texts = []
    top = os.path.join(desk.env["HOME"], ".local", "share", "vellix")
    for folder, _, files in os.walk(top):
        for name in files:
            if not name.startswith("VxLabel") or not name.endswith(".idx"):
                continue
            db = sqlite3.connect("file:%s?mode=ro" % os.path.join(folder, name), uri=True)
            try:
                for (table,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'").fetchall():
                    for row in db.execute('SELECT * FROM "%s"' % table.replace('"', '""')):
                        texts += [v for v in row if isinstance(v, str)]
            except sqlite3.Error:
                pass
            finally:
                db.close()
    return texts


def window_pid(desk, window):
    return int(run(["xdotool", "getwindowpid", window], env=desk.env).strip())


def journey_send_returns(desk, state):
    """x=$(vxaddin-send --text ...) in a shell returns as soon as the hand-over is done (the
    editor it started used to hold the shell's pipe until it ended); the editor takes the text
    into its label list."""
    desk.stop_app()
    state.pop("main", None)
    sender = os.path.join(desk.bindir, "vxaddin-send")
    t0 = time.monotonic()
    try:
        out = subprocess.run(["sh", "-c", 'x=$("$0" --text "$1"); echo "sent:$?:$x"', sender, SENT],
                             env=desk.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=45, check=True).stdout.decode()
    except subprocess.TimeoutExpired:
        raise JourneyError("the shell never got vxaddin-send's output back")
    took = time.monotonic() - t0
    check(out.strip() == "sent:0:", "vxaddin-send handed the text over: %r" % out)
    win = main_window(desk, state)
    editor = window_pid(desk, win)
    try:
        check(took < 35, "the shell got its answer while the editor runs (%.1f s)" % took)
        # One record from an add-in: the editor asks whether it goes into the label list; Igen
        # puts it there, where the list pane shows it.
        box = wait_until("the question about single records",
                         lambda: next((w for w in program_windows(desk, editor) if w != win), None), 20)
        desk.activate(box)
        desk.key("Return")
        wait_until("the text in the label list", lambda: SENT in label_list_texts(desk), 15)
    finally:
        os.kill(editor, signal.SIGTERM)
        wait_until("the editor to end", lambda: not desk.windows(MAIN), 15)
        state.pop("main", None)


def start_second_printer(desk):
    """A second printer of the model, a fake of its own on a queue named after the first."""
    fake = subprocess.Popen([os.path.join(desk.bindir, "vxfakeprinter"), "--settings-port"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    path = fake.stdout.readline().strip()
    check(path.startswith("/dev/"), "the second fake printer gave a terminal")
    ppd = os.path.join(desk.repo, "data", "models", "ppd", "vx-q10.ppd")
    run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-p", SECOND_QUEUE, "-v", "file://" + path, "-P", ppd, "-E"],
        env=desk.env)
    return fake


def journey_tuner_choice_by_keys(desk, state):
    """With two printers of the model, Read asks which one: Down moves to the second, Tab
    reaches OK and Return chooses it; the read goes to that printer and to no other."""
    desk.stop_app()
    first = start_printer(desk)
    second = start_second_printer(desk)
    try:
        desk.start("VxTuner", "20784")
        dlg = desk.wait_window(SETTINGS)
        desk.activate(dlg)
        desk.settle()
        desk.key("alt+o")          # Olvasás a nyomtatóból
        choice = desk.wait_window(CHOICE)
        desk.activate(choice)
        desk.settle()
        desk.key("Down", "Tab", "Return")
        desk.wait_no_window(CHOICE)
        confirm_box(desk, "the read")
        desk.activate(dlg)
        desk.key("Escape")
        check(desk.wait_exit() == 0, "the program ends with 0")
    finally:
        run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-x", SECOND_QUEUE], env=desk.env, check=False)
        run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-x", QUEUE], env=desk.env, check=False)
        _, on_first = finish_printer(first)
        _, on_second = finish_printer(second)
    check(READ_TEMPLATE in on_second, "the chosen second printer was read: %r" % on_second)
    check(READ_TEMPLATE not in on_first, "the first printer was not read: %r" % on_first)


def journey_library_file_dialog(desk, state):
    """File > Fájlok importálása of the label library opens the toolkit's file dialog under the
    command's Hungarian title."""
    desk.stop_app()
    desk.start("VxArchive", "/lib")
    win = desk.wait_window(LIBRARY_TITLE)
    desk.activate(win)
    desk.settle(1.0)
    desk.key("alt+f")
    desk.settle()
    desk.key("i")
    dlg = desk.wait_window("^%s$" % IMPORT_TITLE, 15)
    title = desk.title(dlg)
    check(title == IMPORT_TITLE, "the file dialog is titled %r" % title)
    desk.activate(dlg)
    desk.key("Escape")
    desk.wait_no_window("^%s$" % IMPORT_TITLE)
    desk.activate(win)
    desk.key("alt+F4")
    check(desk.wait_exit(30) == 0, "the library ends with 0")


JOURNEYS = [("send_returns", journey_send_returns), ("tuner_choice_by_keys", journey_tuner_choice_by_keys),
            ("library_file_dialog", journey_library_file_dialog)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
