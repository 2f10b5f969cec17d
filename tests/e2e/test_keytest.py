#!/usr/bin/env python3
"""End-to-end tests of the terminal layer through `nj91 --keytest`: every key the program uses
arrives with its PC key code, in every spelling the common terminals send; the terminal is put
back on every way out; a small window gets a notice; colours reach the terminal."""
import os
import re
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane  # noqa: E402

ESC = "\x1b"

# (how to send it, expected code). A str is a tmux key name; bytes are sent raw, as a terminal
# of another family would send them.
KEYS = [
    # By tmux's own names (xterm-style sequences).
    ("F1", 181), ("F2", 182), ("F3", 183), ("F4", 184), ("F5", 185), ("F6", 186), ("F7", 187),
    ("F8", 188), ("F9", 189), ("F10", 190), ("F11", 133), ("F12", 134),
    ("Enter", 13), ("Tab", 9), ("BTab", 137), ("BSpace", 8), ("Space", 32),
    ("Up", 194), ("Down", 202), ("Left", 197), ("Right", 199),
    ("Home", 193), ("End", 201), ("PPage", 195), ("NPage", 203), ("IC", 204), ("DC", 205),
    ("C-End", 239), ("C-Home", 241), ("C-Left", 237), ("C-Right", 238),
    ("S-F1", 206), ("C-F2", 217), ("M-F3", 228),
    ("M-r", 141), ("M-t", 142), ("M-s", 153), ("M-d", 154), ("M-f", 155), ("M-R", 141),
    ("M-a", 152), ("M-q", 138), ("M-m", 172),
    ("M-1", 242), ("M-5", 246), ("M-9", 250), ("M-0", 251), ("M--", 252), ("M-=", 253),
    ("+", 43), ("a", 97), ("Z", 90), ("7", 55), ("C-a", 1),
    # xterm in application cursor mode, and its older spellings.
    (b"\x1bOH", 193), (b"\x1b[H", 193), (b"\x1bOF", 201), (b"\x1b[F", 201), (b"\x1bOA", 194),
    (b"\x1b[1;2P", 206), (b"\x1bO5P", 216),
    # Linux console.
    (b"\x1b[[A", 181), (b"\x1b[[E", 185), (b"\x1b[1~", 193), (b"\x1b[4~", 201),
    # rxvt.
    (b"\x1b[7~", 193), (b"\x1b[8~", 201), (b"\x1b[8^", 239), (b"\x1b[11~", 181),
    (b"\x1b[25~", 208), (b"\x1bOd", 237),
    # PuTTY.
    (b"\x1b[11~", 181), (b"\x1b[21~", 190), (b"\x1bOT", 185), (b"\x1b[4;5~", 239),
    # Keypad in application mode still types its characters.
    (b"\x1bOq", 49), (b"\x1bOk", 43), (b"\x1bOM", 13),
    # Backspace as ^H, and the lone Esc, decided after the escape delay.
    (b"\x08", 8), ("Escape", 27),
]

LINE = re.compile(r"#(\d+)\s+(\d+)\s+(\S+)")


def listed(screen):
    """The key lines on the screen: {number: (code, name)}."""
    return {int(m.group(1)): (int(m.group(2)), m.group(3)) for m in LINE.finditer(screen)}


class KeyTest(unittest.TestCase):
    def press(self, pane, how):
        if isinstance(how, bytes):
            pane.send_bytes(how)
        else:
            pane.send(how)

    def test_every_key_arrives_with_its_code(self):
        for term in ("xterm-256color", "screen", "rxvt", "linux"):
            with self.subTest(term=term), Pane([BIN, "--keytest"], term=term) as p:
                p.wait_for("nj91 key test")
                for n, (how, code) in enumerate(KEYS, 1):
                    self.press(p, how)
                    got = p.wait_for(lambda s, n=n: listed(s).get(n))
                    self.assertEqual(got[0], code, f"{term}: {how!r} gave {got}")
                # Esc twice in a row leaves; the last screen stays readable in the terminal.
                p.send("Escape")
                p.wait_for(lambda s: listed(s).get(len(KEYS) + 1))
                p.send("Escape")
                self.assertEqual(p.wait_exit(), 0)
                self.assertIn("Press Esc twice in a row to leave.", p.capture())

    def test_characters_outside_ascii_are_refused(self):
        with Pane([BIN, "--keytest"]) as p:
            p.wait_for("nj91 key test")
            p.send_text("é")
            p.send("x")
            got = p.wait_for(lambda s: listed(s).get(1))
            self.assertEqual(got, (120, "'x'"))  # the é gave no key (only the bell)
            self.assertNotIn(2, listed(p.capture()))

    def test_clock_is_shown(self):
        with Pane([BIN, "--keytest"]) as p:
            # Date at column 66, time at column 75, nothing after column 79.
            clock = re.compile(r"^.{65}(\d\d/\d\d/\d\d \d\d:\d\d)$")
            p.wait_for(lambda s: clock.match(s.split("\n")[0].rstrip()))


SHELL = ('a=$(stty -g); "$NJ91" --keytest; rc=$?; b=$(stty -g); '
         'if [ "$a" = "$b" ]; then m=RESTORED; else m=CHANGED; fi; echo "MODES $m rc=$rc"; '
         'exec sleep 600')  # the pane stays alive, so its modes can be read


class Restore(unittest.TestCase):
    def test_normal_exit_restores_the_terminal(self):
        with Pane(SHELL, env={"NJ91": BIN}, shell=True) as p:
            p.wait_for("nj91 key test")
            p.send("Escape")
            p.wait_for(lambda s: listed(s).get(1))
            p.send("Escape")
            p.wait_for("MODES RESTORED rc=0")
            # The shell's line comes below the program's last screen, not over it.
            lines = p.lines()
            self.assertIn("Press Esc twice in a row to leave.", "\n".join(lines))
            self.assertEqual(p.info("#{cursor_flag} #{wrap_flag}"), "1 1")

    def test_signals_restore_the_terminal_and_still_end_the_program(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGSEGV):
            with self.subTest(signal=sig.name), Pane(SHELL, env={"NJ91": BIN}, shell=True) as p:
                p.wait_for("nj91 key test")
                os.kill(p.child_pid("nj91"), sig)
                # A crash goes on to the handler that was there before: the default one ends
                # the program by the signal, a sanitizer's reports it and aborts (SIGABRT).
                ends = {128 + sig, 128 + signal.SIGABRT} if sig == signal.SIGSEGV else {128 + sig}
                rc = int(p.wait_for(re.compile(r"MODES RESTORED rc=(\d+)")).group(1))
                self.assertIn(rc, ends)
                self.assertEqual(p.info("#{cursor_flag} #{wrap_flag}"), "1 1")

    def test_a_stop_that_does_not_happen_leaves_the_program_working(self):
        # Under sh -c in tmux the program's process group is orphaned, so the kernel discards
        # the stop: the program must take its terminal modes back at once and go on.
        with Pane(SHELL, env={"NJ91": BIN}, shell=True) as p:
            p.wait_for("nj91 key test")
            os.kill(p.child_pid("nj91"), signal.SIGTSTP)
            p.send("F5")  # in the shell's line mode these bytes would wait for Enter
            self.assertEqual(p.wait_for(lambda s: listed(s).get(1)), (185, "F5"))
            self.assertEqual(p.info("#{wrap_flag}"), "0")
            p.wait_for("nj91 key test")  # repainted
            p.send("Escape")
            p.wait_for(lambda s: listed(s).get(2))
            p.send("Escape")
            p.wait_for("MODES RESTORED rc=0")


class Window(unittest.TestCase):
    def test_small_window_shows_a_notice_until_it_is_large_enough(self):
        with Pane([BIN, "--keytest"], width=70, height=20) as p:
            p.wait_for("at least 80 columns and 25 lines")
            p.wait_for("This window has 70 columns and 20 lines.")
            self.assertEqual(p.info("#{window_bell_flag}"), "0")
            p.send("x")  # refused with the bell while nothing can be seen
            p.wait_for(lambda s: p.info("#{window_bell_flag}") == "1")
            p.resize(100, 22)
            p.wait_for("This window has 100 columns and 22 lines.")
            p.resize(80, 25)
            p.wait_for("nj91 key test")
            p.send("y")
            self.assertEqual(p.wait_for(lambda s: listed(s).get(1)), (121, "'y'"))
            self.assertNotIn("at least 80 columns", p.capture())

    def test_colours_reach_the_terminal(self):
        # Colour: the title is bright white on blue (attribute 0x1F).
        with Pane([BIN, "--keytest"], term="xterm-256color") as p:
            p.wait_for("nj91 key test")
            row = p.wait_for(lambda s: "nj91 key test" in s.split("\n")[0] and s.split("\n")[0],
                             attributes=True)
            self.assertRegex(row, r"\x1b\[[0-9;]*44[;m]")
            self.assertRegex(row, r"\x1b\[[0-9;]*97[;m][^\x1b]*nj91 key test")
        # No colours: highlighted text is bold, and no colour is sent.
        with Pane([BIN, "--keytest"], term="xterm-mono") as p:
            p.wait_for("nj91 key test")
            row = p.lines(attributes=True)[0]
            self.assertRegex(row, r"\x1b\[[0-9;]*1m[^\x1b]*nj91 key test")
            self.assertNotRegex(row, r"\x1b\[[0-9;]*(3|4|9|10)[0-7]m")


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
