#!/usr/bin/env python3
"""tools/check-layers on a small scratch tree with one include planted at a time, and on this tree."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK = os.path.join(TOOLS, 'check-layers')

# One header of each editor module, as the scratch tree holds it.
HEADERS = {
    'editor/document': 'vx/document/vxdoc.h',
    'editor/text': 'vx/textobj/textobj.h',
    'editor/objects': 'vx/objects/polyobj.h',
    'editor/barcode': 'vx/barcode/barcode.h',
    'editor/database/merge': 'vx/merge/dbmerge.h',
    'editor/view': 'vx/view/vxview.h',
    'editor/database/window': 'vx/dbwindow/dbview.h',
    'editor/frame': 'vx/frame/mainfrm.h',
    'editor/launcher': 'vx/launcher/launcher.h',
}


def run(root):
    return subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='check-layers-')
        self.addCleanup(shutil.rmtree, self.root)
        for folder, header in HEADERS.items():
            self.write(f'{folder}/include/{header}', '#pragma once\n')
        # A clean tree: the model includes itself, the windows include the model.
        self.write('editor/document/src/vxdoc.cpp', '#include "vx/document/vxdoc.h"\n#include "vx/textobj/textobj.h"\n')
        self.write('editor/view/src/vxview.cpp', '#include "vx/view/vxview.h"\n#include "vx/document/vxdoc.h"\n')

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def test_clean_scratch_tree_passes(self):
        result = run(self.root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_model_file_including_a_window_header_fails(self):
        cases = [
            ('editor/document/src/doccmd.cpp', 'document', 'vx/view/vxview.h'),
            ('editor/document/include/vx/document/layoutpage.h', 'document', 'vx/view/vxview.h'),
            ('editor/objects/src/polyobj.cpp', 'objects', 'vx/view/vxview.h'),
            ('editor/text/src/textobj.cpp', 'textobj', 'vx/frame/mainfrm.h'),
            ('editor/barcode/src/barcode.cpp', 'barcode', 'vx/dbwindow/dbview.h'),
            ('editor/database/merge/src/dbmerge.cpp', 'merge', 'vx/launcher/launcher.h'),
            # The model's tests and benchmarks link the model alone.
            ('editor/document/tests/doccmd_test.cpp', 'document', 'vx/view/vxview.h'),
            ('editor/database/merge/tests/binding_test.cpp', 'merge', 'vx/dbwindow/dbview.h'),
            ('editor/text/bench/run_bench.cpp', 'textobj', 'vx/view/vxview.h'),
        ]
        for path, module, header in cases:
            with self.subTest(path=path, header=header):
                self.write(path, f'#include "{header}"\n')
                result = run(self.root)
                os.remove(os.path.join(self.root, path))
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f'{path}:1: the model ({module}) includes a window header ({header})', result.stdout)
                self.assertEqual(result.stdout.count('\n'), 1, result.stdout)

    def test_model_modules_include_each_other_and_windows_include_the_model(self):
        cases = [
            ('editor/database/merge/src/dbmerge.cpp', 'vx/barcode/barcode.h'),
            ('editor/objects/src/polyobj.cpp', 'vx/merge/dbmerge.h'),
            ('editor/document/src/vxobj.cpp', 'vx/objects/polyobj.h'),
            ('editor/view/tests/vxview_test.cpp', 'vx/document/vxdoc.h'),
            ('editor/frame/src/mainfrm.cpp', 'vx/launcher/launcher.h'),
        ]
        for path, header in cases:
            with self.subTest(path=path, header=header):
                self.write(path, f'#include "{header}"\n')
                result = run(self.root)
                os.remove(os.path.join(self.root, path))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_window_including_a_higher_window_still_fails(self):
        self.write('editor/view/src/frameuse.cpp', '#include "vx/dbwindow/dbview.h"\n')
        result = run(self.root)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('view may not include dbwindow', result.stdout)

    def test_this_tree_passes(self):
        result = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == '__main__':
    unittest.main()
