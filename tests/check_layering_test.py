#!/usr/bin/env python3
"""The layering check itself: it passes on the tree as it is, and fails on a copy of the program's
folders into which an include of a higher layer, of a sibling or of a system header is planted."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check_layering.py"
sys.path.insert(0, str(HERE))
import check_layering  # noqa: E402

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else HERE.parent).resolve()


def run(root):
    r = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return r.returncode, r.stdout


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.fresh_copy()

    def tearDown(self):
        self.tmp.cleanup()

    def fresh_copy(self):
        """A copy of the program's folders, as the tree has them, in a new folder of the test's."""
        self.root = pathlib.Path(tempfile.mkdtemp(dir=self.tmp.name))
        for folder in list(check_layering.LAYERS) + [check_layering.TESTING]:
            shutil.copytree(ROOT / folder, self.root / folder,
                            ignore=shutil.ignore_patterns("testdata", "CMakeLists.txt"))

    def plant(self, rel, line):
        path = self.root / rel
        path.write_text(line + "\n" + path.read_text())

    def test_the_copy_as_it_is_passes_and_prints_a_graph_without_loops(self):
        code, out = run(self.root)
        self.assertEqual(code, 0, out)
        self.assertIn("shell -> forms", out)
        self.assertIn("loops: none", out)
        self.assertNotIn("screen -> forms", out)

    def test_an_include_of_a_higher_layer_fails_naming_the_file_and_the_edge(self):
        cases = [
            ("screen/video.cpp", '#include "shell/taxmenu.h"', "screen/ may not include shell/"),
            ("state/catalog.h", '#include "screen/screens.h"', "state/ may not include screen/"),
            ("tax/rates.cpp", '#include "forms/tempstore.h"', "tax/ may not include forms/"),
            ("files/save.cpp", '#include "print/prtrun.h"', "files/ may not include print/"),
            ("print/prtrun.cpp", '#include "federal/gofed.h"', "print/ may not include federal/"),
            ("screen/editor_test.cpp", '#include "forms/model.h"',
             "screen/ may not include forms/"),
            ("testing/startup.cpp", '#include "files/save.h"', "testing/ may not include files/"),
        ]
        for rel, line, says in cases:
            with self.subTest(rel=rel):
                self.fresh_copy()
                self.plant(rel, line)
                code, out = run(self.root)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{rel}:1: {says}", out)

    def test_the_test_support_is_used_only_by_tests_at_or_above_its_layer(self):
        cases = [
            ("files/save.cpp", "testing/drives.h", "only the tests of platform/"),  # a program source
            ("screen/editor_test.cpp", "testing/startup.h", "only the tests of forms/"),
            ("platform/dos_test.cpp", "testing/screens.h", "only the tests of screen/"),
            ("testing/drives.h", "testing/screens.h", "only the tests of screen/"),
        ]
        for rel, header, says in cases:
            with self.subTest(rel=rel):
                self.fresh_copy()
                self.plant(rel, f'#include "{header}"')
                code, out = run(self.root)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{rel}:1: {says}", out)
        for rel, header in [("files/save_test.cpp", "testing/startup.h"),
                            ("forms/model_test.cpp", "testing/startup.h"),
                            ("platform/dos_test.cpp", "testing/drives.h")]:
            with self.subTest(rel=rel):
                self.fresh_copy()
                self.plant(rel, f'#include "{header}"')
                code, out = run(self.root)
                self.assertEqual(code, 0, out)
        # A file of the support library must have its place in the table.
        self.fresh_copy()
        (self.root / "testing" / "unplaced.h").write_text("#pragma once\n")
        code, out = run(self.root)
        self.assertEqual(code, 1, out)
        self.assertIn("testing/unplaced.h: a file of testing/ that its table of layers does not name", out)

    def test_a_loop_of_includes_is_reported(self):
        self.plant("screen/video.cpp", '#include "forms/model.h"')
        code, out = run(self.root)
        self.assertEqual(code, 1)
        self.assertIn("a loop of includes between", out)
        self.assertIn("forms", out.split("a loop of includes between")[1].splitlines()[0])

    def test_a_system_header_outside_platform_fails(self):
        self.plant("forms/model.cpp", "#include <unistd.h>")
        code, out = run(self.root)
        self.assertEqual(code, 1)
        self.assertIn("forms/model.cpp:1: a system header outside platform/", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
