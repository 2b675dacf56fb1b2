#!/usr/bin/env python3
"""scripts/check-layers over small source trees written here: a table of trees, the lines the
check must print for each and whether it passes.

Usage: check_layers_test.py [unittest arguments...]"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")
PASSED = "includes run one way; the walks and repairs change nothing but through the change seam"


def includes(*headers):
    return "".join(f"#include {header}\n" for header in headers)


CASES = [
    # (what, files of the tree, the lines printed in order ({root} the tree's folder), passes)
    ("includes down and within a layer",
     {"fs/a.cpp": includes('"detect/b.h"', '"sys/files.h"', '"fs/c.h"'), "removal/d.cpp": includes('"fs/a.h"')},
     [PASSED], True),
    ("an include up a layer",
     {"fs/a.cpp": includes('"removal/b.h"')},
     ["{root}/fs/a.cpp: includes removal/ from fs/"], False),
    ("detect/ on the allowed platform headers and the standard library",
     {"detect/a.cpp": includes('"detect/b.h"', '"sys/status.h"', '"sys/path_rules.h"', '"sys/codepage.h"',
                               '"sys/little_endian.h"', '"sys/pe_resources.h"', '"sys/registry_string.h"',
                               '"sys/resources.h"', "<vector>", "<span>")},
     [PASSED], True),
    ("detect/ reading a file through the platform",
     {"detect/a.cpp": includes('"sys/files.h"', '"sys/dir_list.h"', '"sys/registry.h"', '"sys/posix/drive_map.h"')},
     ["{root}/detect/a.cpp: includes sys/files.h in detect/, which is handed bytes and reads nothing",
      "{root}/detect/a.cpp: includes sys/dir_list.h in detect/, which is handed bytes and reads nothing",
      "{root}/detect/a.cpp: includes sys/registry.h in detect/, which is handed bytes and reads nothing",
      "{root}/detect/a.cpp: includes sys/posix/drive_map.h in detect/, which is handed bytes and reads nothing"], False),
    ("detect/ on a folder of its own layer",
     {"detect/a.cpp": includes('"log/logger.h"'), "detect/b.h": includes('"settings/x.h"')},
     ["{root}/detect/a.cpp: includes log/logger.h in detect/, which is handed bytes and reads nothing",
      "{root}/detect/b.h: includes settings/x.h in detect/, which is handed bytes and reads nothing"], False),
    ("detect/ and fs/ both ways",
     {"detect/a.cpp": includes('"fs/raw_file_reader.h"'), "fs/b.cpp": includes('"detect/a.h"')},
     ["{root}/detect/a.cpp: includes fs/raw_file_reader.h in detect/, which is handed bytes and reads nothing",
      "{root}/detect/a.cpp: includes fs/ from detect/, and {root}/fs/b.cpp includes detect/ from fs/"], False),
    ("detect/ opening files with the standard library",
     {"detect/a.cpp": includes("<fstream>", "<filesystem>", "<cstdio>")},
     ["{root}/detect/a.cpp: includes <fstream> in detect/, which is handed bytes and reads no file",
      "{root}/detect/a.cpp: includes <filesystem> in detect/, which is handed bytes and reads no file",
      "{root}/detect/a.cpp: includes <cstdio> in detect/, which is handed bytes and reads no file"], False),
    ("fs/ and log/ both ways, named once by the first file of each way",
     {"fs/a.cpp": includes('"log/logger.h"'), "fs/b.cpp": includes('"log/logger.h"'),
      "log/logger.cpp": includes('"fs/volume_facts.h"')},
     ["{root}/fs/a.cpp: includes log/ from fs/, and {root}/log/logger.cpp includes fs/ from log/"], False),
    ("fs/ and log/ one way only",
     {"log/logger.cpp": includes('"fs/volume_facts.h"'), "fs/a.cpp": includes('"sys/files.h"')},
     [PASSED], True),
    ("the walks and repairs changing through the seam, and reading",
     {"clean/a.cpp": "void A() { context.changes.Unhide(p, r); sys::GetAttributes(p); context.changes.Immunise(p, r); }\n",
      "repair/b.cpp": "// sys::RemoveFile(x) is said, not called\nvoid B() { context_.changes.DeleteRegistryValue(r, k, v, 1, w); }\n",
      "removal/c.cpp": "void C() { sys::SetAttributes(p, 0); ImmunisePath(p); }\n"},
     [PASSED], True),
    ("the walks and repairs changing a drive or the machine themselves",
     {"clean/a.cpp": "void A() {\n  sys::SetAttributes(p, 0); sys::MoveFileTo(a, b, false);\n  ImmunisePath(p);\n}\n",
      "repair/b.cpp": "void B() { key.DeleteValue(n); sys::RegistryKey::Create(r, k, &key); KillProcessByPath(p); }\n"},
     ["{root}/clean/a.cpp:2: changes without the change seam: sys::SetAttributes",
      "{root}/clean/a.cpp:2: changes without the change seam: sys::MoveFileTo",
      "{root}/clean/a.cpp:3: changes without the change seam: ImmunisePath",
      "{root}/repair/b.cpp:1: changes without the change seam: .DeleteValue",
      "{root}/repair/b.cpp:1: changes without the change seam: RegistryKey::Create",
      "{root}/repair/b.cpp:1: changes without the change seam: KillProcessByPath"], False),
    ("a folder with no layer",
     {"widgets/a.cpp": includes('"sys/status.h"'), "fs/a.cpp": includes('"gadgets/b.h"')},
     ["{root}/gadgets: no layer assigned in scripts/check-layers",
      "{root}/widgets: no layer assigned in scripts/check-layers"], False),
]


class CheckLayers(unittest.TestCase):
    def test_trees(self):
        for what, files, lines, passes in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                root = os.path.join(folder, "src")
                for name, text in files.items():
                    path = os.path.join(root, name)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "w", encoding="utf-8") as source:
                        source.write(text)
                run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
                self.assertEqual(run.stdout.splitlines(), [line.format(root=root) for line in lines])
                self.assertEqual(run.returncode, 0 if passes else 1, run.stdout)


if __name__ == "__main__":
    unittest.main()
