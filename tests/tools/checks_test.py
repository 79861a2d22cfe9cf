#!/usr/bin/env python3
"""The static checks of tools/ on a copy of the source tree: each passes on the tree as it is and
fails on one fault planted in the copy, saying where; what is no fault (a comment, a file of the
other build) passes.
  checks_test.py SOURCE_TREE
"""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parent.parent.parent)


def copy_tree(into):
    for name in ("framework",):
        shutil.copytree(SOURCE / name, into / name)
    for path in SOURCE.glob("*"):
        if path.suffix in (".cpp", ".h"):
            shutil.copy(path, into / path.name)


def run(check, tree):
    done = subprocess.run([sys.executable, str(SOURCE / "tools" / check), str(tree)],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def plant(tree, file, after, text):
    path = tree / file
    source = path.read_text(encoding="utf-8")
    assert after in source, f"{after!r} not in {file}"
    path.write_text(source.replace(after, after + text, 1), encoding="utf-8")


# (check, name, [(file, after this line, the text planted)], whether it must fail, what it says)
CASES = [
    ("check-includes", "an upward include",
     [("framework/stdctrls.cpp", '#include "stdctrls.h"\n', '#include "forms.h"\n')],
     True, "upward: stdctrls.cpp includes forms.h"),
    ("check-includes", "an upward include from a backend's file",
     [("framework/win32/stdctrls.cpp", '#include "native.h"\n', '#include "../forms.h"\n')],
     True, "upward: win32/stdctrls.cpp includes forms.h"),
    ("check-includes", "a circle within a layer",
     [("framework/classes.h", '#include "system.h"\n', '#include "textfile.h"\n'),
      ("framework/textfile.h", '#include "system.h"\n', '#include "classes.h"\n')],
     True, "circle: classes -> textfile -> classes"),
    ("check-includes", "a downward include",
     [("framework/forms.cpp", '#include "sysutils.h"\n', '#include "textfile.h"\n')],
     False, "no circle, none upward"),
    ("check-runtime", "a thread in the Windows backend",
     [("framework/win32/forms.cpp", "#include <memory>\n",
       "void Started() { std::thread([] {}).detach(); }\n")],
     True, "framework/win32/forms.cpp:"),
    ("check-runtime", "a thread in the program's own unit",
     [("Unit1.cpp", '#include "markerpath.h"\n',
       "void Started() { CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr); }\n")],
     True, "Unit1.cpp:"),
    ("check-runtime", "a replaced exception type caught in a neutral file",
     [("framework/forms.cpp", "} catch (const EAbort&) {\n",
       "        } catch (const std::out_of_range&) {\n")],
     True, "catches a replaced exception type"),
    ("check-runtime", "a thread in a comment and in a text",
     [("framework/win32/forms.cpp", "#include <memory>\n",
       '// a std::thread here would share the one record\n'
       'const char* Note = "std::thread";\n')],
     False, "no thread started"),
    ("check-runtime", "a thread in the Qt backend",
     [("framework/qt/forms.cpp", "#include <vector>\n",
       "void Started() { std::thread([] {}).detach(); }\n")],
     False, "no thread started"),
]


class Checks(unittest.TestCase):
    def test_the_tree_as_it_is_passes(self):
        for check in sorted({case[0] for case in CASES}):
            with self.subTest(check=check):
                code, said = run(check, SOURCE)
                self.assertEqual(code, 0, said)

    def test_each_planted_fault_fails_and_is_named(self):
        for check, name, plants, fails, says in CASES:
            with self.subTest(check=check, case=name), tempfile.TemporaryDirectory() as work:
                tree = Path(work)
                copy_tree(tree)
                for file, after, text in plants:
                    plant(tree, file, after, text)
                code, said = run(check, tree)
                self.assertEqual(code != 0, fails, said)
                self.assertIn(says, said)


if __name__ == "__main__":
    unittest.main()
