#!/usr/bin/env python3
"""End-to-end tests of the return files: a new return saved with F2 under a name and description,
loaded again after a restart with the same values, saved again keeping the old file as its
backup; the return list in each of its four orders and its type-ahead; file maintenance copying,
refusing the same directory, deleting marked returns after one question, restoring a backup; and
a save under a file-size limit, which is a full disk: message 5, the old return kept, the program
going on."""
import os
import re
import shlex
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane, text_at  # noqa: E402

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def backgrounds(line):
    """The background colour (SGR number, None for the default) of every cell of a line
    captured with its attributes."""
    out, bg, pos = [], None, 0
    for m in SGR.finditer(line + "\x1b[m"):
        out.extend([bg] * len(line[pos:m.start()]))
        pos = m.end()
        for code in (m.group(1) or "0").split(";"):
            n = int(code or 0)
            if n == 0:
                bg = None
            elif 40 <= n <= 47 or 100 <= n <= 107:
                bg = n
    return out


def return_file(desc, first_name):
    """A small return file written from the record layouts: header, the NJ-1040 with its first
    name, the trailer."""
    rec = struct.pack("<H", 41) + b"H" + b"12/22/91" + b"10:30" + desc.ljust(25).encode()
    rec += struct.pack("<H", 41) + b"F" + bytes([1, 1, 0, 0, 0, 0]) + b"   \0" + bytes([0, 0])
    rec += b" " * 20 + b"\0" + b"\0" + struct.pack("<i", -1)
    value = first_name.ljust(25).encode() + b"\0"
    rec += struct.pack("<H", 7 + len(value)) + b"D" + struct.pack("<H", 0) + bytes([0, 0]) + value
    rec += struct.pack("<H", 3) + b"S" + b"\0" * 20
    return rec


class Program:
    """A program directory C:\\NJ91 on drive C:, and drive D: for copies."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-files-")
        root = self.tmp.name
        for d in ("C/NJ91", "D", "cfg"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C;D={root}/D", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root}
        self.root = root

    def pane(self, *args, limit_blocks=None):
        if limit_blocks is None:
            return Pane([BIN] + list(args), env=self.env)
        # The file-size limit of the shell, in blocks of 512 bytes, for the program it starts;
        # the shell keeps the program's exit status (128 + n after signal n) in a file, which
        # tmux does not always report for a program ended by a signal.
        status = shlex.quote(self.path("status"))
        return Pane(f"(ulimit -f {limit_blocks}; exec {shlex.quote(BIN)}); echo $? > {status}",
                    env=self.env, shell=True)

    def wait_status(self, deadline=60):
        """The exit status the shell of a limited run recorded."""
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if os.path.exists(self.path("status")):
                text = self.read("status").decode().strip()
                if text:
                    return int(text)
            time.sleep(0.05)
        raise AssertionError("the program did not end")

    def path(self, rel):
        return os.path.join(self.root, rel)

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()

    def write(self, rel, data, mtime=None):
        with open(self.path(rel), "wb") as f:
            f.write(data)
        if mtime is not None:
            os.utime(self.path(rel), (mtime, mtime))

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def set_list_order(self, order):
        """Rewrites the entry preferences record (F: whole dollars, order, descriptions, skip)."""
        records = self.read("C/NJ91/RO91.OPT").split(b"\r\n")
        records = [b"FN" + order.encode() + b"YN" if r.startswith(b"F") else r for r in records]
        self.write("C/NJ91/RO91.OPT", b"\r\n".join(records))

    def cleanup(self):
        self.tmp.cleanup()


def list_names(screen):
    """The file names on the rows of the return list, top to bottom."""
    names = []
    for row in range(6, 22):
        name = text_at(screen, row, 10, 8).rstrip("_ ")
        if name:
            names.append(name)
    return names


class FilesTest(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.cleanup)

    def start_list(self, p):
        """Main menu, the submenu, "2": the list of returns to load."""
        p.wait_for("Main Menu")
        p.send("1")
        p.wait_for("Work on a Tax Return")
        p.send("2")
        return p.wait_for(lambda s: "Choose the tax return to load" in s and s)

    def quit(self, p):
        p.send("Escape")
        p.wait_for("Main Menu")
        p.send("q")
        p.wait_for("THANK YOU")
        self.assertEqual(p.wait_exit(), 0)

    def save_dialog(self, p):
        p.send("F2")
        return p.wait_for(lambda s: "Save the Tax Return" in s and s)

    def back_in_form(self, p):
        return p.wait_for(lambda s: "Save the Tax Return" not in s
                          and "The File Already Exists" not in s and "Your first name" in s and s)

    def test_save_restart_load_and_keep_a_backup(self):
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("1")
            p.wait_for("Your first name")
            p.send_text("JOHN")
            p.send("Tab")
            p.send_text("SMITH")
            p.send("Tab")
            screen = self.save_dialog(p)
            self.assertIn("C:\\NJ91", screen)
            p.send("Tab")
            p.send_text("SMITH")
            p.send("Tab")
            p.send_text("SMITH FAMILY")
            p.send("Enter")  # Enter past the last field saves
            self.back_in_form(p)
            p.send("F10")
            p.wait_for("Main Menu")
            p.send("q")
            p.wait_for("THANK YOU")
            self.assertEqual(p.wait_exit(), 0)
        first = self.prog.read("C/NJ91/SMITH.NJ1")
        self.assertEqual(first[2:3], b"H")
        self.assertEqual(first[16:41], b"SMITH FAMILY".ljust(25))
        self.assertFalse(self.prog.exists("C/NJ91/SMITH.$$$"))

        with self.prog.pane() as p:
            screen = self.start_list(p)
            self.assertEqual(list_names(screen), ["SMITH"])
            self.assertEqual(text_at(screen, 6, 40, 12), "SMITH FAMILY")
            p.send("Enter")
            screen = p.wait_for(lambda s: "Your first name" in s and "JOHN" in s and s)
            self.assertIn("SMITH", text_at(screen, 6, 31, 20))
            p.send_text("JANE")
            p.send("Tab")
            screen = self.save_dialog(p)
            self.assertIn("SMITH", text_at(screen, 11, 23, 8))
            p.send("F2")
            p.wait_for("The File Already Exists")
            p.send("1")  # keep the old return as the backup
            self.back_in_form(p)
            p.send("F10")
            p.wait_for("Main Menu")
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)
        self.assertEqual(self.prog.read("C/NJ91/SMITH.BKJ"), first)
        second = self.prog.read("C/NJ91/SMITH.NJ1")
        self.assertIn(b"JANE", second)
        self.assertNotIn(b"JOHN", second)

    def test_list_orders_and_type_ahead(self):
        # Dates: BRAVO oldest, then DELTA, CHARLIE eight hours later, ALPHA newest.
        day = 24 * 3600
        base = 700000000  # March 1992
        for name, t in [("DELTA", base), ("ALPHA", base + 40 * day), ("CHARLIE", base + 8 * 3600),
                        ("BRAVO", base - 60 * day)]:
            self.prog.write(f"C/NJ91/{name}.NJ1", return_file(f"{name} RETURN", name), t)
        with self.prog.pane("q") as p:  # a first run writes the settings file
            self.assertEqual(p.wait_exit(), 0)
        for order, expected in [("1", ["ALPHA", "BRAVO", "CHARLIE", "DELTA"]),
                                ("2", ["ALPHA", "BRAVO", "CHARLIE", "DELTA"]),
                                ("3", ["BRAVO", "DELTA", "CHARLIE", "ALPHA"]),
                                ("4", ["ALPHA", "CHARLIE", "DELTA", "BRAVO"])]:
            self.prog.set_list_order(order)
            with self.prog.pane() as p:
                screen = self.start_list(p)
                self.assertEqual(list_names(screen), expected, f"order {order}")
                if order == "3":
                    # Type-ahead: the next name starting with the letter, from the top again
                    # after the last; for a character no name starts with, the first name that
                    # starts with a greater one, or nowhere.
                    for key, name in [("c", "CHARLIE"), ("A", "ALPHA"), ("b", "BRAVO"),
                                      ("d", "DELTA"), ("0", "BRAVO"), ("Z", "BRAVO"),
                                      ("d", "DELTA")]:
                        p.send(key)
                        row = 6 + expected.index(name)
                        p.wait_for(lambda s, r=row: backgrounds(
                            p.lines(attributes=True)[r - 1])[9] == 40)
                    p.send("Enter")
                    p.wait_for(lambda s: "Your first name" in s and "DELTA" in s)
                    p.send("F10")
                    p.wait_for("Main Menu")
                    p.send("q")
                    self.assertEqual(p.wait_exit(), 0)
                else:
                    self.quit(p)  # Esc leaves the list, and the submenu with it

    def test_file_maintenance(self):
        for name in ("ADAMS", "BAKER", "CLARK"):
            self.prog.write(f"C/NJ91/{name}.NJ1", return_file(name, name))
        old_baker = return_file("OLD BAKER", "BAKER")
        self.prog.write("C/NJ91/BAKER.BKJ", old_baker)
        with self.prog.pane() as p:
            p.wait_for("Main Menu")
            p.send("5")
            p.wait_for("File Maintenance")
            # Copy ADAMS: the returns directory itself is refused with the question, D: is taken.
            p.send("1")
            p.wait_for("Mark the tax returns to copy")
            p.send("Space", "Enter")
            p.wait_for("Copy Tax Returns")
            p.send_text("c:\\nj91\\")
            p.send("Enter")
            p.wait_for("Cannot copy to same drive or directory. OK?")
            p.send("y")
            p.wait_for(lambda s: "Copy Tax Returns" in s and "Cannot copy" not in s)
            p.send_text("D:")
            p.send("Enter")
            p.wait_for(lambda s: "File Maintenance" in s and "Copy Tax Returns" not in s)
            self.assertEqual(self.prog.read("D/ADAMS.NJ1"), self.prog.read("C/NJ91/ADAMS.NJ1"))
            self.assertFalse(self.prog.exists("D/BAKER.NJ1"))
            # Delete ADAMS and CLARK after one question.
            p.send("2")
            p.wait_for("Mark the tax returns to delete")
            p.send("Space", "Down", "Space", "Enter")
            p.wait_for("Are you sure you want to delete tax return(s)?")
            p.send("Y")
            p.wait_for(lambda s: "File Maintenance" in s and "Are you sure" not in s)
            self.assertFalse(self.prog.exists("C/NJ91/ADAMS.NJ1"))
            self.assertFalse(self.prog.exists("C/NJ91/CLARK.NJ1"))
            self.assertTrue(self.prog.exists("C/NJ91/BAKER.NJ1"))
            # Restore BAKER from its backup.
            p.send("3")
            screen = p.wait_for(lambda s: "Mark the returns to restore" in s and s)
            self.assertEqual(list_names(screen), ["BAKER"])
            p.send("Enter")
            p.wait_for(lambda s: "File Maintenance" in s and "restore" not in s)
            p.send("q")
            p.wait_for(lambda s: "Main Menu" in s and "File Maintenance" not in s)
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)
        self.assertEqual(self.prog.read("C/NJ91/BAKER.NJ1"), old_baker)
        self.assertFalse(self.prog.exists("C/NJ91/BAKER.BKJ"))

    def test_save_under_the_file_size_limit_is_a_full_disk(self):
        self.prog.write("C/NJ91/KEEP.NJ1", return_file("KEPT", "KEPT"))
        with self.prog.pane("q") as p:  # a first run installs the program's files
            self.assertEqual(p.wait_exit(), 0)
        old = self.prog.read("C/NJ91/KEEP.NJ1")
        # No file may grow at all: the first byte of the new return is refused, as on a full disk.
        with self.prog.pane(limit_blocks=0) as p:
            self.start_list(p)
            p.send("Enter")
            p.wait_for(lambda s: "Your first name" in s and "KEPT" in s)
            p.send_text("CHANGED")
            p.send("Tab")
            self.save_dialog(p)
            p.send("F2")
            p.wait_for("The File Already Exists")
            p.send("2")
            screen = p.wait_for(lambda s: "Diskette error (probably full)" in s and s)
            self.assertIn("Save the Tax Return", screen)  # the dialog again, as after any failure
            self.assertEqual(self.prog.read("C/NJ91/KEEP.NJ1"), old)
            self.assertEqual(sorted(n for n in os.listdir(self.prog.path("C/NJ91"))
                                    if n.upper().startswith("KEEP.")), ["KEEP.NJ1"])
            # The program goes on: back to the form, leave it without saving, and end.
            p.send("Escape")
            p.wait_for(lambda s: "Save the Tax Return" not in s and "Your first name" in s)
            p.send("F10")
            p.wait_for("OK to quit without saving tax return?")
            p.send("y")
            p.wait_for(lambda s: "Main Menu" in s and "OK to quit" not in s)
            p.send("q")
            self.assertEqual(self.prog.wait_status(), 0)
        self.assertEqual(self.prog.read("C/NJ91/KEEP.NJ1"), old)
        with self.prog.pane() as p:
            self.start_list(p)
            p.send("Enter")
            p.wait_for(lambda s: "Your first name" in s and "KEPT" in s)
            p.send("F10")
            p.wait_for("Main Menu")
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
