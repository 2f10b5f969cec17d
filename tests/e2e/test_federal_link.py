#!/usr/bin/env python3
"""End-to-end tests of switching to the federal program (main menu "6"): a directory without the
program gives message 17 and the window stays, with the program still answering keys; a stand-in
"ROR91.EXE" (a script written here) then replaces the program in the same terminal, after the
settings were written, with the terminal given back as it was and none of the program's files or
locks passed on."""
import os
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, DEADLINE, Pane, row  # noqa: E402

STAND_IN = """#!/bin/sh
out={out}
echo $$ > "$out/pid"
stty -g > "$out/stty"
cp {opt} "$out/settings"
ls -l /proc/$$/fd > "$out/fds"
if flock -n -x {temp} true; then echo free > "$out/lock"; else echo held > "$out/lock"; fi
echo "$0" > "$out/argv"
echo "FEDERAL STAND-IN RUNNING"
read answer
echo "$answer" > "$out/done"
exit 7
"""


class FederalLinkTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-fed-")
        self.addCleanup(self.tmp.cleanup)
        root = self.root = self.tmp.name
        for d in ("C/NJ91", "C/FEDPROG", "cfg", "out"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root}
        self.out = os.path.join(root, "out")
        program = os.path.join(root, "C", "FEDPROG", "ROR91.EXE")
        with open(program, "w") as f:
            f.write(STAND_IN.format(out=self.out, opt=f"{root}/C/NJ91/RO91.OPT",
                                    temp=f"'{root}/C/NJ91/TEMP!.S91'"))
        os.chmod(program, stat.S_IRWXU)

    def read(self, name):
        with open(os.path.join(self.out, name), newline="") as f:
            return f.read()

    def test_missing_program_then_the_stand_in(self):
        # The terminal's settings as the program found them, for comparison afterwards.
        variables = " ".join(f"{k}={v}" for k, v in self.env.items())
        script = f"stty -g > {self.out}/stty.before; exec env {variables} {BIN}"
        with Pane(script, shell=True) as p:
            p.wait_for("Main Menu")
            # A new return first, so that the temporary work file exists and is locked.
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("1")
            self.wait_for_temp_file()
            self.return_to_main_menu(p)

            p.send("6")
            p.wait_for("Go to the Federal Program")
            # The default directory is the program's own, which holds no ROR91.EXE.
            p.wait_for(lambda s: "C:\\NJ91" in row(s, 11))
            p.send("Enter")
            screen = p.wait_for(lambda s: "Orvan federal program not found" in row(s, 24) and s)
            self.assertIn("Go to the Federal Program", screen)
            # The program has its terminal back: keys still reach the window.
            p.send("C-End")
            p.wait_for(lambda s: "Orvan federal program not found" not in row(s, 24))
            p.send_text("C:\\FEDPROG")
            p.wait_for(lambda s: "C:\\FEDPROG" in row(s, 11))
            p.send("Enter")

            p.wait_for("FEDERAL STAND-IN RUNNING")
            self.assertEqual(int(self.read("pid")), p.pane_pid())  # the same process, replaced
            self.assertEqual(os.path.basename(self.read("argv").strip()), "ROR91.EXE")
            # The settings file was written just before, with the directory typed.
            self.assertIn("\r\nXC:\\FEDPROG", self.read("settings"))
            # The terminal is back in the state the program found it in.
            self.assertEqual(self.read("stty"), self.read("stty.before"))
            # None of the program's files was passed on, and the work file's lock went with it.
            fds = self.read("fds")
            for name in ("TEMP!", "S91", "RO91"):
                self.assertNotIn(name, fds)
            self.assertEqual(self.read("lock").strip(), "free")

            # The stand-in reads its keys from the same terminal, and the pane ends with it. (Its
            # exit status is not compared: tmux now and then leaves an exec'd pane unreaped.)
            p.send_text("bye")
            p.send("Enter")
            p.wait_exit()
            self.assertEqual(self.read("done"), "bye\n")
        self.assertTrue(os.path.exists(os.path.join(self.root, "C", "NJ91", "TEMP!.S91")))

    def test_escape_leaves_the_window(self):
        with Pane([BIN], env=self.env) as p:
            p.wait_for("Main Menu")
            p.send("6")
            p.wait_for("Go to the Federal Program")
            p.send("Escape")
            p.wait_for(lambda s: "Go to the Federal Program" not in s and "Main Menu" in s)
            # The main menu works as before: "4" opens the options.
            p.send("4")
            p.wait_for("System Options")
            p.send("Escape")
            p.wait_for(lambda s: "System Options" not in s)
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.out, "pid")))

    # -- helpers ------------------------------------------------------------------------------

    def wait_for_temp_file(self):
        path = os.path.join(self.root, "C", "NJ91", "TEMP!.S91")
        end = time.monotonic() + DEADLINE
        while not os.path.exists(path):
            if time.monotonic() > end:
                self.fail("no temporary work file")
            time.sleep(0.05)

    def return_to_main_menu(self, p):
        """From the new return (its form, or the notice that the form handler is not in this
        build) back to the main menu."""
        screen = p.wait_for(lambda s: ("PG  1 of" in row(s, 24) or "Form not available" in s)
                            and s)
        if "Form not available" in screen:
            p.send("Down")  # the notice waits for a key, which the main menu then reads
        else:
            p.send("F10")
            screen = p.wait_for(lambda s: ("OK to quit" in s or "Main Menu" in s) and s)
            if "OK to quit" in screen:
                p.send("y")
        p.wait_for(lambda s: "Main Menu" in s and "Work on a Tax Return" not in s
                   and "Form not available" not in s)


if __name__ == "__main__":
    unittest.main()
