#!/usr/bin/env python3
"""The PDF renderer is a program of its own beside nj91: nj91 loads neither cairo nor fontconfig,
finds the renderer only beside itself (or in the installed helper directory), and names it when it
is missing; the renderer refuses a wrong command line. The command-line parser is a module beside
nj91 in the same way, loaded only when the command line needs it."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN  # noqa: E402

HELPER = os.path.join(os.path.dirname(os.path.abspath(BIN)), "nj91-render") if BIN else ""
PARSER = os.path.join(os.path.dirname(os.path.abspath(BIN)), "nj91-cli.so") if BIN else ""
STREAM = b"\x1b@\x1bE      NJ-1040\x1bF\r\n\x0c"


@unittest.skipUnless(BIN, "needs the program")
class RenderHelperTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-helper-")
        self.addCleanup(self.tmp.cleanup)
        self.root = self.tmp.name
        with open(os.path.join(self.root, "TAX.LDT"), "wb") as f:
            f.write(STREAM)

    def render(self, program, out):
        return subprocess.run([program, "--render", os.path.join(self.root, "TAX.LDT"),
                               "--printer", "epson9", "-o", out],
                              capture_output=True, text=True, env={**os.environ, "PATH": ""})

    @unittest.skipUnless(shutil.which("ldd"), "needs ldd")
    def test_the_program_links_no_cairo_or_fontconfig(self):
        libs = subprocess.run(["ldd", BIN], capture_output=True, text=True, check=True).stdout
        for name in ("libcairo", "libfontconfig", "libfreetype", "libX11", "libpixman"):
            self.assertNotIn(name, libs)
        helper_libs = subprocess.run(["ldd", HELPER], capture_output=True, text=True,
                                     check=True).stdout
        self.assertIn("libcairo", helper_libs)

    def test_the_helper_beside_the_program_renders_without_path(self):
        out = os.path.join(self.root, "OUT.pdf")
        r = self.render(BIN, out)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        with open(out, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")

    def test_a_program_without_its_helper_says_so_and_writes_nothing(self):
        alone = os.path.join(self.root, "bin")
        os.makedirs(alone)
        shutil.copy(BIN, alone)
        shutil.copy(PARSER, alone)
        # A renderer on PATH is never taken for the program's own.
        os.symlink(HELPER, os.path.join(self.root, "nj91-render"))
        out = os.path.join(self.root, "OUT.pdf")
        r = subprocess.run([os.path.join(alone, "nj91"), "--render",
                            os.path.join(self.root, "TAX.LDT"), "--printer", "hp", "-o", out],
                           capture_output=True, text=True,
                           env={**os.environ, "PATH": self.root})
        self.assertEqual((r.returncode, r.stderr),
                         (1, "nj91: the PDF renderer (nj91-render) is not installed\n"))
        self.assertFalse(os.path.exists(out))

    def loaded(self, program, args):
        """The shared objects the run of `program` opened, as the dynamic loader reports them."""
        env = {**os.environ, "LD_DEBUG": "files", "NJ91_DRIVES": f"C={self.root}/C",
               "XDG_CONFIG_HOME": f"{self.root}/cfg", "HOME": self.root}
        os.makedirs(f"{self.root}/C", exist_ok=True)
        r = subprocess.run([program, *args], stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, env=env)
        return r, r.stderr

    def test_the_parser_is_loaded_only_when_the_command_line_needs_it(self):
        for args in (["--headless"], ["--keytest", "--headless"]):
            _, trace = self.loaded(BIN, args)
            self.assertNotIn("nj91-cli.so", trace, args)
        for args in (["--version"], ["--headless", "--headless"], ["--headless", "q"],
                     ["--esc-delay", "80", "--headless"]):
            r, trace = self.loaded(BIN, args)
            self.assertIn("nj91-cli.so", trace, args)
        r, _ = self.loaded(BIN, ["--version"])
        self.assertEqual(r.returncode, 0)
        self.assertIn("nj91 1.0.0", r.stdout)

    def test_a_program_without_its_parser_starts_and_says_so_for_a_command(self):
        alone = os.path.join(self.root, "bin")
        os.makedirs(alone)
        shutil.copy(BIN, alone)
        program = os.path.join(alone, "nj91")
        r, _ = self.loaded(program, ["--headless"])
        self.assertEqual(r.returncode, 0)
        self.assertIn("Main Menu", r.stdout)
        # A module on the library path is never taken for the program's own.
        env = {**os.environ, "LD_LIBRARY_PATH": os.path.dirname(PARSER)}
        r = subprocess.run([program, "compute", "X.NJ1"], capture_output=True, text=True, env=env)
        self.assertEqual((r.returncode, r.stderr),
                         (2, "nj91: the command-line parser (nj91-cli.so) is not installed\n"))

    def test_the_helper_refuses_a_wrong_command_line(self):
        for args in ([], ["laser", "x.pdf"], ["hp"], ["hp", ""], ["hp", "a.pdf", "b.pdf"]):
            r = subprocess.run([HELPER, *args], input=STREAM, capture_output=True)
            self.assertEqual(r.returncode, 2, args)
            self.assertEqual(r.stdout, b"", args)


if __name__ == "__main__":
    unittest.main()
