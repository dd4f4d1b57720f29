#!/usr/bin/env python3
"""Databases as Linux users have them: a CSV file that LibreOffice writes (UTF-8 without a
byte-order mark, quoted fields), bound to a label and printed; a semicolon file converted in the
database wizard; Ctrl+P with the grid focused; a field mapping saved and printed again. Under a
real X server, against a private spooler.

    csv_journeys.py --repo REPO --bin PROGRAM_FOLDER [--keep] [--only NAME]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import wait_until  # noqa: E402
from editor_journeys import check, main_window, menu, printed_text, read_label_xml  # noqa: E402
import editor_journeys  # noqa: E402
from bound_label_journeys import GRID_ROW3, arrow_rows  # noqa: E402

# The sample label binds its first text to the field "Termék" of "sample.csv" beside it.
PRODUCTS = ["A1 Árvíztűrő tükörfúrógép", "B2 Árvíztűrő tükörfúrógép", "C3 Árvíztűrő tükörfúrógép"]
# The label's text box shows the head of a product.
SHOWN = 12
PRICES = ["1200", "950", "780"]
# Places in the database wizard ("Adatbázis megnyitása"), from its window's top-left corner.
DELIMITER_ARROW = (395, 80)     # the arrow of the conversion page's delimiter list
FIELD_CELL = (490, 65)          # the field of the field page's first object; rows 29 apart
FIELD_ROW_STEP = 29
WIZARD_OK = (538, 382)          # the field page's Finish ("OK")
# What a UTF-8 text read in code page 1250 shows ("Á" as its two bytes there).
MOJIBAKE = "Ă"


def fods(rows):
    """A flat spreadsheet of text cells for LibreOffice to export."""
    def cell(v):
        v = v.replace("&", "&amp;").replace("<", "&lt;")
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % v
    body = "".join("<table:table-row>%s</table:table-row>" % "".join(cell(v) for v in r) for r in rows)
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>'
            '<table:table table:name="Munka1">%s</table:table></office:spreadsheet></office:body></office:document>'
            % body)


def spreadsheet_csv(desk, rows, path, separator):
    """The rows exported as LibreOffice's CSV filter writes them: UTF-8 without a mark, every
    text cell in double quotes. Headless LibreOffice makes it where it runs; else the same bytes."""
    work = os.path.join(desk.tmp, "office")
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, "export.fods")
    with open(src, "w", encoding="utf-8") as f:
        f.write(fods(rows))
    made = os.path.join(work, "export.csv")
    soffice = shutil.which("soffice")
    if soffice:
        env = dict(desk.env)
        env.pop("DISPLAY", None)
        subprocess.run([soffice, "--headless", "--norestore",
                        "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                        "--convert-to", "csv:Text - txt - csv (StarCalc):%d,34,76,1,,0,true" % ord(separator),
                        "--outdir", work, src], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120, check=False)
    if os.path.exists(made):
        shutil.copy(made, path)
    else:
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            for r in rows:
                f.write(separator.join('"%s"' % v.replace('"', '""') for v in r) + "\n")
    with open(path, "rb") as f:
        data = f.read()
    check(not data.startswith(b"\xef\xbb\xbf") and "Árvíztűrő".encode() in data,
          "the export is UTF-8 without a mark: %r" % data[:80])


def bound_sample(desk, separator=","):
    """The sample label beside a spreadsheet's export of the products, opened in the editor;
    answers the main window and the screen row of the database pane's bar."""
    folder = tempfile.mkdtemp(prefix="labels-", dir=desk.tmp)
    shutil.copy(os.path.join(desk.repo, "data", "samples", "sample.lbx"), folder)
    rows = [["Termék", "Ár"]] + [[p, c] for p, c in zip(PRODUCTS, PRICES)]
    spreadsheet_csv(desk, rows, os.path.join(folder, "sample.csv"), separator)
    desk.start("VxDesigner", os.path.join(folder, "sample.lbx"))
    state = {}
    win = main_window(desk, state)
    wait_until("the label's window", lambda: "sample" in desk.title(win), 30)
    desk.settle(2.0)
    x, y, w, h = desk.geometry(win)
    rows = arrow_rows(desk.shot(), (x, y, w, h))
    check(rows, "the database pane's bar shows its record arrows")
    return win, rows[0]




def print_with_dialog(desk):
    desk.key("ctrl+p")
    desk.wait_window("Nyomtatás", 15)
    desk.settle()
    desk.key("Return")


def journey_libreoffice_csv_prints_its_accents(desk, state):
    """A UTF-8 export without a mark is read as UTF-8: the label prints the product's accents."""
    win, bar = bound_sample(desk)
    x, y, w, h = desk.geometry(win)
    # The label view (its empty workspace) has the focus when the user prints.
    desk.click(x + 900, bar - 120)
    desk.settle(0.5)
    print_with_dialog(desk)
    text = printed_text(desk)
    check(PRODUCTS[0][:SHOWN] in text, "the job holds the first product with its accents: %r" % text[:300])
    check(MOJIBAKE not in text, "the job holds no text read in code page 1250: %r" % text[:300])


def journey_ctrl_p_in_the_grid_prints_the_label(desk, state):
    """Ctrl+P right after a click in the grid opens the label's print dialog, and the job is the
    label with the clicked record, not the table."""
    win, bar = bound_sample(desk)
    x, y, w, h = desk.geometry(win)
    desk.click(x + GRID_ROW3[0], bar + GRID_ROW3[1])
    desk.settle(1.0)
    print_with_dialog(desk)
    text = printed_text(desk)
    check(PRODUCTS[2][:SHOWN] in text, "the job holds the clicked record's product: %r" % text[:300])
    check(PRODUCTS[0][:SHOWN] not in text, "the job is the label, not the table: %r" % text[:300])


def pick_field(desk, sheet, row, entry):
    """Picks entry (1 the first field) in the drop-down list of the field page's row."""
    sx, sy = desk.geometry(sheet)[:2]
    cell = (sx + FIELD_CELL[0], sy + FIELD_CELL[1] + row * FIELD_ROW_STEP)
    desk.click(*cell)
    desk.settle(0.5)
    # The click opens the row's list box; its list drops down from the keyboard.
    desk.key("alt+Down")
    desk.settle(0.4)
    desk.key(*(["Down"] * entry + ["Return"]))
    desk.settle(0.5)


def journey_semicolon_file_converted_prints_its_columns(desk, state):
    """A spreadsheet's semicolon export reads as one column; "Módosítás..." with the delimiter
    conversion and "Pontosvessző" picked from the list opens it as its columns, the two texts
    take a field each, and the job shows the product and the price apart."""
    win, bar = bound_sample(desk, ";")
    x, y, w, h = desk.geometry(win)
    desk.click(x + 900, bar - 120)
    desk.settle(0.5)
    # Adatbázis > Módosítás...: the binding goes first (the question says so), then the wizard.
    menu(desk, win, "alt+a", "Down", "Return")
    desk.wait_window("VxDesigner", 10)
    desk.key("Return")
    sheet = desk.wait_window("Adatbázis megnyitása")
    desk.settle(1.0)
    desk.key("alt+h")  # "Határolójel konvertálása"
    desk.key("Return")  # "Tovább >", the default button
    desk.settle(1.0)
    sx, sy = desk.geometry(sheet)[:2]
    desk.click(sx + DELIMITER_ARROW[0], sy + DELIMITER_ARROW[1])
    desk.settle(0.5)
    desk.key("Down", "Down", "Down", "Return")  # comma, tab, space, semicolon
    desk.settle(0.5)
    desk.key("Return")  # "Tovább >"
    desk.wait_window("VxDesigner", 10)  # the source opens again as its converted copy
    desk.key("Return")
    desk.settle(1.5)
    pick_field(desk, sheet, 0, 1)  # the first text takes "Termék"
    pick_field(desk, sheet, 1, 2)  # the second one "Ár"
    desk.click(sx + WIZARD_OK[0], sy + WIZARD_OK[1])
    desk.wait_no_window("Adatbázis megnyitása")
    desk.settle(1.0)
    desk.click(x + 900, bar - 120)
    desk.settle(0.5)
    print_with_dialog(desk)
    text = printed_text(desk)
    check(PRODUCTS[0][:SHOWN] in text, "the job holds the first product: %r" % text[:300])
    check(PRICES[0] in text and ";" + PRICES[0] not in text, "the job holds its price apart: %r" % text[:300])
    copy = os.path.join(os.path.dirname(desk.app.args[1]), "sample1.csv")
    with open(copy, encoding="utf-8") as f:
        check(f.readline().strip() == '"Termék","Ár"', "the converted copy has the driver's comma")


def journey_field_mapping_is_kept_in_the_label(desk, state):
    """"Mező összevonása": the price picked for the second text shows at once, is saved with the
    label and prints again after the label is opened anew."""
    win, bar = bound_sample(desk)
    x, y, w, h = desk.geometry(win)
    desk.click(x + 900, bar - 120)
    desk.settle(0.5)
    menu(desk, win, "alt+a", "Down", "Down", "Down", "Return")
    sheet = desk.wait_window("Adatmező")
    desk.settle(1.0)
    pick_field(desk, sheet, 1, 2)  # "Első sor" takes "Ár"
    sx, sy = desk.geometry(sheet)[:2]
    desk.click(sx + WIZARD_OK[0], sy + WIZARD_OK[1])
    desk.wait_no_window("Adatmező")
    desk.settle(0.5)
    desk.key("ctrl+s")
    label = desk.app.args[1]
    wait_until("the label saved with the mapping",
               lambda: 'dbMergeFieldStyleName="Ár"' in read_label_xml(label), 15)
    desk.stop_app()
    desk.start("VxDesigner", label)
    win = main_window(desk, {})
    wait_until("the label's window", lambda: "sample" in desk.title(win), 30)
    desk.settle(2.0)
    desk.activate(win)
    print_with_dialog(desk)
    text = printed_text(desk)
    check(PRICES[0] in text, "the reopened label prints the first record's price: %r" % text[:300])
    check("Első sor" not in text, "the second text no longer prints its own words: %r" % text[:300])


JOURNEYS = [
    ("libreoffice_csv_prints_its_accents", journey_libreoffice_csv_prints_its_accents),
    ("ctrl_p_in_the_grid_prints_the_label", journey_ctrl_p_in_the_grid_prints_the_label),
    ("semicolon_file_converted_prints_its_columns", journey_semicolon_file_converted_prints_its_columns),
    ("field_mapping_is_kept_in_the_label", journey_field_mapping_is_kept_in_the_label),
]


if __name__ == "__main__":
    sys.exit(editor_journeys.main(JOURNEYS, __doc__, stop_between=True))
