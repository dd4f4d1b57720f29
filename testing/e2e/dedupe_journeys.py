#!/usr/bin/env python3
"""File names as users type them, under a real X server with real keys: the extension decides
the saved format without regard to case.

    dedupe_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_journeys import check, new_label, paper_of, read_label_xml  # noqa: E402
from lbl_journeys import COMPOUND_MAGIC, answer_save_dialog  # noqa: E402
from object_journeys import save_as  # noqa: E402
from xdesk import wait_until  # noqa: E402
import editor_journeys  # noqa: E402


def journey_extension_in_capitals(desk, state):
    """A new label saved as "CIMKE.LBX" is a package with its label part; one saved as
    "Regi.LbL" asks for the older form and, with Yes, is a compound file, as the lower-case
    names would be."""
    win = new_label(desk, state)
    path = save_as(desk, win, "CIMKE.LBX")
    check(zipfile.is_zipfile(path), "CIMKE.LBX is no package")
    paper_of(read_label_xml(path))
    win = new_label(desk, state)
    path = os.path.join(desk.tmp, "Regi.LbL")
    desk.activate(win)
    desk.key("ctrl+s")
    answer_save_dialog(desk, win, path)
    wait_until("the saved file Regi.LbL", lambda: os.path.exists(path) and os.path.getsize(path) > 8, 15)
    with open(path, "rb") as f:
        check(f.read(8) == COMPOUND_MAGIC, "Regi.LbL is no compound file")


JOURNEYS = [
    ("extension_in_capitals", journey_extension_in_capitals),
]

if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
