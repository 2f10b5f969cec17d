#!/usr/bin/env python3
"""End-to-end tests of printing: F7 on a return in the form handler, the print menu, the define
printer screen of an HP printer ("N/A" for its codes), print options changed and kept, all forms
printed into the disk output file; printing two marked saved returns from the main menu into
their ".LDT" files; a missing print file that ends the run with "Error with" and message 40;
a run to the printer port, collected into one job; and the first run of all to LPT1's default
destination in the returns directory, which is ready."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane, text_at  # noqa: E402


def return_file(desc, first_name, last_name):
    """A resident return file written from the record layouts: header, the NJ-1040 with the
    taxpayer's first and last name (fields 0 and 1), the trailer."""
    rec = struct.pack("<H", 41) + b"H" + b"12/22/91" + b"10:30" + desc.ljust(25).encode()
    rec += struct.pack("<H", 41) + b"F" + bytes([1, 1, 0, 0, 0, 0]) + b"   \0" + bytes([0, 0])
    rec += b" " * 20 + b"\0" + b"\0" + struct.pack("<i", -1)
    for field, text, width in ((0, first_name, 25), (1, last_name, 20)):
        value = text.ljust(width).encode() + b"\0"
        rec += struct.pack("<H", 7 + len(value)) + b"D" + struct.pack("<H", field)
        rec += bytes([0, 0]) + value
    rec += struct.pack("<H", 3) + b"S" + b"\0" * 20
    return rec


class Program:
    """The program directory C:\\NJ91, and LPT1 writing into a file of the test's own."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-print-")
        root = self.root = self.tmp.name
        for d in ("C/NJ91", "cfg"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root,
                    "NJ91_PRINTERS": f"LPT1=file {root}/lpt1.prn"}

    def pane(self):
        return Pane([BIN], env=self.env)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()

    def write(self, rel, data):
        with open(self.path(rel), "wb") as f:
            f.write(data)

    def exists(self, rel):
        return os.path.exists(self.path(rel))


class PrintTest(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.tmp.cleanup)

    def print_menu(self, p, key="F7"):
        p.send(key)
        return p.wait_for(lambda s: "Define the printer" in s and "Print all forms" in s and s)

    def options(self, p):
        p.send("2")
        return p.wait_for(lambda s: "Print Options" in s and s)

    def quit(self, p):
        p.wait_for("Main Menu")
        p.send("q")
        p.wait_for("THANK YOU")
        self.assertEqual(p.wait_exit(), 0)

    def to_disk(self, p, copies=None):
        """The print options: the number of copies (fourth field) and output to a disk file
        (sixth), then F2 keeps them. A character typed into a one-character field moves on to
        the next field by itself."""
        self.options(p)
        p.send("Enter", "Enter", "Enter")
        if copies:
            p.send_text(copies)
        else:
            p.send("Enter")
        p.send("Enter")
        p.send_text("Y")
        p.send("F2")
        return p.wait_for(lambda s: "Print Options" not in s and "Print all forms" in s and s)

    def test_f7_define_printer_options_and_all_forms_into_a_disk_file(self):
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("1")
            p.wait_for("Your first name")
            p.send_text("JOHN Q")
            p.send("Tab")
            p.send_text("SMITH")
            p.send("Tab")
            screen = self.print_menu(p)
            self.assertIn("Epson 9-pin", screen)
            self.assertIn("Draft; Substitute", screen)

            # The printer type HP Laserjet: its codes cannot be changed.
            p.send("1")
            p.wait_for("Define the Printer")
            p.send("1")
            p.wait_for("Printer Type")
            p.send("5")
            screen = p.wait_for(lambda s: "Define the Printer" in s and "HP Laserjet" in s and s)
            self.assertIn("N/A", screen)
            p.send("2")
            p.wait_for("Can't change control codes on HP printer")
            p.send("Escape")
            p.wait_for(lambda s: "Define the Printer" not in s and "Print all forms" in s)

            # Two copies into a disk file; the options screen shows them again when reopened.
            self.to_disk(p, copies="2")
            screen = self.options(p)
            self.assertEqual(text_at(screen, 10, 17, 1), "2")
            self.assertEqual(text_at(screen, 12, 17, 1), "Y")
            p.send("Escape")
            p.wait_for(lambda s: "Print Options" not in s and "Print all forms" in s)
            p.send("3")
            p.wait_for(lambda s: "Your first name" in s and "JOHN Q" in s
                       and "Print all forms" not in s)
            p.send("F10")
            p.wait_for("OK to quit without saving tax return?")
            p.send("y")
            self.quit(p)
        out = self.prog.read("C/NJ91/TAX.LDT")
        # Two copies of the three NJ-1040 pages, each page ended by a form feed and begun with
        # the HP printer's codes A (reset) and K after the (empty) set-up string.
        self.assertEqual(out.count(b"\x0c"), 6)
        pages = out.split(b"\x0c")[:-1]
        for page in pages:
            self.assertTrue(page.startswith(b"\x1bE\x1b(10U"), page[:20])
        # The first name on page 1, and the name line of pages 2 and 3, in each copy.
        self.assertEqual(out.count(b"JOHN Q"), 6)
        self.assertEqual(out.count(b"SMITH  JOHN Q"), 4)
        self.assertEqual(b"".join(pages[:3]), b"".join(pages[3:]))
        self.assertFalse(self.prog.exists("lpt1.prn"))

    def test_two_saved_returns_into_their_files_and_a_missing_print_file(self):
        self.prog.write("C/NJ91/ALPHA.NJ1", return_file("FIRST", "ANN", "ALPHA"))
        self.prog.write("C/NJ91/BETA.NJ1", return_file("SECOND", "BOB", "BETA"))
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("2")
            screen = p.wait_for(lambda s: "ALPHA" in s and "BETA" in s and s)
            p.send("+")
            p.send("+")
            p.send("Enter")
            p.wait_for("Print all forms")
            self.to_disk(p)
            p.send("3")
            p.wait_for("Main Menu")
            alpha = self.prog.read("C/NJ91/ALPHA.LDT")
            beta = self.prog.read("C/NJ91/BETA.LDT")
            self.assertIn(b"ALPHA  ANN", alpha)
            self.assertNotIn(b"BETA", alpha)
            self.assertIn(b"BETA  BOB", beta)
            self.assertEqual(alpha.count(b"\x0c"), 3)

            # Without the NJ-1040's print file the run ends at the first return.
            os.remove(self.prog.path("C/NJ91/NJ-1040.P91"))
            os.remove(self.prog.path("C/NJ91/ALPHA.LDT"))
            os.remove(self.prog.path("C/NJ91/BETA.LDT"))
            p.send("2")
            p.wait_for(lambda s: "ALPHA" in s and "BETA" in s)
            p.send("+")
            p.send("+")
            p.send("Enter")
            p.wait_for("Print all forms")
            p.send("3")
            # The message stands until a key is pressed, then the main menu comes back.
            screen = p.wait_for(lambda s: "Print file for form not found" in s and s)
            self.assertIn("Error with    B:NJ-1040.P91", screen)
            p.send("Space")
            p.wait_for(lambda s: "Main Menu" in s and "Print file" not in s)
            self.assertTrue(self.prog.exists("C/NJ91/ALPHA.LDT"))
            self.assertEqual(self.prog.read("C/NJ91/ALPHA.LDT"), b"")
            self.assertFalse(self.prog.exists("C/NJ91/BETA.LDT"))
            self.quit(p)

    def test_a_run_to_the_printer_port_is_one_job(self):
        self.prog.write("C/NJ91/ALPHA.NJ1", return_file("FIRST", "ANN", "ALPHA"))
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("2")
            p.wait_for("ALPHA")
            p.send("Enter")
            p.wait_for("Print all forms")
            p.send("3")
            p.wait_for("Main Menu")
            self.quit(p)
        job = self.prog.read("lpt1.prn")
        self.assertEqual(job.count(b"\x0c"), 3)
        self.assertIn(b"ALPHA  ANN", job)
        # An Epson 9-pin by default: no set-up string, the first row's bold code ESC "E".
        self.assertTrue(job.startswith(b"\x1bE      NJ-1040"), job[:20])

    def test_the_first_run_to_lpt1s_own_pdf_in_the_returns_directory_prints(self):
        # LPT1 as it is by default without an lp command: a PDF of each run in the returns
        # directory, named after the return.
        del self.prog.env["NJ91_PRINTERS"]
        self.prog.env["PATH"] = self.prog.path("no-bin")
        self.prog.write("C/NJ91/ALPHA.NJ1", return_file("FIRST", "ANN", "ALPHA"))
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("2")
            p.wait_for("ALPHA")
            p.send("Enter")
            p.wait_for("Print all forms")
            p.send("3")
            screen = p.wait_for(lambda s: ("Printed to" in s or "not ready" in s) and s)
            self.assertNotIn("Printer not ready", screen)
            self.assertIn("Printed to " + self.prog.path("C/NJ91/ALPHA.PDF"), screen)
            p.send("Space")
            self.quit(p)
        pdf = self.prog.path("C/NJ91/ALPHA.PDF")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
        self.assertIn("ALPHA", text)
        self.assertEqual(text.count("\f"), 3)  # the three pages of the NJ-1040
        self.assertFalse(self.prog.exists("C/NJ91/LPT1.PRN"))

if __name__ == "__main__":
    unittest.main()
