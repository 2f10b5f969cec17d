#!/usr/bin/env python3
"""End-to-end tests of several running copies of the program writing the same files at once:
imports saving one return with its backup, and programs ending together, each writing the
settings file. Whatever the timing, the files are always whole (a reader looking all the while
never finds one missing, empty or cut off), each copy's exit status and message are true, and no
temporary file stays."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN  # noqa: E402
from test_files_returns import return_file  # noqa: E402

COPIES = 12  # of each kind, all started at once


def whole_return(data):
    """The description of a complete return file, or None: records framed by their lengths from
    the header to the trailer and its 20 result bytes, and nothing after."""
    if len(data) < 41 or data[2:3] != b"H":
        return None
    pos = 0
    while pos + 3 <= len(data):
        (length,) = struct.unpack_from("<H", data, pos)
        kind = data[pos + 2:pos + 3]
        if kind == b"S":
            return data[16:41].decode().rstrip() if pos + 3 + 20 == len(data) else None
        if length < 3 or pos + length > len(data):
            return None
        pos += length
    return None


class Watcher(threading.Thread):
    """Reads a file over and over, once it has appeared, and keeps what it found wrong."""

    def __init__(self, path, check):
        super().__init__(daemon=True)
        self.path, self.check, self.seen, self.bad = path, check, 0, []
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            try:
                with open(self.path, "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                if self.seen:
                    self.bad.append("missing")
                continue
            self.seen += 1
            if not self.check(data):
                self.bad.append(data[:60])


def program_dir(test, prefix):
    """A drive C: of the test's own with the program directory C:\\NJ91, and the program's
    environment (its configuration, data and scratch files all below the test's directory).
    Answers the root, the program directory and the environment."""
    tmp = tempfile.TemporaryDirectory(prefix=prefix)
    test.addCleanup(tmp.cleanup)
    root = tmp.name
    prog = os.path.join(root, "C", "NJ91")
    os.makedirs(prog)
    os.makedirs(os.path.join(root, "tmp"))  # also the scratch files of a run that was killed
    env = dict(os.environ, NJ91_DRIVES=f"C={root}/C", XDG_CONFIG_HOME=f"{root}/cfg",
               XDG_DATA_HOME=f"{root}/data", HOME=root, TERM="xterm", TMPDIR=f"{root}/tmp")
    return root, prog, env


class RivalsTest(unittest.TestCase):
    def setUp(self):
        root, self.prog, self.env = program_dir(self, "nj91-rivals-")
        # A first run installs the program's files; then the two returns as JSON.
        self.run_program(["--headless", "q"], stdin=subprocess.DEVNULL)
        os.unlink(self.here("RO91.OPT"))
        with open(self.here("SMITH.NJ1"), "wb") as f:
            f.write(return_file("SMITH FAMILY", "JOHN"))
        exported = json.loads(self.run_program(["export", "SMITH.NJ1"]).stdout)
        self.root = root
        for name in ("FIRST", "SECOND"):
            exported["description"] = f"{name} COPY"
            with open(os.path.join(root, f"{name}.json"), "w") as f:
                json.dump(exported, f)

    def here(self, name):
        return os.path.join(self.prog, name)

    def run_program(self, args, **kw):
        r = subprocess.run([BIN] + args, cwd=self.prog, env=self.env, capture_output=True,
                           timeout=60, **kw)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def race(self, commands):
        procs = [subprocess.Popen([BIN] + c, cwd=self.prog, env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE) for c in commands]
        results = []
        for p in procs:
            _, err = p.communicate(timeout=60)
            results.append((p.returncode, err.decode()))
        return results

    def leftovers(self):
        return sorted(n for n in os.listdir(self.prog) if ".$" in n)

    def test_imports_saving_one_return(self):
        with open(self.here("RIVAL.NJ1"), "wb") as f:
            f.write(return_file("OLD RETURN", "OLD"))
        names = {"FIRST COPY", "SECOND COPY", "OLD RETURN"}
        ret = Watcher(self.here("RIVAL.NJ1"), lambda d: whole_return(d) in names)
        bak = Watcher(self.here("RIVAL.BKJ"), lambda d: whole_return(d) in names)
        ret.start()
        bak.start()
        root = self.root
        results = self.race([["import", f"{root}/{name}.json", "-o", "RIVAL.NJ1", "--backup"]
                             for _ in range(COPIES) for name in ("FIRST", "SECOND")])
        ret.stop.set()
        bak.stop.set()
        ret.join()
        bak.join()
        for status, err in results:
            # Saved, or (having waited its time) told that the return could not be written.
            self.assertTrue(status == 0 or "Can't write tax return to disk" in err, err)
        self.assertGreater(sum(1 for status, _ in results if status == 0), 0)
        self.assertGreater(ret.seen, 0)
        self.assertEqual(ret.bad, [])
        self.assertEqual(bak.bad, [])
        with open(self.here("RIVAL.NJ1"), "rb") as f:
            self.assertIn(whole_return(f.read()), {"FIRST COPY", "SECOND COPY"})
        with open(self.here("RIVAL.BKJ"), "rb") as f:
            self.assertIn(whole_return(f.read()), names)
        self.assertEqual(self.leftovers(), [])

    def test_programs_ending_together_write_the_settings_whole(self):
        self.run_program(["--headless", "q"], stdin=subprocess.DEVNULL)
        with open(self.here("RO91.OPT"), "rb") as f:
            settings = f.read()
        self.assertTrue(settings.endswith(b"\r\n"))
        opt = Watcher(self.here("RO91.OPT"), lambda d: d == settings)
        opt.start()
        results = self.race([["--headless", "q"] for _ in range(2 * COPIES)])
        opt.stop.set()
        opt.join()
        self.assertEqual([status for status, _ in results], [0] * (2 * COPIES))
        self.assertGreater(opt.seen, 0)
        self.assertEqual(opt.bad, [])
        with open(self.here("RO91.OPT"), "rb") as f:
            self.assertEqual(f.read(), settings)
        self.assertEqual(self.leftovers(), [])


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
