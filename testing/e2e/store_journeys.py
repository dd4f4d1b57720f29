#!/usr/bin/env python3
"""Saving and naming as a user meets them, under a real X server with real input and a private
spooler: a label opened through a symbolic link and saved keeps the link and changes the file it
points to, with no temporary file left beside it; a label named on the command line by a name no
file can have is refused with the reason, not silently.

    store_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import wait_until  # noqa: E402
from editor_journeys import check, insert_barcode, new_label, open_label, read_label_xml  # noqa: E402
import editor_journeys  # noqa: E402

CODE = "LINK4711"


def journey_save_through_link(desk, state):
    """The shipped sample (and its database) copied into a folder of its own and reached by a link
    beside it: opened by the link, a Code 128 added and saved with Ctrl+S. The link is still a link, the file it
    points to holds the code, and nothing hidden is left in either folder."""
    real = os.path.join(desk.tmp, "labels")
    os.makedirs(real, exist_ok=True)
    target = os.path.join(real, "sample.lbx")
    # The sample and the database it is bound to, as it ships.
    for name in ("sample.lbx", "sample.csv"):
        shutil.copyfile(os.path.join(desk.repo, "data", "samples", name), os.path.join(real, name))
    link = os.path.join(real, "shortcut.lbx")
    os.symlink("sample.lbx", link)
    before = os.path.getmtime(target)
    win = new_label(desk, state)
    open_label(desk, link)
    # Its window comes up inside the main one, in front of the new label's.
    desk.settle(1.0)
    desk.activate(win)
    insert_barcode(desk, win, "CODE128", CODE)
    desk.activate(win)
    desk.key("ctrl+s")
    wait_until("the saved file", lambda: os.path.getmtime(target) != before and CODE in read_label_xml(target), 15)
    check(os.path.islink(link) and os.readlink(link) == "sample.lbx", "the link is still the link it was")
    hidden = [n for n in os.listdir(real) if n.startswith(".")]
    check(not hidden, "no temporary is left: %r" % hidden)
    desk.stop_app()
    state.clear()


def journey_long_name_told(desk, state):
    """A label named on the command line by 4,000 bytes: the editor tells that the name is too
    long (it ended without a word), and ends when the message is answered."""
    desk.stop_app()
    state.clear()
    name = os.path.join(desk.tmp, "a" * 4000 + ".lbx")
    desk.start("VxDesigner", name)
    box = wait_until("the message about the name", lambda: (desk.windows(".") or [None])[0], 30)
    desk.settle()
    desk.activate(box)
    desk.key("Return")
    wait_until("the program to end", lambda: desk.app.poll() is not None, 15)
    check(desk.app.returncode == 0, "the program ended normally")


JOURNEYS = [
    ("save_through_link", journey_save_through_link),
    ("long_name_told", journey_long_name_told),
]

if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=False))
