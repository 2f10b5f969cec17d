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

    def test_only_the_tests_above_the_return_model_include_the_test_support(self):
        cases = [
            ("files/save.cpp", "only the tests of"),        # a program source
            ("forms/model_test.cpp", "only the tests of"),  # a test below the support library
        ]
        for rel, says in cases:
            with self.subTest(rel=rel):
                self.fresh_copy()
                self.plant(rel, '#include "testing/startup.h"')
                code, out = run(self.root)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{rel}:1: {says}", out)
        self.fresh_copy()
        self.plant("files/save_test.cpp", '#include "testing/startup.h"')
        code, out = run(self.root)
        self.assertEqual(code, 0, out)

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
