#!/usr/bin/env python3
"""End-to-end tests of the pop-up calculator over a form: the terminal's keypad is switched to
its application mode while the window is open, so the numeric keypad types the figures and the
operators, and it is put back by either way out; a result beyond the calculator's limits is
refused with its message."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_handler_forms import LAYOUT, Program  # noqa: E402
from tmuxlib import BIN, Pane  # noqa: E402

LIMITS = "Calculator result exceeds Orvan limits"


class Calculator(unittest.TestCase):
    def setUp(self):
        self.program = Program()
        self.pane = Pane([BIN, "1"], env=self.program.env)
        self.pane.start()
        self.pane.wait_for("Start a new resident return")
        self.pane.send_text("1")
        self.pane.wait_for("PG  1 of  8")
        self.line14 = next(f for f in LAYOUT[1][3] if f[0] == "line14")
        self.pane.send("M-3")
        self.pane.wait_for("PG  3 of  8")
        self.wait_cursor_at_line14()

    def tearDown(self):
        self.pane.kill()
        self.program.cleanup()

    def keypad(self):
        return self.pane.info("#{keypad_flag}")

    def line14_shows(self):
        _, row, col, width, _ = self.line14
        return self.pane.lines()[row - 1].ljust(80)[col - 1:col - 1 + width]

    def wait_cursor_at_line14(self):
        _, row, col, _, _ = self.line14
        self.pane.wait_for(
            lambda s: self.pane.info("#{cursor_x} #{cursor_y}") == f"{col - 1} {row - 1}")

    def open_window(self):
        self.assertEqual(self.keypad(), "0")
        self.pane.send("+")
        self.pane.wait_for("Calculator")
        self.pane.wait_for(lambda s: self.keypad() == "1")

    def test_keypad_types_figures_and_operators_and_is_put_back(self):
        self.open_window()
        self.pane.send("KP1", "KP2", "KP.", "KP5", "KP0", "KP+", "KP3", "KP*", "KP2", "KPEnter")
        self.pane.wait_for("31.00")
        self.pane.send("F9")
        self.pane.wait_for(lambda s: "Calculator" not in s)
        self.pane.wait_for(lambda s: self.line14_shows() == "31.00".rjust(self.line14[3]))
        self.assertEqual(self.keypad(), "0")
        self.wait_cursor_at_line14()

    def test_esc_carries_nothing_and_puts_the_keypad_back(self):
        self.open_window()
        self.pane.send("KP7", "KPEnter")
        self.pane.wait_for("7.00")
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "Calculator" not in s)
        self.assertEqual(self.keypad(), "0")
        self.assertEqual(self.line14_shows().strip("_ "), "")

    def test_result_beyond_the_limits_is_refused(self):
        self.open_window()
        self.pane.send_text(".01=999999.99+")
        self.pane.wait_for(LIMITS)
        self.pane.send("F9")  # the total stayed at one cent, and that is what is carried over
        self.pane.wait_for(lambda s: self.line14_shows() == ".01".rjust(self.line14[3]))


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
