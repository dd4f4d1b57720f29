#!/usr/bin/env python3
"""The label library's transfer side as a new user meets it: under a real X server with real
keys, against a private spooler whose family queues stand on the network (socket://). The user
starts the library and finds each queue's printer folders in the tree, adds a queue while the
library runs and finds it too, and starts the library with /trn the way the editor hands a
label over, first and again while it runs: the label and its CSV are filed in the printer's
settings folder (read back from the library's database). Last the user files a label and a
picture in a printer's settings folder and writes both packages from the File menu: the
transfer package's members are read back as transfer files of the model, the library
package's records with their bytes. For each shipped model whose converter writes printer
packages, a label, two CSVs and a picture sent with File > Transfer reach the fake printer on
the network queue's address as transfer files of the model.

    libsend_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import zipfile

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


def csv_builds(desk):
    """The printer ids whose converter build takes CSV databases."""
    with open(os.path.join(desk.repo, "converters", "src", "models.cpp"), encoding="utf-8") as f:
        text = f.read()
    out = set()
    for m in re.finditer(r'\{"Lcx\w+",\s*\w+,\s*\w+,\s*"[^"]*",\s*\{([^}]*)\},\s*\w+,\s*0x[0-9A-Fa-f]+,'
                         r'\s*0x[0-9A-Fa-f]+,\s*\d+,\s*(\w+),', text):
        if m.group(2) == "true":
            out.update(int(code, 16) for code in re.findall(r'"([0-9A-Fa-f]{4})"', m.group(1)))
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
        csv = os.path.join(desk.tmp, "arak.csv")
        with open(csv, "w", encoding="utf-8", newline="") as f:
            f.write("Név,Ár\r\nTea,3\r\nKávé,4\r\n")
        semicolon = os.path.join(desk.tmp, "keszlet.csv")
        with open(semicolon, "w", encoding="utf-8", newline="") as f:
            f.write("Cikk;Darab\r\nCsésze;12\r\n")

        mine = {label, csv, semicolon}   # the folder may hold items of other journeys
        win = start_library(desk, "/trn", queue, label, csv)
        want = sorted([label, csv])
        wait_until("the label and the CSV filed on the first start",
                   lambda: [p for p in filed(desk, printer_id) if p in mine] == want, 10)
        check((PC_FOLDER % driver) + "\\" + SETTINGS_FOLDER in desk.title(win),
              "the settings folder is shown: " + desk.title(win))
        # Handed to the running library, as the editor's second transfer does it.
        second = subprocess.run([os.path.join(desk.bindir, "VxArchive"), "/trn", queue, label, semicolon],
                                env=desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        check(second.returncode == 0, "the hand-over ends with 0")
        want = sorted([label, csv, semicolon])
        wait_until("the semicolon CSV filed too", lambda: [p for p in filed(desk, printer_id) if p in mine] == want, 10)
        close_library(desk, win)
    finally:
        desk.env["VX_DATA_DIR"] = os.path.join(desk.repo, "data")


def mono_bmp(path, width=64, height=16):
    """A one-bit picture with a diagonal stripe, as a paint program saves it."""
    stride = (width + 31) // 32 * 4
    rows = b"".join(bytes((0xF0 >> (y % 4)) if x == (y // 8) % stride else 0 for x in range(stride))
                    for y in range(height))
    header = struct.pack("<2sIHHI", b"BM", 62 + len(rows), 0, 0, 62)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(rows), 2835, 2835, 2, 0)
    with open(path, "wb") as f:
        f.write(header + info + b"\0\0\0\0\xff\xff\xff\0" + rows)


def tq3_header(data, printer_id, what):
    """The transfer file's header as the converters write it; answers its data kind."""
    check(len(data) >= 64 and data[0] == 0x90 and data[1] in (64, 128), what + ": no transfer header")
    hlen = data[1]
    pid, kind, total, body = struct.unpack_from("<H2xH6xHI", data, 2)
    check(pid == printer_id, what + ": printer id %#x, not %#x" % (pid, printer_id))
    check(body == len(data) - hlen and body % 2 == 0, what + ": body length %d of %d bytes" % (body, len(data) - hlen))
    check(total == sum(data[hlen:]) % 65536, what + ": check sum")
    return kind


def import_file(desk, win, path):
    """File > Import files, the path typed into the dialog."""
    desk.activate(win)
    desk.key("alt+f")
    desk.settle()
    desk.key("i")
    desk.settle(1.5)
    desk.type(path)
    desk.key("Return")
    desk.settle(1.5)


def save_package(desk, win, keys, path):
    """A package command of the File menu by its keys and the path typed into its save dialog."""
    desk.activate(win)
    desk.key("ctrl+a")   # every item of the folder
    desk.settle()
    desk.key("alt+f")
    desk.settle()
    desk.key(*keys)
    desk.settle(1.5)
    desk.key("ctrl+a")
    desk.type(path)
    desk.key("Return")
    wait_until("the package " + path, lambda: os.path.exists(path) and os.path.getsize(path) > 0, 20)
    desk.settle(1.0)


def journey_packages_hold_every_item(desk, state):
    """A label (the shipped sample) and a picture filed in the settings folder of a model with
    a converter; File > Transfer package writes a .tqz whose members are transfer files of that
    model, one per item, and File > Make package a .tql holding both with their bytes."""
    built = converters(desk)
    convertible = [m for m in models(desk) if m[2] in built]
    check(convertible, "a shipped model with a converter build")
    stem, driver, printer_id = convertible[0]
    add_network_queue(desk, stem)
    label = os.path.join(desk.tmp, "Polc.lbx")
    shutil.copy(os.path.join(desk.repo, "data", "samples", "sample.lbx"), label)
    picture = os.path.join(desk.tmp, "Logo.bmp")
    mono_bmp(picture)
    win = start_library(desk)
    open_settings_folder(desk, win, driver)
    for path in (label, picture):
        import_file(desk, win, path)
    tqz = os.path.join(desk.tmp, "csomag.tqz")
    save_package(desk, win, ["c"], tqz)
    with zipfile.ZipFile(tqz) as z:
        kinds = {n: tq3_header(z.read(n), printer_id, n) for n in z.namelist()}
    check(sorted(kinds.values()) == [0x100, 0x800], "a template and a picture: %r" % kinds)

    tql = os.path.join(desk.tmp, "konyvtar.tql")
    # Its letter is also Exit's: the first press only marks it.
    save_package(desk, win, ["k", "Return"], tql)
    con = sqlite3.connect(tql)
    try:
        rows = sorted((r[0], r[1]) for r in con.execute("SELECT FILEPATH, length(FILEDATA) FROM ContentsTransfer"))
    finally:
        con.close()
    check([r[0] for r in rows] == sorted([label, picture]), "both items in the library package: %r" % rows)
    for path, size in rows:
        check(size == 24 + os.path.getsize(path), "the bytes of %s with its times: %r" % (path, size))
    close_library(desk, win)


def start_network_printer(desk, printer_id, dump):
    """The fake printer on a loopback address at port 9100 with its SNMP agent beside it."""
    os.makedirs(dump, exist_ok=True)
    fake = subprocess.Popen([os.path.join(desk.bindir, "vxfakeprinter"), "--printer-id", "%04x" % printer_id,
                             "--snmp", "1161", "--dump", dump], env=desk.env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True)
    address = fake.stdout.readline().strip()
    if not re.match(r"^127\.\d+\.\d+\.\d+$", address):
        fake.kill()
        raise JourneyError("the fake printer gave no address")
    return fake, address


def received_transfer_files(fake, dump, printer_id):
    """Ends the fake printer and reads what each connection brought: every package's transfer
    file (ESC i F I, ESC i F D, the header, its body length once more, the body), checked as
    the converters' readers check it; answers their data kinds."""
    fake.communicate("", timeout=20)
    kinds = []
    for name in sorted(os.listdir(dump)):
        with open(os.path.join(dump, name), "rb") as f:
            stream = f.read()
        at = stream.find(b"\x1biFI\x1biFD")
        while at >= 0:
            start = at + 8
            check(start + 68 <= len(stream), name + ": a package cut short")
            hlen = stream[start + 1]
            body = struct.unpack_from("<I", stream, start + 16)[0]
            check(struct.unpack_from("<I", stream, start + hlen)[0] == body,
                  name + ": the body length is not repeated after the header")
            data = stream[start:start + hlen] + stream[start + hlen + 4:start + hlen + 4 + body]
            kinds.append(tq3_header(data, printer_id, name))
            at = stream.find(b"\x1biFI\x1biFD", start + hlen + 4 + body)
    return sorted(kinds)


def journey_network_transfer(desk, state):
    """For a shipped model whose converter writes printer packages and takes databases, and one
    that takes none: a label the editor saved (the shipped sample), a CSV of UTF-8 without
    byte-order mark, a semicolon CSV (where databases are taken) and a picture filed in the
    printer folder of a queue on the network and sent with File > Transfer; the
    fake printer on the queue's address receives one package per item, each a transfer file of
    the model whose header and body its reader takes."""
    built = converters(desk)
    networked = [m for m in models(desk) if built.get(m[2])]
    # One model whose converter takes databases and one that takes none (the converters' tests
    # send every kind to every model); a database is not offered to a model that takes none.
    with_csv = csv_builds(desk)
    networked = ([m for m in networked if m[2] in with_csv][:1] +
                 [m for m in networked if m[2] not in with_csv][:1])
    if not networked:
        # The shipped models' data comes with their converters; until then nothing is sent.
        print("journey network_transfer: no shipped model has a converter that writes printer packages")
        return
    label = os.path.join(desk.tmp, "Polc.lbx")
    shutil.copy(os.path.join(desk.repo, "data", "samples", "sample.lbx"), label)
    csv = os.path.join(desk.tmp, "arak.csv")
    with open(csv, "w", encoding="utf-8", newline="") as f:
        f.write("Név,Ár\r\nTea,3\r\nKávé,4\r\n")
    semicolon = os.path.join(desk.tmp, "keszlet.csv")
    with open(semicolon, "w", encoding="utf-8", newline="") as f:
        f.write("Cikk;Darab\r\nCsésze;12\r\n")
    picture = os.path.join(desk.tmp, "Logo.bmp")
    mono_bmp(picture)
    for stem, driver, printer_id in networked:
        dump = os.path.join(desk.tmp, "received-" + stem)
        fake, address = start_network_printer(desk, printer_id, dump)
        try:
            queue = stem + "-tcp"
            ppd = os.path.join(desk.repo, "data", "models", "ppd", stem + ".ppd")
            run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-p", queue, "-v", "socket://%s:9100" % address, "-P", ppd,
                 "-E"], env=desk.env)
            win = start_library(desk)
            open_settings_folder(desk, win, driver)
            items = (label, csv, semicolon, picture) if printer_id in with_csv else (label, picture)
            for path in items:
                import_file(desk, win, path)
            desk.activate(win)
            desk.key("ctrl+a")
            desk.key("alt+f")
            desk.settle()
            desk.key("t")          # Transfer: the question, then the report when it is done
            for _ in range(2):
                box = wait_until("a box of the transfer", lambda: [w for w in desk.windows("Vellix") if w != win]
                                 or None, 30)[0]
                desk.activate(box)
                desk.key("Return")
                desk.settle(1.0)
            close_library(desk, win)
            run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-x", queue], env=desk.env)
        except Exception:
            fake.kill()
            raise
        kinds = received_transfer_files(fake, dump, printer_id)
        check(len(kinds) == len(items) and set(kinds) <= {0x100, 0x200, 0x800},
              "%s: a transfer file of each item (template, databases, picture): %r" % (stem, kinds))


JOURNEYS = [
    ("printer_folders", journey_printer_folders),
    # Before /trn files items of a data folder of its own in the same settings folder.
    ("packages_hold_every_item", journey_packages_hold_every_item),
    ("trn_files_label_and_csv", journey_trn_files_label_and_csv),
    ("network_transfer", journey_network_transfer),
]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
