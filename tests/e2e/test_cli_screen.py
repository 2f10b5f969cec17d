#!/usr/bin/env python3
"""The commands against the screen: `nj91 print -o X.LDT` writes the bytes printing the same
return to a disk file from the main menu writes, and `nj91 compute --write` the file that F4 and
F2 on the screen save."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_fixtures import RESIDENT, Program, without_time  # noqa: E402


class AgainstTheScreen(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.cleanup)

    def quit(self, p):
        p.wait_for("Main Menu")
        p.send("q")
        p.wait_for("THANK YOU")
        self.assertEqual(p.wait_exit(), 0)

    def test_print_to_a_file_is_the_disk_print_of_the_print_menu(self):
        self.prog.imported(RESIDENT, "C/NJ91/SMITH.NJ1")
        self.assertEqual(self.prog.run("compute", "--write", "C/NJ91/SMITH.NJ1").returncode, 0)
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("2")
            p.wait_for(lambda s: "SMITH" in s)
            p.send("Enter")
            p.wait_for("Print all forms")
            # The print options: output to a disk file (the sixth field), kept with F2.
            p.send("2")
            p.wait_for("Print Options")
            p.send("Enter", "Enter", "Enter", "Enter", "Enter")
            p.send_text("Y")
            p.send("F2")
            p.wait_for(lambda s: "Print Options" not in s and "Print all forms" in s)
            p.send("3")
            self.quit(p)
        screen = self.prog.read("C/NJ91/SMITH.LDT")
        self.assertIn(b"SMITH", screen)
        r = self.prog.run("print", "C/NJ91/SMITH.NJ1", "-o", "out/smith print.ldt")
        self.assertEqual(r.returncode, 1)  # no such directory
        os.mkdir(self.prog.path("out"))
        r = self.prog.run("print", "C/NJ91/SMITH.NJ1", "-o", "out/smith print.ldt")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.prog.read("out/smith print.ldt"), screen)
        self.assertEqual(os.listdir(self.prog.path("out")), ["smith print.ldt"])
        # Two returns are one run, in the order given; copies and the mode come from the flags.
        self.prog.imported(RESIDENT, "C/NJ91/OTHER.NJ1")
        r = self.prog.run("print", "C/NJ91/SMITH.NJ1", "C/NJ91/OTHER.NJ1", "-o", "out/two.ldt")
        self.assertEqual(r.returncode, 0, r.stderr)
        two = self.prog.read("out/two.ldt")
        self.assertTrue(two.startswith(screen))
        self.assertGreater(len(two), len(screen))
        r = self.prog.run("print", "C/NJ91/SMITH.NJ1", "--copies", "2", "-o", "out/copies.ldt")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.prog.read("out/copies.ldt").count(b"\x0c"), 2 * screen.count(b"\x0c"))
        # To a port: the run goes to LPT1's file as one job.
        r = self.prog.run("print", "C/NJ91/SMITH.NJ1", "--port", "LPT1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.prog.read("lpt1.prn"), screen)
        r = self.prog.run("print", "C/NJ91/SMITH.NJ1", "--port", "LPT2")
        self.assertEqual((r.returncode, r.stderr.strip()),
                         (1, "nj91: LPT2: Printer not ready. Correct and press any key."))

    def test_compute_write_saves_what_f4_and_f2_save(self):
        # The import stores no computed figure: the main form's lines are all to be computed.
        self.prog.imported(RESIDENT, "C/NJ91/SMITH.NJ1")
        self.assertEqual(self.prog.run("compute", "--write", "C/NJ91/SMITH.NJ1").returncode, 0)
        computed = self.prog.read("C/NJ91/SMITH.NJ1")
        # The same return with its main form's figures stale, computed and saved on the screen.
        ret = {**RESIDENT, "forms": [RESIDENT["forms"][0],
                                     {**RESIDENT["forms"][1], "fields": {
                                         **RESIDENT["forms"][1]["fields"],
                                         **self.prog.exported("C/NJ91/SMITH.NJ1")["forms"][1]
                                         ["fields"]}}]}
        self.prog.imported(ret, "C/NJ91/SCREEN.NJ1")
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("2")
            p.wait_for(lambda s: "Choose the tax return to load" in s and "SCREEN" in s)
            p.send("S", "C")
            p.send("Enter")
            p.wait_for(lambda s: "Your first name" in s and "JOHN" in s)
            p.send("F4")
            p.wait_for("OVERPAID =")
            p.send("F2")
            p.wait_for("Save the Tax Return")
            p.send("F2")
            p.wait_for("The File Already Exists")
            p.send("2")
            p.wait_for(lambda s: "Save the Tax Return" not in s
                       and "The File Already Exists" not in s and "Your first name" in s)
            p.send("F10")
            self.quit(p)
        self.assertEqual(without_time(self.prog.read("C/NJ91/SCREEN.NJ1")), without_time(computed))


if __name__ == "__main__":
    unittest.main()
