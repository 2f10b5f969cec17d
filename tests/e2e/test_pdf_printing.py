#!/usr/bin/env python3
"""End-to-end tests of printing to PDF: a printer port "pdf" in NJ91_PRINTERS, chosen as LPT2 on
the define printer screen; F7 in a return prints all its forms into one PDF named by the port's
template, the status line names the file; a marked list of saved returns from the main menu's
"2" is one run and one PDF. The PDFs are read back with pdfinfo and pdftotext."""
import datetime
import glob
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane  # noqa: E402
from test_print_runs import return_file  # noqa: E402


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(next(l for l in info.splitlines() if l.startswith("Pages:")).split()[1])


def pdf_text(path):
    """The pages' text, 10 characters to the inch from the Epson's column 1 (1/5 inch in)."""
    return subprocess.run(["pdftotext", "-layout", "-fixed", "7.2", "-x", "14", "-y", "0",
                           "-W", "600", "-H", "792", path, "-"],
                          capture_output=True, text=True, check=True).stdout


class PdfPrintTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-pdf-")
        self.addCleanup(self.tmp.cleanup)
        root = self.root = self.tmp.name
        for d in ("C/NJ91", "cfg", "out"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root,
                    "NJ91_PRINTERS": f"LPT1=file {root}/lpt1.prn;LPT2=pdf ~/out/%n-%d.pdf"}

    def write(self, rel, data):
        with open(os.path.join(self.root, rel), "wb") as f:
            f.write(data)

    def choose_lpt2(self, p):
        """From the print menu: Define the printer, Printer port, LPT2, back to the menu."""
        p.send("1")
        p.wait_for("Define the Printer")
        p.send("3")
        p.wait_for("Printer Port")
        p.send("2")
        p.wait_for(lambda s: "Printer Port" not in s and "Define the Printer" in s and "LPT2" in s)
        p.send("Escape")
        p.wait_for(lambda s: "Define the Printer" not in s and "Print all forms" in s)

    def expected(self, name):
        return os.path.join(self.root, "out", f"{name}-{datetime.date.today():%Y-%m-%d}.pdf")

    def quit(self, p):
        p.wait_for("Main Menu")
        p.send("q")
        p.wait_for("THANK YOU")
        self.assertEqual(p.wait_exit(), 0)

    def test_f7_prints_the_return_into_one_pdf_and_the_status_line_names_it(self):
        with Pane([BIN], env=self.env) as p:
            p.wait_for("Main Menu")
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("1")
            p.wait_for("Your first name")
            p.send_text("JOHN Q")
            p.send("Tab")
            p.send_text("SMITH")
            p.send("Tab")
            p.send("F7")
            p.wait_for("Print all forms")
            self.choose_lpt2(p)
            p.send("3")
            path = self.expected("TAX")  # an unsaved return
            screen = p.wait_for(lambda s: "Printed to" in s and s)
            status = screen.split("\n")[23]
            self.assertIn("Printed to " + path, status)
            p.send("Space")
            p.wait_for(lambda s: "Your first name" in s and "Printed to" not in s)
            p.send("F10")
            p.wait_for("OK to quit without saving tax return?")
            p.send("y")
            self.quit(p)
        self.assertEqual(pdf_pages(path), 3)  # the three pages of the NJ-1040
        text = pdf_text(path)
        self.assertIn("NEW JERSEY GROSS INCOME TAX - RESIDENT RETURN", text)
        self.assertIn("JOHN Q", text)
        self.assertIn("SMITH  JOHN Q", text)  # the name line of pages 2 and 3
        self.assertEqual(glob.glob(os.path.join(self.root, "out", "*.part*")), [])
        self.assertFalse(os.path.exists(os.path.join(self.root, "lpt1.prn")))

    def test_a_marked_list_is_one_run_and_one_pdf(self):
        self.write("C/NJ91/ALPHA.NJ1", return_file("FIRST", "ANN", "ALPHA"))
        self.write("C/NJ91/BETA.NJ1", return_file("SECOND", "BOB", "BETA"))
        with Pane([BIN], env=self.env) as p:
            p.wait_for("Main Menu")
            p.send("2")
            p.wait_for(lambda s: "ALPHA" in s and "BETA" in s)
            p.send("+")
            p.send("+")
            p.send("Enter")
            p.wait_for("Print all forms")
            self.choose_lpt2(p)
            p.send("3")
            path = self.expected("ALPHA")  # named after the run's first return
            screen = p.wait_for(lambda s: "Printed to" in s and s)
            self.assertIn("Printed to " + path, screen.split("\n")[23])
            p.send("Space")
            self.quit(p)
        self.assertEqual(pdf_pages(path), 6)
        text = pdf_text(path)
        self.assertIn("ALPHA  ANN", text)
        self.assertIn("BETA  BOB", text)
        self.assertLess(text.index("ALPHA  ANN"), text.index("BETA  BOB"))
        self.assertEqual(sorted(os.listdir(os.path.join(self.root, "out"))),
                         [os.path.basename(path)])


if __name__ == "__main__":
    unittest.main()
