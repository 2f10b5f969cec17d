#!/usr/bin/env python3
"""End-to-end tests of damaged files: a return that cannot be loaded shows its message until a
key, then the main menu; option and print screens that cannot be read say so and open nothing;
program files that cannot be used end the program with its message and a line on standard error
naming the file; and a terminal's 8-bit CSI is never typed into a field."""
import os
import re
import shlex
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane  # noqa: E402

NOT_INSTALLED = "Program disk not in B: or not installed"


def text_at(screen, row, col, n):
    line = screen.split("\n")[row - 1]
    return line[col - 1:col - 1 + n]


def status_line(screen):
    return screen.split("\n")[23].strip()


class Program:
    """A program directory C:\\NJ91 whose files may be replaced before the program starts (the
    built-in copies are installed only where no file is)."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-damaged-")
        root = self.root = self.tmp.name
        for d in ("C/NJ91", "cfg"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root}

    def path(self, rel):
        return os.path.join(self.root, rel)

    def write(self, rel, data):
        with open(self.path(rel), "wb") as f:
            f.write(data)

    def pane(self):
        return Pane([BIN], env=self.env)

    def install(self):
        """A first run that only installs the program's files."""
        with Pane([BIN, "q"], env=self.env) as p:
            p.wait_exit()

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()


class DamagedFiles(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.tmp.cleanup)

    @staticmethod
    def submenu(p, choice):
        """The main menu's "1", then `choice` of the submenu."""
        p.wait_for("Main Menu")
        p.send("1")
        p.wait_for("Work on a Tax Return")
        p.send(choice)

    def new_return(self, p):
        self.submenu(p, "1")
        p.wait_for("Your first name and initial")

    def test_a_return_that_cannot_be_loaded_says_so_until_a_key(self):
        self.prog.write("C/NJ91/BROKEN.NJ1", b"\x02\x00")
        with self.prog.pane() as p:
            self.submenu(p, "2")
            p.wait_for("BROKEN")
            p.send("Enter")
            screen = p.wait_for(lambda s: "Error loading tax return" in s and s)
            self.assertEqual(text_at(screen, 24, 3, 24), "Error loading tax return")
            p.send("Down")  # only takes the message away
            screen = p.wait_for(lambda s: "Main Menu" in s and status_line(s) == "" and s)
            self.assertNotIn("Work on a Tax Return", screen)
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)

    def test_unreadable_option_screens_open_nothing(self):
        self.prog.write("C/NJ91/NJSCRN3.S91", bytes(range(256)) * 8)
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("4")
            screen = p.wait_for(lambda s: NOT_INSTALLED in s and s)
            self.assertNotIn("System Options", screen)
            self.assertNotIn("Screen colors", screen)
            p.send("2")  # would choose the colours window: only the message goes
            screen = p.wait_for(lambda s: "Main Menu" in s and status_line(s) == "" and s)
            self.assertNotIn("Screen colors", screen)
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)

    def test_unreadable_print_screens_print_nothing_from_a_return(self):
        self.prog.write("C/NJ91/NJSCRN2.S91", b"")
        with self.prog.pane() as p:
            self.new_return(p)
            p.send("F7")
            screen = p.wait_for(lambda s: NOT_INSTALLED in s and s)
            self.assertNotIn("Print all forms", screen)
            p.send("3")  # would print every form: only the message goes, the form is back
            screen = p.wait_for(lambda s: "Your first name" in s and NOT_INSTALLED not in s and s)
            self.assertNotIn("Print all forms", screen)
        self.assertFalse(os.path.exists(self.prog.path("C/NJ91/LPT1.PRN")))

    def test_program_files_that_cannot_be_used_end_the_program_naming_the_file(self):
        self.prog.install()
        catalogue = self.prog.read("C/NJ91/NJFORMS.S91")
        cases = [
            ("NJSCRN1.S91", b"\xff" * 300, "NJSCRN1.S91: damaged at byte"),
            ("NJFORMS.S91", b"\0" * 300, "NJFORMS.S91: damaged: 0 complete lines"),
            ("NJFORMS.S91", catalogue[:len(catalogue) // 2], "NJFORMS.S91: damaged: 5 complete"),
            ("RO91.S91", b"\1" * 20, "RO91.S91: damaged at byte 20"),
        ]
        for name, data, said in cases:
            with self.subTest(file=name, said=said):
                original = self.prog.read("C/NJ91/" + name)
                self.prog.write("C/NJ91/" + name, data)
                err = self.prog.path("stderr")
                script = f"{shlex.quote(BIN)} 2>{shlex.quote(err)}; echo EXIT=$?; exec sleep 600"
                with Pane(script, env=self.prog.env, shell=True) as p:
                    screen = p.wait_for(lambda s: "EXIT=" in s and s)
                    self.assertIn("EXIT=8", screen)
                    self.assertIn(NOT_INSTALLED, screen)
                with open(err) as f:
                    lines = f.read().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("nj91: "), lines)
                self.assertIn(said, lines[0])
                self.assertIn("delete it", lines[0])
                self.prog.write("C/NJ91/" + name, original)

    def test_the_8_bit_csi_is_never_typed_into_a_field(self):
        with self.prog.pane() as p:
            self.new_return(p)
            # A terminal in 8-bit mode: CSI 3 4 ~ is Shift-F10, CSI [ 3 4 ~ no key at all.
            p.send_bytes(b"\x9b[34~\x9b[34~ZQX")
            screen = p.wait_for(lambda s: "ZQX" in s and s)
            self.assertNotIn("[34~", screen)
            self.assertNotIn("34~", screen)


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main()
