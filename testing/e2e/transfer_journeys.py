#!/usr/bin/env python3
"""Programs that talk to a printer which misbehaves, as a user meets them: under a real X
server, with keys, against a private spooler whose queue of the 0x5130 sample model sits on a
fake printer behind a pseudo-terminal. The journeys check what reached the printer.

    transfer_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import JourneyError  # noqa: E402
import editor_journeys  # noqa: E402
from tuner_journeys import SETTINGS, confirm_box, finish_printer, start_printer  # noqa: E402

STATUS_REQUEST = "1b695853"
SETTINGS_MODE = "1b695830"


def journey_garbage_status(desk, state):
    """A printer that answers its status request with garbage: the read stops at the status
    (the box tells of no answer) and nothing is read or written as settings."""
    fake = start_printer(desk, "--status", "5a" * 32)
    try:
        desk.start("VxTuner", "20784")
        dlg = desk.wait_window(SETTINGS)
        desk.activate(dlg)
        desk.settle()
        desk.key("alt+o")          # Olvasás a nyomtatóból
        confirm_box(desk, "the read")
        desk.activate(dlg)
        desk.key("Escape")
        if desk.wait_exit() != 0:
            raise JourneyError("the program did not end with 0")
    except Exception:
        fake.kill()
        fake.wait()
        raise
    _, commands = finish_printer(fake)
    if STATUS_REQUEST not in commands:
        raise JourneyError("the printer was never asked for its status: " + repr(commands))
    if any(c != STATUS_REQUEST for c in commands):
        raise JourneyError("a garbage status was taken as settings: " + repr(commands))


JOURNEYS = [("garbage_status", journey_garbage_status)]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=True))
