#!/usr/bin/env python3
"""End-to-end test of a save that keeps the old return as the backup, with the real program killed
(SIGKILL, under strace) at each of its system calls that write, flush, lock, link, rename or
delete in turn: the return is always there, the old one or the new one, the backup is the
previous one or the old return, the return list shows nothing that is not a return, and the next
save clears whatever the killed one left."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN  # noqa: E402
from test_files_returns import return_file  # noqa: E402
from test_saves_rivals import program_dir, whole_return  # noqa: E402

CALLS = ["write", "fsync", "flock", "link", "linkat", "rename", "renameat", "renameat2", "unlink",
         "unlinkat"]


class KilledSaveTest(unittest.TestCase):
    def setUp(self):
        root, self.prog, self.env = program_dir(self, "nj91-killed-")
        self.run_program(["--headless", "q"])  # installs the program's files
        self.write("SMITH.NJ1", return_file("SMITH", "JOHN"))
        exported = json.loads(self.run_program(["export", "SMITH.NJ1"]).stdout)
        for name in ("NEW", "NEXT"):
            exported["description"] = f"{name} SAVE"
            with open(os.path.join(root, f"{name}.json"), "w") as f:
                json.dump(exported, f)

    def write(self, name, data):
        with open(os.path.join(self.prog, name), "wb") as f:
            f.write(data)

    def desc(self, name):
        try:
            with open(os.path.join(self.prog, name), "rb") as f:
                return whole_return(f.read())
        except FileNotFoundError:
            return None

    def run_program(self, args, strace=None):
        cmd, env = [BIN] + args, self.env
        if strace:
            cmd = ["strace", "-f", "-qq", "-o", os.devnull, "-e", f"trace={strace[0]}", "-e",
                   f"inject={strace[0]}:signal=KILL:when={strace[1]}"] + cmd
            # A sanitizer build's leak check refuses to run under a tracer.
            env = dict(env, ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        r = subprocess.run(cmd, cwd=self.prog, env=env, capture_output=True, timeout=60,
                           stdin=subprocess.DEVNULL)
        if not strace:
            self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def returns_listed(self):
        """The names the return list shows (its "*.NJ1"), from the command that lists them."""
        out = self.run_program(["list", "--json", "."]).stdout
        return sorted(r["file"] for r in json.loads(out))

    def test_killed_at_each_call_of_a_save_keeping_a_backup(self):
        killed = 0
        for call in CALLS:
            for n in range(1, 200):
                with self.subTest(call=call, n=n):
                    for name in os.listdir(self.prog):
                        if name.startswith("RIVAL."):
                            os.unlink(os.path.join(self.prog, name))
                    self.write("RIVAL.NJ1", return_file("OLD RETURN", "OLD"))
                    self.write("RIVAL.BKJ", return_file("OLD BACKUP", "OLD"))
                    r = self.run_program(["import", "../../NEW.json", "-o", "RIVAL.NJ1",
                                          "--backup"], strace=(call, n))
                    if r.returncode not in (-9, 128 + 9):
                        self.assertEqual(r.returncode, 0, r.stderr)
                        break  # the save had fewer such calls
                    killed += 1
                    self.assertIn(self.desc("RIVAL.NJ1"), ("OLD RETURN", "NEW SAVE"))
                    self.assertIn(self.desc("RIVAL.BKJ"), ("OLD BACKUP", "OLD RETURN"))
                    before = self.desc("RIVAL.NJ1")
                    self.assertEqual(self.returns_listed(), ["RIVAL.NJ1", "SMITH.NJ1"])
                    # The next save keeps what is there as the backup and leaves nothing else.
                    self.run_program(["import", "../../NEXT.json", "-o", "RIVAL.NJ1", "--backup"])
                    self.assertEqual(self.desc("RIVAL.NJ1"), "NEXT SAVE")
                    self.assertEqual(self.desc("RIVAL.BKJ"), before)
                    self.assertEqual(sorted(n for n in os.listdir(self.prog)
                                            if n.startswith("RIVAL.")),
                                     ["RIVAL.BKJ", "RIVAL.NJ1"])
        self.assertGreater(killed, 10)


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
