#!/usr/bin/env python3
"""The printer settings program as a user uses it: under a real X server, with keys, against a
private spooler whose queue of the 0x5130 sample model sits on a fake printer behind a
pseudo-terminal. The journey checks what the user would check: the printer's settings after
the write and the settings file the program keeps.

    tuner_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep]
"""

import argparse
import os
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Desktop, JourneyError, run, wait_until  # noqa: E402

SETTINGS = "Nyomtatóbeállítások"
BOX = "Vellix nyomtatóbeállítás"
QUEUE = "VX-Q10-port"


def start_printer(desk, *options):
    """The fake printer as its own process behind a pseudo-terminal, and the queue on it."""
    fake = subprocess.Popen([os.path.join(desk.bindir, "vxfakeprinter"), "--settings-port", *options],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    path = fake.stdout.readline().strip()
    if not path.startswith("/dev/"):
        raise JourneyError("the fake printer gave no terminal")
    ppd = os.path.join(desk.repo, "data", "models", "ppd", "vx-q10.ppd")
    # The spooler's file queue of the same model would be a second printer of the id.
    run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-x", "vx-q10"], env=desk.env, check=False)
    run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-x", QUEUE], env=desk.env, check=False)
    run(["lpadmin", "-h", desk.env["CUPS_SERVER"], "-p", QUEUE, "-v", "file://" + path, "-P", ppd, "-E"],
        env=desk.env)
    return fake


def finish_printer(fake):
    out, _ = fake.communicate(timeout=20)
    table, commands = {}, []
    for line in out.splitlines():
        if line.startswith("command "):
            commands.append(line.split()[1])
        elif len(line) > 2 and line[1] == " ":
            table[line[0]] = line[2:]
    return table, commands


def confirm_box(desk, what):
    box = desk.wait_window(BOX)
    desk.activate(box)
    desk.key("Return")
    desk.wait_no_window(BOX)


def journey_read_defaults_write(desk, fake):
    desk.start("VxTuner", "20784")
    dlg = desk.wait_window(SETTINGS)
    if "Quillon VX-Q10 Sample" not in desk.title(dlg):
        raise JourneyError("the dialog names no model: " + desk.title(dlg))
    desk.activate(dlg)
    desk.settle()
    desk.key("alt+o")          # Olvasás a nyomtatóból
    confirm_box(desk, "the read")
    desk.activate(dlg)
    desk.key("alt+a")          # Alapértékek: template 1, language 1 ...
    desk.key("alt+r")          # Írás a nyomtatóra
    confirm_box(desk, "the write")
    desk.activate(dlg)
    desk.key("Escape")         # Bezárás
    if desk.wait_exit() != 0:
        raise JourneyError("the program did not end with 0")
    ini = os.path.join(desk.env["XDG_CONFIG_HOME"], "Quillon", "Printer Settings", "Vxs5130.ini")
    with open(ini, "rb") as f:
        text = f.read().decode("latin-1")
    if "PresetTemplate=1\r\n" not in text or "Language=1\r\n" not in text or "BaudRate=9600\r\n" not in text:
        raise JourneyError("the settings file holds " + repr(text))
    table, commands = finish_printer(fake)
    if table.get("p") != "01" or table.get("l") != "0100":
        raise JourneyError("the printer holds " + repr(table))
    # The read came first: its status request, settings mode and the template read.
    reads = [c for c in commands if c == "1b695870300000"]
    if not reads:
        raise JourneyError("the printer was never read: " + repr(commands))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repo", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the desktop's folder for a look")
    args = ap.parse_args()
    desk = Desktop(os.path.abspath(args.repo), os.path.abspath(args.bin))
    failed = False
    fake = None
    try:
        desk.start_spooler()
        fake = start_printer(desk, "--item", "p=03", "--item", "l=0201")
        t0 = time.monotonic()
        try:
            journey_read_defaults_write(desk, fake)
            print("journey read_defaults_write: ok (%.1f s)" % (time.monotonic() - t0), flush=True)
        except Exception:
            failed = True
            print("journey read_defaults_write: FAILED", flush=True)
            traceback.print_exc()
            try:
                with open(os.path.join(desk.tmp, "read_defaults_write.png"), "wb") as f:
                    f.write(desk.shot_bytes("png"))
            except (OSError, subprocess.CalledProcessError):
                pass
    finally:
        if fake and fake.poll() is None:
            fake.kill()
            fake.wait()
        desk.close(keep=args.keep or failed)
    if failed:
        print("kept for a look: " + desk.tmp)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
