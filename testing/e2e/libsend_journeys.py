#!/usr/bin/env python3
"""The label library's transfer side as a new user meets it: under a real X server with real
keys, against a private spooler whose family queues stand on the network (socket://). The user
starts the library and finds each queue's printer folders in the tree, adds a queue while the
library runs and finds it too, and starts the library with /trn the way the editor hands a
label over, first and again while it runs: the label and its CSV are filed in the printer's
settings folder (read back from the library's database).

    libsend_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import re
import shutil
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import JourneyError, run, wait_until  # noqa: E402
import editor_journeys  # noqa: E402
from editor_journeys import check, click_in  # noqa: E402

TRANSFER_TITLE = "Vellix átvitelkezelő"
PC_FOLDER = "%s számítógépen"          # string 10205
SETTINGS_FOLDER = "Nyomtatóbeállítások"  # string 10206


def models(desk):
    """Each shipped model: (file stem, driver name, printer id) from data/models."""
    found = []
    folder = os.path.join(desk.repo, "data", "models")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".vxm") or not os.path.exists(os.path.join(folder, "ppd", name[:-4] + ".ppd")):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        driver = re.search(r"^Driver\s*=\s*(.+?)\s*$", text, re.M).group(1)
        printer_id = int(re.search(r"^PrinterId\s*=\s*(\S+)", text, re.M).group(1), 0)
        found.append((name[:-4], driver, printer_id))
    return found


def converters(desk):
    """The converter builds: printer id -> the name of its printer packages ("" when the build
    writes none, so it cannot send over the network)."""
    with open(os.path.join(desk.repo, "converters", "src", "models.cpp"), encoding="utf-8") as f:
        text = f.read()
    out = {}
    for m in re.finditer(r'\{"Lcx\w+",\s*\w+,\s*\w+,\s*"[^"]*",\s*\{([^}]*)\},\s*\w+,\s*0x[0-9A-Fa-f]+,'
                         r'\s*0x[0-9A-Fa-f]+,\s*\d+,\s*\w+,\s*"([^"]*)"', text):
        for code in re.findall(r'"([0-9A-Fa-f]{4})"', m.group(1)):
            out[int(code, 16)] = m.group(2)
    return out


def add_network_queue(desk, stem, data=None):
    """A queue of the model on a standard TCP/IP port: what makes it a transfer printer."""
    queue = stem + "-net"
    ppd = os.path.join(data or os.path.join(desk.repo, "data"), "models", "ppd", stem + ".ppd")
    run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-p", queue, "-v", "socket://127.0.0.1:9", "-P", ppd, "-E"],
        env=desk.env)
    return queue


def select_by_typing(desk, win, text, want, timeout=8.0):
    """Types the start of an item's text into the tree (its own search) until the window's title
    tells that folder is selected; the poll may add the item meanwhile, so it is typed again."""
    def selected():
        desk.activate(win)
        # The tree takes the keys: a click on its empty part below the items.
        click_in(desk, win, (100, 560))
        desk.type(text)
        desk.settle(0.8)
        return desk.title(win).startswith(want)
    wait_until("the folder " + repr(want) + " selected, title " + repr(desk.title(win)), selected, timeout, 0.5)


def open_settings_folder(desk, win, driver, timeout=8.0):
    """The PC folder of the model by typing its name, then its first subfolder: the settings."""
    pc = PC_FOLDER % driver
    select_by_typing(desk, win, driver, pc, timeout)
    desk.key("Right")   # open it, then go to its first child
    desk.key("Right")
    wait_until("the settings folder of " + driver, lambda: desk.title(win).startswith(pc + "\\" + SETTINGS_FOLDER), 5)


def start_library(desk, *args):
    desk.start("VxArchive", *args)
    win = desk.wait_window(TRANSFER_TITLE)
    desk.activate(win)
    desk.settle(1.0)
    return win


def close_library(desk, win):
    desk.activate(win)
    desk.key("alt+F4")
    check(desk.wait_exit(30) == 0, "the library ends with 0")


def journey_printer_folders(desk, state):
    """A first start shows the printer folders of the family's network queue; a queue of another
    model added while the library runs appears within a poll, with its folders."""
    family = models(desk)
    check(len(family) >= 2, "two shipped models: %r" % family)
    (first, first_driver, _), (second, second_driver, _) = family[0], family[1]
    add_network_queue(desk, first)
    win = start_library(desk)
    open_settings_folder(desk, win, first_driver)
    # Added while it runs: the poll (every 2 s while the program is active) takes it in.
    add_network_queue(desk, second)
    open_settings_folder(desk, win, second_driver, timeout=10.0)
    close_library(desk, win)


def filed(desk, printer_id):
    """The files the library's database files in the model's settings folder."""
    paths = []
    for d, _, files in os.walk(desk.tmp):
        if "library.idx" in files:
            con = sqlite3.connect(os.path.join(d, "library.idx"))
            try:
                paths += [r[0] for r in con.execute("SELECT FILEPATH FROM ContentsTransfer WHERE FOLDERID = ?",
                                                    (10000 + printer_id,))]
            finally:
                con.close()
    return sorted(paths)


def journey_trn_files_label_and_csv(desk, state):
    """The editor's hand-over, /trn PRINTER LABEL CSV: on a first start and to the running
    library the label (one the editor saved: the shipped sample) and its CSV (UTF-8 without
    byte-order mark, and one with semicolons) are filed in the queue's settings folder.
    The model must take templates (capability 0x4000): the sample model is given that bit in a
    data folder of the journey's own."""
    built = converters(desk)
    convertible = [m for m in models(desk) if m[2] in built]
    check(convertible, "a shipped model with a converter build")
    stem, driver, printer_id = convertible[0]
    data = os.path.join(desk.tmp, "vxdata")
    shutil.copytree(os.path.join(desk.repo, "data"), data)
    model = os.path.join(data, "models", stem + ".vxm")
    with open(model, encoding="utf-8") as f:
        text = f.read()
    caps = int(re.search(r"^Capabilities\s*=\s*(\S+)", text, re.M).group(1), 0)
    text = re.sub(r"^Capabilities\s*=.*$", "Capabilities = 0x%08X" % (caps | 0x4000), text, count=1, flags=re.M)
    with open(model, "w", encoding="utf-8") as f:
        f.write(text)
    desk.env["VX_DATA_DIR"] = data
    try:
        queue = add_network_queue(desk, stem, data)
        label = os.path.join(desk.tmp, "Polccímke.lbx")
        shutil.copy(os.path.join(desk.repo, "data", "samples", "sample.lbx"), label)
        csv = os.path.join(desk.tmp, "árak.csv")
        with open(csv, "w", encoding="utf-8", newline="") as f:
            f.write("Név,Ár\r\nTea,3\r\nKávé,4\r\n")
        semicolon = os.path.join(desk.tmp, "készlet.csv")
        with open(semicolon, "w", encoding="utf-8", newline="") as f:
            f.write("Cikk;Darab\r\nCsésze;12\r\n")

        win = start_library(desk, "/trn", queue, label, csv)
        want = sorted([label, csv])
        wait_until("the label and the CSV filed on the first start", lambda: filed(desk, printer_id) == want, 10)
        check((PC_FOLDER % driver) + "\\" + SETTINGS_FOLDER in desk.title(win),
              "the settings folder is shown: " + desk.title(win))
        # Handed to the running library, as the editor's second transfer does it.
        second = subprocess.run([os.path.join(desk.bindir, "VxArchive"), "/trn", queue, label, semicolon],
                                env=desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        check(second.returncode == 0, "the hand-over ends with 0")
        want = sorted([label, csv, semicolon])
        wait_until("the semicolon CSV filed too", lambda: filed(desk, printer_id) == want, 10)
        close_library(desk, win)
    finally:
        desk.env["VX_DATA_DIR"] = os.path.join(desk.repo, "data")


JOURNEYS = [
    ("printer_folders", journey_printer_folders),
    ("trn_files_label_and_csv", journey_trn_files_label_and_csv),
]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
