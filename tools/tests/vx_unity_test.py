#!/usr/bin/env python3
"""The unity grouping: files whose file-local names meet never share an object, and the grouping
is the same in every run."""
import os
import subprocess
import sys
import tempfile
import unittest

CMAKE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake")
sys.path.insert(0, CMAKE_DIR)
import vx_unity  # noqa: E402

# A message map whose rows are brace lists with lambdas, then the file's own helpers.
MESSAGE_MAP_FILE = """
IMPLEMENT_SERIAL(CPic, CObj, 1)

BEGIN_MESSAGE_MAP(CPic, CObj)
    ON_UPDATE_COMMAND_UI(36204, OnUpdateEffect)
    {WM_COMMAND, CN_COMMAND, 36200u, 36203u, nullptr,
     [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { return static_cast<CPic*>(t)->OnAdjust(a.nID); }},
END_MESSAGE_MAP()

namespace {

DWORD Le32(const BYTE* p)
{
    DWORD v = 0;
    return v;
}

} // namespace
"""

OTHER_FILE = """
namespace {
DWORD Le32(const BYTE* p) { return DWORD(p[0]); }
} // namespace

int Other() { return 1; }
"""


class Grouping(unittest.TestCase):
    def test_a_helper_after_a_message_map_keeps_its_file_apart(self):
        with tempfile.TemporaryDirectory() as d:
            paths = []
            for name, text in (("a.cpp", MESSAGE_MAP_FILE), ("b.cpp", OTHER_FILE)):
                paths.append(os.path.join(d, name))
                with open(paths[-1], "w", encoding="utf-8") as f:
                    f.write(text)
            self.assertIn("Le32", vx_unity.scan(paths[0])[0])
            members, _, _ = vx_unity.group(paths, 12, 3500)
            self.assertFalse(any(set(paths) <= set(m) for m in members), members)

    def test_names_from_several_headers_clash_alike_in_every_run(self):
        # One side has a name from two headers, the other from one of them.
        code = ("import sys; sys.path.insert(0, %r); import vx_unity; "
                "print(vx_unity.clash({'X@h1.h', 'X@h2.h', 'Y@h3.h', 'Z@h4.h'}, {'X@h1.h'}))" % CMAKE_DIR)
        answers = set()
        for seed in range(12):
            env = dict(os.environ, PYTHONHASHSEED=str(seed))
            out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
            answers.add(out.stdout.strip())
        self.assertEqual(answers, {"True"})


if __name__ == "__main__":
    unittest.main()
