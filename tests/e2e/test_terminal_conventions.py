#!/usr/bin/env python3
"""The conventions of Linux terminal programs that do not collide with the program's keys:
NO_COLOR gives the monochrome colour set unless colours were chosen in the option screens, and
Ctrl-L repaints the whole screen."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_fixtures import Program  # noqa: E402

# Background colours other than black and grey: the colour set's blue screen and cyan windows.
COLOURED = re.compile(r"\x1b\[(?:[0-9;]*;)?4[1-6](?:;[0-9;]*)?m")


class Conventions(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.cleanup)

    def main_menu(self, **env):
        self.prog.env.update(env)
        p = self.prog.pane()
        p.__enter__()
        self.addCleanup(p.__exit__, None, None, None)
        p.wait_for("Main Menu")
        return p

    def quit(self, p):
        p.send("q")
        p.wait_for("THANK YOU")
        self.assertEqual(p.wait_exit(), 0)

    def test_no_color_unless_colours_were_chosen(self):
        p = self.main_menu()
        self.assertRegex(p.capture(attributes=True), COLOURED)
        self.quit(p)
        p = self.main_menu(NO_COLOR="1")
        self.assertNotRegex(p.capture(attributes=True), COLOURED)
        self.quit(p)
        # The settings file still holds the colours: without NO_COLOR they are back.
        del self.prog.env["NO_COLOR"]
        p = self.main_menu()
        self.assertRegex(p.capture(attributes=True), COLOURED)
        self.quit(p)
        # Colours chosen in the option screens (a background other than the first one's blue)
        # win over NO_COLOR.
        opt = self.prog.read("C/NJ91/RO91.OPT").split(b"\r\n")
        opt = [b"E05" + r[3:] if r.startswith(b"E") else r for r in opt]
        self.prog.write("C/NJ91/RO91.OPT", b"\r\n".join(opt))
        p = self.main_menu(NO_COLOR="1")
        self.assertRegex(p.capture(attributes=True), COLOURED)
        self.quit(p)

    def test_ctrl_l_repaints_the_whole_screen(self):
        p = self.main_menu()
        out = self.prog.path("out.bin")
        p._tmux("pipe-pane", "-o", "-t", "main", f"cat >> '{out}'")
        time.sleep(1.5)
        with open(out, "rb") as f:
            self.assertNotIn(b"Main Menu", f.read())  # nothing is sent again unasked
        p.send("C-l")
        deadline = time.time() + 30
        while time.time() < deadline:
            with open(out, "rb") as f:
                if b"Main Menu" in f.read():
                    break
            time.sleep(0.1)
        with open(out, "rb") as f:
            sent = f.read()
        self.assertIn(b"Main Menu", sent)
        self.assertIn("Quit".encode(), sent)
        # The key itself reached nothing: the menu is as it was and still takes its keys.
        p.wait_for("Main Menu")
        self.quit(p)


if __name__ == "__main__":
    unittest.main()
