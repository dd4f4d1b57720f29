#!/usr/bin/python3
"""Drives a headless office with the add-in extensions for the add-in server's test: installs
the extensions into a private user installation with unopkg, starts the office, and runs the
named cases through Python-UNO, each selecting text or cells and dispatching the add-in's
command. Writes per case what the stub editor received and which messages the add-in showed:

    case <name>
    stub <line of the stub editor's log>
    msg <line of the message record>
    grid <line of the grid the setup dialog was given>
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.awt import Rectangle, Size
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK

WORD_URL = 'vnd.quillon.vellix.word:Send'
EXCEL_URL = 'vnd.quillon.vellix.excel:Send'


def lines(path):
    try:
        with open(path, encoding='utf-8') as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def with_members(oxt, replaced, folder):
    """A copy of the extension with some members replaced by other files."""
    out = os.path.join(folder, os.path.basename(oxt))
    with zipfile.ZipFile(oxt) as src, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item)
            if replaced.get(item.filename):
                data = open(replaced[item.filename], 'rb').read()
            dst.writestr(item, data)
    return out


class Office:
    def __init__(self, office, profile, pipe):
        self.office, self.profile, self.pipe = office, profile, pipe
        self.env = '-env:UserInstallation=' + uno.systemPathToFileUrl(profile)
        self.proc = None

    def install(self, oxt):
        r = subprocess.run([os.path.join(self.office, 'unopkg'), 'add', '--suppress-license', self.env, oxt],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=180)
        if r.returncode != 0:
            raise SystemExit(f'unopkg add {oxt}: {r.returncode} {r.stdout} {r.stderr}')

    def start(self):
        self.proc = subprocess.Popen(
            [os.path.join(self.office, 'soffice'), '--headless', '--invisible', '--nologo', '--norestore',
             '--nodefault', '--nolockcheck', self.env, f'--accept=pipe,name={self.pipe};urp;'],
            stdin=subprocess.DEVNULL, start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        deadline = time.time() + 120
        while True:
            try:
                self.ctx = resolver.resolve(f'uno:pipe,name={self.pipe};urp;StarOffice.ComponentContext')
                break
            except Exception:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise SystemExit('the office did not start')
                time.sleep(0.5)
        smgr = self.ctx.ServiceManager
        self.desktop = smgr.createInstanceWithContext('com.sun.star.frame.Desktop', self.ctx)
        self.dispatcher = smgr.createInstanceWithContext('com.sun.star.frame.DispatchHelper', self.ctx)

    def new(self, kind):
        return self.desktop.loadComponentFromURL(f'private:factory/{kind}', '_blank', 0, ())

    def dispatch(self, doc, url):
        frame = doc.CurrentController.Frame
        self.dispatcher.executeDispatch(frame, url, '', 0, ())

    def stop(self):
        """Ends the office as a user does; its exit code (None when it had to be killed)."""
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            return self.proc.wait(60)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, 9)
            self.proc.wait()
            return None


def writer_paragraphs(office):
    doc = office.new('swriter')
    text = doc.Text
    cursor = text.createTextCursor()
    for i, line in enumerate(['Name', 'Street', '12345 Town']):
        if i:
            text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
        text.insertString(cursor, line, False)
    cursor.gotoStart(False)
    cursor.gotoEnd(True)
    doc.CurrentController.select(cursor)
    office.dispatch(doc, WORD_URL)
    return doc, True


def writer_shape(office):
    doc = office.new('swriter')
    doc.Text.setString('Name')
    shape = doc.createInstance('com.sun.star.drawing.RectangleShape')
    shape.Size = Size(2000, 1000)
    doc.Text.insertTextContent(doc.Text.getEnd(), shape, False)
    doc.CurrentController.select(shape)
    office.dispatch(doc, WORD_URL)
    return doc, False


def calc(office, cells):
    doc = office.new('scalc')
    sheet = doc.Sheets.getByIndex(0)
    for name, value in cells.items():
        sheet.getCellRangeByName(name).setString(value)
    return doc, sheet


def calc_range(office):
    doc, sheet = calc(office, {'A1': 'Name', 'B1': 'City', 'A2': 'Ann', 'B2': 'Rome'})
    doc.CurrentController.select(sheet.getCellRangeByName('A1:B2'))
    office.dispatch(doc, EXCEL_URL)
    return doc, True


def calc_dialog(mode):
    def run(office):
        with open(os.environ['VX_FAKE_SETUP_MODE'], 'w') as f:
            f.write(mode)
        return calc_range(office)[0], mode == 'ok'
    return run


def calc_two_areas(office):
    cells = {}
    for col in 'ABDE':
        for row in (1, 2, 5, 6):
            cells[f'{col}{row}'] = f'{col}{row}'
    doc, sheet = calc(office, cells)
    ranges = doc.createInstance('com.sun.star.sheet.SheetCellRanges')
    ranges.addRangeAddress(sheet.getCellRangeByName('A1:B2').RangeAddress, False)
    ranges.addRangeAddress(sheet.getCellRangeByName('D5:E6').RangeAddress, False)
    doc.CurrentController.select(ranges)
    office.dispatch(doc, EXCEL_URL)
    return doc, True


def calc_whole_column(office):
    cells = {f'A{row}': f'a{row}' for row in range(1, 21)}
    cells['C20'] = 'end'
    doc, sheet = calc(office, cells)
    doc.CurrentController.select(sheet.Columns.getByIndex(0))
    office.dispatch(doc, EXCEL_URL)
    return doc, True


def calc_beyond_used(office):
    doc, sheet = calc(office, {'A1': 'Name', 'B2': 'Rome'})
    doc.CurrentController.select(sheet.getCellRangeByName('D10'))
    office.dispatch(doc, EXCEL_URL)
    return doc, False


def calc_chart(office):
    doc, sheet = calc(office, {'A1': 'x', 'B1': '1', 'A2': 'y', 'B2': '2'})
    rect = Rectangle(1000, 1000, 8000, 6000)
    sheet.Charts.addNewByName('chart', rect, (sheet.getCellRangeByName('A1:B2').RangeAddress,), False, False)
    page = sheet.DrawPage
    doc.CurrentController.select(page.getByIndex(page.Count - 1))
    office.dispatch(doc, EXCEL_URL)
    return doc, False


CASES = {
    'writer-paragraphs': writer_paragraphs,
    'writer-shape': writer_shape,
    'calc-range': calc_range,
    'calc-two-areas': calc_two_areas,
    'calc-whole-column': calc_whole_column,
    'calc-beyond-used': calc_beyond_used,
    'calc-chart': calc_chart,
    'calc-dialog-ok': calc_dialog('ok'),
    'calc-dialog-cancel': calc_dialog('cancel'),
    'calc-dialog-killed': calc_dialog('killed'),
}


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--office', default='/usr/lib/libreoffice/program')
    p.add_argument('--work', required=True)
    p.add_argument('--icon-library', default='')
    p.add_argument('--sheet-setup', default='')
    p.add_argument('--out', required=True)
    p.add_argument('--oxt', action='append', default=[])
    p.add_argument('cases', nargs='+')
    a = p.parse_args()
    stub_log, messages = os.environ['VX_STUB_LOG'], os.environ['VX_ADDIN_MESSAGES']
    profile = os.path.join(a.work, 'profile')
    os.makedirs(profile, exist_ok=True)
    office = Office(a.office, profile, f'vxaddin{os.getpid()}')
    for oxt in a.oxt:
        office.install(with_members(oxt, {'libVxHookIcon50.so': a.icon_library, 'VxSheetSetup': a.sheet_setup},
                                    a.work))
    office.start()
    out = []
    try:
        for name in a.cases:
            before_stub, before_msg = len(lines(stub_log)), len(lines(messages))
            doc, sends = CASES[name](office)
            # The hand-over finishes on the add-in's own thread once the editor is up.
            deadline = time.time() + (60 if sends else 2)
            while time.time() < deadline and len(lines(stub_log)) == before_stub:
                time.sleep(0.2)
            out.append(f'case {name}')
            out += ['stub ' + l for l in lines(stub_log)[before_stub:]]
            out += ['msg ' + l for l in lines(messages)[before_msg:]]
            mode = os.environ.get('VX_FAKE_SETUP_MODE')
            if mode and os.path.exists(mode + '.grid'):
                out += ['grid ' + l for l in lines(mode + '.grid')]
                os.remove(mode + '.grid')
            doc.close(True)
    finally:
        ended = office.stop()
    with open(a.out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')
    # The add-ins are freed at the office's termination: it must end by itself, cleanly.
    if ended != 0:
        raise SystemExit(f'the office ended with {ended}')


if __name__ == '__main__':
    main()
