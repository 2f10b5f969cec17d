#!/usr/bin/env python3
"""End-to-end tests of the program shell on a fresh program directory: the main menu with its
heading, clock and function-key bar; moving the bar and choosing; messages that stand until the
next key; help; the submenu; the system options changing a colour and a directory, kept in the
settings file; the closing screen; and a command-line choice."""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane, text_at  # noqa: E402

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells(line):
    """The cells of a captured line with attributes: a list of (character, foreground,
    background), colours as SGR numbers (None for the terminal's default)."""
    out, fg, bg, pos = [], None, None, 0
    for m in SGR.finditer(line + "\x1b[m"):
        for ch in line[pos:m.start()]:
            out.append((ch, fg, bg))
        pos = m.end()
        for code in (m.group(1) or "0").split(";"):
            n = int(code or 0)
            if n == 0:
                fg = bg = None
            elif 30 <= n <= 37 or 90 <= n <= 97:
                fg = n
            elif 40 <= n <= 47 or 100 <= n <= 107:
                bg = n
    return out


def background(pane, row, col):
    """Background colour of the cell at row, column (both from 1)."""
    line = pane.lines(attributes=True)[row - 1]
    c = cells(line)
    return c[col - 1][2] if col - 1 < len(c) else None


def whole_run(pane):
    """Everything the program showed since the pane started, the lines that scrolled away when
    it ended included: its 25 rows are the first 25 lines."""
    return pane._tmux("capture-pane", "-p", "-S", "-", "-t", "main")


BLACK = 40  # the bar of a menu: bright white on black over the cyan window


class Program:
    """A fresh program directory: drives C: and D: in a temporary folder, no user settings."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-shell-")
        root = self.tmp.name
        for d in ("C", "D/WORK", "cfg"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C;D={root}/D", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root}
        self.root = root

    def pane(self, *args):
        return Pane([BIN] + list(args), env=self.env)

    def file(self, rel):
        with open(os.path.join(self.root, rel), "rb") as f:
            return f.read()

    def cleanup(self):
        self.tmp.cleanup()


class ShellTest(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.cleanup)

    def bar_on(self, pane, row, col=25):
        """Waits until the menu bar stands on the choice at `row`."""
        pane.wait_for(lambda s: background(pane, row, col) == BLACK)

    def test_main_menu_moves_and_chooses(self):
        with self.prog.pane() as p:
            screen = p.wait_for(lambda s: "Main Menu" in s and s)
            first = screen.split("\n")[0]
            self.assertIn("Orvan New Jersey 1991", first)
            self.assertRegex(first, r"^.{65}\d\d/\d\d/\d\d \d\d:\d\d$")
            last = screen.split("\n")[24]
            self.assertTrue(last.startswith("F1 Help F2"), last)
            self.assertTrue(last.endswith("F0Return"), last)
            self.assertTrue((self.prog.file("C/NJ91/NJSCRN1.S91")))  # installed on first run

            self.bar_on(p, 8)
            # Rows of the choices 1, 2, 4, 5, 6 and Q.
            for key, row in [("Down", 9), ("Tab", 10), ("End", 13), ("Home", 8), ("Up", 13),
                             ("Down", 8), ("BTab", 13), ("Right", 8), ("Left", 13)]:
                p.send(key)
                self.bar_on(p, row)
            # F8 is a shortcut only where a screen offers it: here nothing happens.
            p.send("F8")
            p.send("Home")
            self.bar_on(p, 8)
            self.assertEqual(p.lines()[23].strip(), "")

            # A hot letter chooses at once: the submenu.
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("3")
            p.wait_for(lambda s: text_at(s, 24, 3, 35) == "First load a tax return into memory")
            p.send("Down")  # the message stands until the next key
            p.wait_for(lambda s: s.split("\n")[23].strip() == "")
            self.bar_on(p, 12, col=28)
            p.send("Escape")
            p.wait_for(lambda s: "Work on a Tax Return" not in s and "Main Menu" in s)
            self.bar_on(p, 8)  # the main menu's own last choice

            # F1: the help page of the keys on offer; any key goes back.
            p.send("F1")
            screen = p.wait_for(lambda s: "Display function key HELP screen" in s and s)
            self.assertEqual(text_at(screen, 3, 17, 32), "Display function key HELP screen")
            self.assertEqual(text_at(screen, 12, 17, 29), "Return to the previous screen")
            p.send("x")
            p.wait_for("Main Menu")

            # Enter on the bar.
            p.send("Down", "Down")
            self.bar_on(p, 10)
            p.send("Enter")
            p.wait_for("System Options")
            p.send("Escape")
            p.wait_for(lambda s: "Main Menu" in s and "System Options" not in s)
            self.bar_on(p, 10)

            p.send("q")
            screen = p.wait_for(lambda s: "THANK YOU" in s and s)
            self.assertEqual(p.wait_exit(), 0)
            # The closing screen stays readable in the terminal after the program has ended.
            screen = whole_run(p)
            self.assertEqual(text_at(screen, 10, 27, 25), "THANK YOU for using Orvan")
            self.assertNotIn("Main Menu", screen)
            self.assertIn("THANK YOU for using Orvan", p.capture())
        self.assertIn(b"\r\nE01071507111103001515\r\n", self.prog.file("C/NJ91/RO91.OPT"))

    def test_invalid_choice_from_the_command_line_stands_until_the_next_key(self):
        with self.prog.pane("3") as p:
            p.wait_for(lambda s: text_at(s, 24, 3, 13) == "Invalid value")
            self.assertIn("Main Menu", p.capture())
            p.send("Down")
            p.wait_for(lambda s: s.split("\n")[23].strip() == "")
            self.bar_on(p, 9)
            p.send("Escape")
            self.assertEqual(p.wait_exit(), 0)

    def test_command_line_q_ends_at_once(self):
        with self.prog.pane("q") as p:
            self.assertEqual(p.wait_exit(), 0)
            self.assertEqual(text_at(whole_run(p), 10, 27, 25), "THANK YOU for using Orvan")
        self.assertTrue(self.prog.file("C/NJ91/RO91.OPT").startswith(b"A"))

    def test_the_closing_screen_stays_where_it_was_painted(self):
        # The pane outlives the program (tmux's own notice of a dead pane would scroll it), so
        # what the terminal shows afterwards is what the program left there.
        script = f"{BIN} q; exec sleep 600"
        with Pane(script, env=self.prog.env, shell=True) as p:
            p.child_pid("sleep")
            screen = p.capture()
            self.assertEqual(text_at(screen, 10, 27, 25), "THANK YOU for using Orvan", screen)
            self.assertEqual(text_at(screen, 12, 27, 24), "Telephone (609) 555-0142")

    def test_keys_typed_while_the_window_is_too_small_do_nothing(self):
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            self.bar_on(p, 8)
            p.resize(70, 20)
            p.wait_for("at least 80 columns and 25 lines")
            self.assertEqual(p.info("#{window_bell_flag}"), "0")
            # "1" "1" would open a new return, "q" end the program: all refused with the bell.
            p.send_text("11q")
            p.wait_for(lambda s: p.info("#{window_bell_flag}") == "1")
            p.resize(80, 25)
            p.wait_for("Main Menu")
            self.bar_on(p, 8)
            screen = p.capture()
            self.assertNotIn("Work on a Tax Return", screen)
            self.assertEqual(p.info("#{pane_dead}"), "0")
            p.send("Escape")
            self.assertEqual(p.wait_exit(), 0)

    def test_command_line_1_opens_the_submenu(self):
        with self.prog.pane("1") as p:
            p.wait_for("Work on a Tax Return")
            p.send("q")
            p.wait_for(lambda s: "Work on a Tax Return" not in s and "Main Menu" in s)
            p.send("F10")
            self.assertEqual(p.wait_exit(), 0)

    def test_options_change_a_colour_and_a_directory(self):
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("4")
            p.wait_for("System Options")
            # Colours: the screen background becomes 4 (red).
            p.send("2")
            p.wait_for("Screen Colors")
            p.send_text("04")  # the field is full: the cursor moves on by itself
            p.send("Escape")
            p.wait_for(lambda s: "Screen Colors" not in s)
            # The options menu moved its bar on to the next choice.
            self.bar_on(p, 11)
            # Directories: the temporary work file goes to D:\WORK.
            p.send("1")
            p.wait_for("Directories and Entry")
            p.send("Tab", "Tab")
            p.send_text("d:\\work")
            p.send("Escape")
            p.wait_for(lambda s: "Directories and Entry" not in s)
            p.send("Escape")
            p.wait_for(lambda s: "Main Menu" in s and "System Options" not in s)
            # The new colours show from the repaint on.
            p.wait_for(lambda s: background(p, 1, 3) == 41)
            p.send("Q")
            p.wait_for("THANK YOU")
            self.assertEqual(p.wait_exit(), 0)
        opt = self.prog.file("C/NJ91/RO91.OPT").split(b"\r\n")
        self.assertIn(b"CD:\\WORK", [r.rstrip() for r in opt])
        self.assertIn(b"E04071507111103001515", opt)


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
