#!/usr/bin/env python3
"""End-to-end tests of the recovery file: a run ended by a hangup, SIGTERM or SIGKILL leaves the
return being worked on in its recovery file, and the next start offers it (restore, keep for
later, discard), restores every value, override mark and supporting copy, and marks it unsaved.
Two runs on one work directory each keep their own. A recovery file that cannot be read is
reported and offered for deletion, and no return file is touched.

The return used: a resident return with names on page 1, an overridden exemption amount on page
4, two NJ-2450 copies (the first one in the temporary work file while the second is worked on)
and a detail list on line 14."""
import os
import shlex
import signal
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane  # noqa: E402
from test_support_forms import LAYOUT, TITLES  # noqa: E402

QUIT_QUESTION = "OK to quit without saving tax return?"
OFFER = "A return was being worked on when the program stopped"
LOAD_ERROR = "Error loading tax return"
DELETE_DAMAGED = "Delete the recovery file that cannot be read?"
DISCARD_QUESTION = "Discard the kept return for good?"


class Work:
    """A program directory C:\\NJ91 (also the work directory) of the test's own."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-recovery-")
        root = self.tmp.name
        for d in ("C/NJ91", "cfg"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root}
        self.dir = os.path.join(root, "C", "NJ91")
        self.runs = 0

    def pane(self, snapshot_seconds=None):
        """The program under a shell that keeps its exit status (128 + n after signal n) in a
        file of its own, which tmux does not always report for a program ended by a signal."""
        env = dict(self.env)
        if snapshot_seconds is not None:
            env["NJ91_SNAPSHOT_SECONDS"] = str(snapshot_seconds)
        self.runs += 1
        status = os.path.join(self.tmp.name, f"status{self.runs}")
        pane = Pane(f"{shlex.quote(BIN)}; echo $? > {shlex.quote(status)}", env=env, shell=True)
        pane.status_file = status
        return pane

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def files(self, ext):
        return sorted(n for n in os.listdir(self.dir)
                      if n.upper().endswith(ext) and not n.upper().startswith(("NJ", "RO91")))

    def cleanup(self):
        self.tmp.cleanup()


def stop(pane, sig):
    os.kill(pane.child_pid("nj91"), sig)


def exit_status(pane, deadline=60):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if os.path.exists(pane.status_file):
            with open(pane.status_file) as f:
                text = f.read().strip()
            if text:
                return int(text)
        time.sleep(0.05)
    raise AssertionError(f"the program did not end:\n{pane.capture()}")


def without_time(data):
    """A return file with the header's date and time blanked."""
    return data[:3] + b" " * 13 + data[16:]


class Driver:
    """Keys and screen reading for one pane on a resident return."""

    def __init__(self, pane):
        self.p = pane

    def lines(self):
        return self.p.lines()

    def wait_title(self, form):
        title = TITLES[form]
        col = (80 - len(title)) // 2
        self.p.wait_for(lambda s: s.split("\n")[0][col - 1:col - 1 + len(title)] == title)

    def cursor(self):
        x, y = self.p.info("#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def wait_cursor(self, name, form):
        _, row, col, _, _ = LAYOUT[form][name]
        self.p.wait_for(lambda s: self.cursor() == (row, col))

    def shown(self, name, form):
        _, row, col, width, _ = LAYOUT[form][name]
        return self.lines()[row - 1][col - 1:col - 1 + width]

    def mark(self, name):
        _, row, col, _, _ = LAYOUT[1][name]
        return self.lines()[row - 1][col - 4:col - 3]

    def go(self, name, form):
        page = LAYOUT[form][name][0]
        self.p.send(f"M-{page}")
        names = [n for n, f in LAYOUT[form].items() if f[0] == page and not f[4]]
        self.wait_cursor(names[0], form)
        for _ in range(names.index(name)):
            self.p.send("Tab")
        self.wait_cursor(name, form)

    def type_in(self, name, form, text):
        self.go(name, form)
        self.p.send_text(text)
        self.p.send("Tab")
        self.p.wait_for(lambda s: self.shown(name, form).strip().startswith(text))

    def leave(self, back_to):
        self.p.send("F10")
        self.wait_title(back_to)

    def new_return(self):
        self.p.wait_for("Main Menu")
        self.p.send("1")
        self.p.wait_for("Work on a Tax Return")
        self.p.send("1")
        self.wait_title(1)
        self.wait_cursor("yname", 1)

    def build(self, first="JOHN", spouse="MARY"):
        """The return described in the module's text."""
        self.type_in("yname", 1, first)
        self.type_in("sname", 1, spouse)
        self.type_in("filstat", 1, "2")
        # An override mark and its value on page 4.
        self.go("line27a", 1)
        self.p.send("F9")
        self.p.wait_for(lambda s: self.mark("line27a") == "O")
        self.p.send_text("2500")
        self.p.send("Tab")
        self.p.wait_for(lambda s: self.shown("line27a", 1).strip() == "2500.00")
        # NJ-2450 copy 1 from line 40, copy 2 from line 41.
        self.go("line40", 1)
        self.p.send("F6")
        self.wait_title(9)
        self.type_in("namea", 9, "ACME")
        self.type_in("wagesa", 9, "1234")
        self.leave(1)
        self.go("line41", 1)
        self.p.send("F6")
        self.p.wait_for("Copies")
        self.p.send("Down")
        self.p.send("Enter")
        self.wait_title(9)
        self.type_in("who", 9, "2")
        self.type_in("namea", 9, "BETA")
        self.leave(1)
        # A detail list on line 14.
        self.go("line14", 1)
        self.p.send("F6")
        self.wait_title(5)
        items = [n for n, f in LAYOUT[5].items() if f[0] == 1 and not f[4]]
        self.type_in(items[1], 5, "INTEREST")
        self.type_in(items[2], 5, "12")
        self.leave(1)

    def save_as(self, name):
        self.p.send("F2")
        self.p.wait_for("Save the Tax Return")
        self.p.send("Tab")
        self.p.send_text(name)
        self.p.send("Tab")
        self.p.send_text("RECOVERY TEST")
        self.p.send("Enter")
        self.p.wait_for(lambda s: "Save the Tax Return" not in s
                        and "The File Already Exists" not in s)

    def touch_unchanged(self):
        """Retypes the first name as it is: the return is unsaved again, its values the same."""
        self.type_in("yname", 1, "JOHN")

    def quit(self):
        self.p.send("F10")
        self.p.wait_for("Main Menu")
        self.p.send("q")
        self.p.wait_for("THANK YOU")
        return exit_status(self.p)


class RecoveryTest(unittest.TestCase):
    def setUp(self):
        self.work = Work()
        self.addCleanup(self.work.cleanup)

    def wait_file(self, name, holding=None, deadline=60):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if os.path.exists(self.work.path(name)):
                if holding is None or holding in self.work.read(name):
                    return self.work.read(name)
            time.sleep(0.05)
        self.fail(f"{name} did not appear (holding {holding!r})")

    def wait_gone(self, name, deadline=60):
        end = time.monotonic() + deadline
        while os.path.exists(self.work.path(name)):
            if time.monotonic() > end:
                self.fail(f"{name} is still there")
            time.sleep(0.05)

    def restore_offered(self, d, named):
        screen = d.p.wait_for(lambda s: OFFER in s and s)
        self.assertIn(named, screen)
        self.assertIn("NJ-1040", screen)
        d.p.send("1")
        d.wait_title(1)

    def check_restored_equals_saved(self, sig, snapshot_seconds=None):
        with self.work.pane(snapshot_seconds) as p:
            d = Driver(p)
            d.new_return()
            d.build()
            d.save_as("BEFORE")
            self.assertEqual(self.work.files(".RCV"), [])  # a saved return needs none
            d.touch_unchanged()
            if sig == signal.SIGKILL:
                # Only what the last snapshot holds survives a kill that cannot be caught.
                self.wait_file("TEMP!.RCV")
            stop(p, sig)
            self.assertEqual(exit_status(p), 128 + sig)
        self.assertEqual(self.work.files(".RCV"), ["TEMP!.RCV"])
        if sig != signal.SIGKILL:
            self.assertEqual(self.work.files(".S91"), [])  # the work file went at the end
            self.assertTrue(os.path.exists(self.work.path("RO91.OPT")))  # the settings too

        with self.work.pane() as p:
            d = Driver(p)
            self.restore_offered(d, "BEFORE")
            self.assertEqual(self.work.files(".S91"), ["TEMP!.S91"])  # this run's own
            d.wait_cursor("yname", 1)
            self.assertEqual(d.shown("yname", 1).rstrip("_ "), "JOHN")
            # Restored means unsaved: leaving asks, and No stays in the return.
            p.send("F10")
            p.wait_for(QUIT_QUESTION)
            p.send("n")
            p.wait_for(lambda s: QUIT_QUESTION not in s)
            d.go("line27a", 1)
            self.assertEqual(d.mark("line27a"), "O")
            d.save_as("AFTER")
            self.assertEqual(self.work.files(".RCV"), [])
            self.assertEqual(d.quit(), 0)
        before = self.work.read("BEFORE.NJ1")
        after = self.work.read("AFTER.NJ1")
        self.assertIn(b"BETA", after)
        self.assertEqual(without_time(after), without_time(before))
        self.assertEqual(self.work.files(".RCV"), [])

    def test_hangup_restores_everything_typed(self):
        self.check_restored_equals_saved(signal.SIGHUP)

    def test_term_restores_everything_typed(self):
        self.check_restored_equals_saved(signal.SIGTERM)

    def test_kill_after_a_snapshot_restores_it(self):
        self.check_restored_equals_saved(signal.SIGKILL, snapshot_seconds=1)

    def test_a_snapshot_in_the_middle_of_an_entry_disturbs_nothing(self):
        # Copy 1 of two NJ-2450s is edited while copy 2 (later in the table) waits in the work
        # file: the snapshot makes every copy current in turn and must bring copy 1 back.
        with self.work.pane(snapshot_seconds=1) as p:
            d = Driver(p)
            d.new_return()
            d.type_in("yname", 1, "JOHN")
            d.type_in("filstat", 1, "2")  # joint: copy 2 may hold the spouse's wages
            d.go("line40", 1)
            p.send("F6")
            d.wait_title(9)
            d.type_in("namea", 9, "ACME")
            d.leave(1)
            d.go("line41", 1)
            p.send("F6")
            p.wait_for("Copies")
            p.send("Down")
            p.send("Enter")
            d.wait_title(9)
            d.type_in("who", 9, "2")
            d.type_in("namea", 9, "BETA")
            d.leave(1)
            d.go("line40", 1)
            p.send("F6")
            screen = p.wait_for(lambda s: ("Copies" in s or "ACME" in s) and s)
            if "Copies" in screen:
                p.send("Enter")  # the first row: copy 1
            p.wait_for(lambda s: d.shown("namea", 9).startswith("ACME"))
            d.type_in("njida", 9, "NJ77")
            d.go("fedida", 9)
            p.send_text("FE")
            # A snapshot taken while the identification is being typed into copy 1.
            data = self.wait_file("TEMP!.RCV", holding=b"NJ77")
            self.assertIn(b"BETA", data)
            p.send_text("D1")
            p.send("Tab")
            p.wait_for(lambda s: d.shown("fedida", 9).startswith("FED1"))
            d.leave(1)
            d.save_as("MIDDLE")
            self.assertEqual(d.quit(), 0)
        saved = self.work.read("MIDDLE.NJ1")
        # Copy 1's values, then copy 2's: what was typed into copy 1 is in copy 1.
        places = [saved.index(t) for t in (b"ACME", b"FED1", b"NJ77", b"BETA")]
        self.assertEqual(places, sorted(places))
        self.assertEqual(saved.count(b"FED1"), 1)
        self.assertEqual(self.work.files(".RCV"), [])

    def test_two_runs_on_one_directory_keep_their_own(self):
        b = self.work.pane()
        self.addCleanup(b.kill)
        with self.work.pane() as a:
            d = Driver(a)
            d.new_return()
            d.type_in("yname", 1, "ADAM")
            # The second copy starts while the first holds its work file: it is left alone.
            b.start()
            d = Driver(b)
            d.new_return()
            self.assertEqual(self.work.files(".S91"), ["TEMP!.S91", "TEMP!1.S91"])
            d.type_in("yname", 1, "BELLA")
            stop(a, signal.SIGTERM)
            stop(b, signal.SIGTERM)
            self.assertEqual(exit_status(a), 128 + signal.SIGTERM)
            self.assertEqual(exit_status(b), 128 + signal.SIGTERM)
        self.assertEqual(self.work.files(".RCV"), ["TEMP!.RCV", "TEMP!1.RCV"])
        names = []
        for saved_as in ("FIRST", "SECOND"):
            with self.work.pane() as p:
                d = Driver(p)
                self.restore_offered(d, "a new return")
                d.wait_cursor("yname", 1)
                names.append(d.shown("yname", 1).rstrip("_ "))
                d.save_as(saved_as)
                self.assertEqual(d.quit(), 0)
        self.assertEqual(sorted(names), ["ADAM", "BELLA"])
        self.assertIn(names[0].encode(), self.work.read("FIRST.NJ1"))
        self.assertIn(names[1].encode(), self.work.read("SECOND.NJ1"))
        self.assertEqual(self.work.files(".RCV"), [])

    def test_keep_for_later_then_discard(self):
        with self.work.pane() as p:
            d = Driver(p)
            d.new_return()
            d.type_in("yname", 1, "KEEPME")
            stop(p, signal.SIGHUP)
            self.assertEqual(exit_status(p), 128 + signal.SIGHUP)
        kept = self.work.read("TEMP!.RCV")
        # A work file left by a run that has ended (no lock on it) goes at the next start.
        self.work.write("TEMP!3.S91", b"left by a killed run")

        def start_and_answer(answer, second=None):
            with self.work.pane() as p:
                screen = p.wait_for(lambda s: OFFER in s and s)
                self.assertIn("a new return", screen)
                p.send(answer)
                if second is not None:
                    p.wait_for(DISCARD_QUESTION)
                    p.send(second)
                p.wait_for("Main Menu")
                p.send("q")
                self.assertEqual(exit_status(p), 0)

        # Kept: still there (moved out of the way of this run's names), offered again.
        start_and_answer("2")
        self.assertEqual(self.work.files(".S91"), [])
        self.assertEqual(self.work.files(".RCV"), ["KEPT1.RCV"])
        self.assertEqual(self.work.read("KEPT1.RCV"), kept)
        # Discard answered No: kept.
        start_and_answer("3", "n")
        self.assertEqual(self.work.files(".RCV"), ["KEPT1.RCV"])
        # Discard answered Yes: gone, and the next start goes straight to the main menu.
        start_and_answer("3", "y")
        self.assertEqual(self.work.files(".RCV"), [])
        with self.work.pane() as p:
            screen = p.wait_for(lambda s: "Main Menu" in s and s)
            self.assertNotIn(OFFER, screen)

    def test_a_failing_signal_path_says_so_and_restores_the_terminal(self):
        # A directory in the way of the recovery file's temporary name: it cannot be written.
        os.makedirs(self.work.path("TEMP!.RC$"))
        status = os.path.join(self.work.tmp.name, "status")
        modes = os.path.join(self.work.tmp.name, "modes")
        script = (f"before=$(stty -g); {shlex.quote(BIN)}; echo $? > {shlex.quote(status)}; "
                  f"[ \"$(stty -g)\" = \"$before\" ] && echo same > {shlex.quote(modes)}")
        with Pane(script, env=self.work.env, shell=True) as p:
            p.status_file = status
            d = Driver(p)
            d.new_return()
            d.type_in("yname", 1, "LOST")
            stop(p, signal.SIGTERM)
            self.assertEqual(exit_status(p), 128 + signal.SIGTERM)
            p.wait_for("could not be kept in C:\\NJ91\\TEMP!.RCV")
        end = time.monotonic() + 60
        while not os.path.exists(modes) and time.monotonic() < end:
            time.sleep(0.05)
        with open(modes) as f:
            self.assertEqual(f.read().strip(), "same")
        self.assertEqual(self.work.files(".RCV"), [])

    def test_damaged_recovery_files(self):
        # A return file that must stay as it is, and three damaged recovery files: garbage, a
        # file cut inside its header, and one whose records break off after the main form.
        ret = struct.pack("<H", 41) + b"H" + b"12/22/91" + b"10:30" + b"KEEP".ljust(25)
        form = struct.pack("<H", 41) + b"F" + bytes([1, 1, 0, 0, 0, 0]) + b"   \0" + bytes([0, 0])
        form += b" " * 20 + b"\0" + b"\0" + struct.pack("<i", -1)
        value = b"SMITH".ljust(25) + b"\0"
        data = struct.pack("<H", 7 + len(value)) + b"D" + struct.pack("<H", 0) + bytes([0, 0])
        ret_file = ret + form + data + value + struct.pack("<H", 3) + b"S" + b"\0" * 20
        self.work.write("SMITH.NJ1", ret_file)
        self.work.write("TEMP!.RCV", bytes(range(256)) * 4)
        self.work.write("TEMP!1.RCV", ret[:20])
        self.work.write("TEMP!2.RCV", ret + form + data[:5])
        with self.work.pane() as p:
            # Garbage and the cut header: reported and offered for deletion at once.
            p.wait_for(lambda s: LOAD_ERROR in s and DELETE_DAMAGED in s)
            p.send("y")
            self.wait_gone("TEMP!.RCV")
            p.wait_for(lambda s: LOAD_ERROR in s and DELETE_DAMAGED in s)
            p.send("n")
            self.wait_file("KEPT1.RCV")
            # The third names its return; restoring it fails with the same report.
            screen = p.wait_for(lambda s: OFFER in s and s)
            self.assertIn("a new return", screen)
            p.send("1")
            p.wait_for(lambda s: LOAD_ERROR in s and DELETE_DAMAGED in s)
            p.send("y")
            p.wait_for("Main Menu")
            p.send("q")
            self.assertEqual(exit_status(p), 0)
        # The one not deleted stays, moved aside; the return file is untouched.
        self.assertEqual(self.work.files(".RCV"), ["KEPT1.RCV"])
        self.assertEqual(self.work.read("KEPT1.RCV"), ret[:20])
        self.assertEqual(self.work.read("SMITH.NJ1"), ret_file)


if __name__ == "__main__":
    unittest.main()
