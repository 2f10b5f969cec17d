#!/usr/bin/env python3
"""The commands that work without the screen, on real return files: compute gives the figures of
the tax tests and --write saves them; export and import round trip a return with every form
type, both wage statements, nested detail lists and an override mark; import refuses bad values
naming form, copy and field and writes nothing; list shows a directory; exit statuses; no command
writes a file it was not asked to."""
import fcntl
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_fixtures import (EVERY_FORM, NONRESIDENT, RESIDENT, Program,  # noqa: E402
                          records, without_time)


def figures(j):
    return (j["tax"], j["balance_due"], j["overpaid"])


class Commands(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.cleanup)

    def snapshot(self):
        """Every file under the root with its bytes and modification time."""
        out = {}
        for d, _, names in os.walk(self.prog.root):
            for n in names:
                p = os.path.join(d, n)
                with open(p, "rb") as f:
                    out[p] = (f.read(), os.stat(p).st_mtime_ns)
        return out

    def test_compute_gives_the_tax_tests_figures_and_write_saves_them(self):
        res = self.prog.imported(RESIDENT, "ret/SMITH.NJ1")
        nr = self.prog.imported(NONRESIDENT, "ret/LEE.NJ1")
        before = self.snapshot()
        r = self.prog.run("compute", "--json", res, nr)
        self.assertEqual(r.returncode, 0, r.stderr)
        got = json.loads(r.stdout)
        self.assertEqual([figures(j) for j in got],
                         [("679.25", "0.00", "320.75"), ("672.06", "172.06", "0.00")])
        self.assertEqual([(j["name"], j["type"], j["description"]) for j in got],
                         [("JOHN SMITH", "NJ-1040", "Joint return"),
                          ("ANN LEE", "NJ1040NR", "Nonresident")])
        # Without --write nothing is written.
        self.assertEqual(self.snapshot(), before)
        r = self.prog.run("compute", res)
        self.assertEqual(r.stdout, "ret/SMITH.NJ1: JOHN SMITH, NJ-1040, Joint return: "
                                   "tax 679.25, overpaid 320.75\n")

        # The stored figures were those of the import (none); --write keeps the computed ones,
        # and the previous file as the backup with --backup.
        stale = self.prog.read(res)
        self.assertEqual(self.prog.exported(res)["summary"]["tax"], "0.00")
        r = self.prog.run("compute", "--write", "--backup", res)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.prog.read("ret/SMITH.BKJ"), stale)
        fields = self.prog.exported(res)["forms"][0]["fields"]
        self.assertEqual({k: fields[k] for k in ("exs", "line31", "line28c", "tottax", "refund")},
                         {"exs": "X", "line31": "31170.00", "line28c": "330.00",
                          "tottax": "679.25", "refund": "320.75"})
        self.assertEqual(self.prog.exported(res)["forms"][1]["fields"]["schbgnls[0]"], "2000.00")

    def test_export_import_round_trip_with_every_form_type(self):
        self.prog.imported(EVERY_FORM, "ret/EVERY0.NJ1")
        self.prog.write("ret/EVERY.NJ1", self.prog.read("ret/EVERY0.NJ1"))
        self.assertEqual(self.prog.run("compute", "--write", "ret/EVERY.NJ1").returncode, 0)
        first = self.prog.exported("ret/EVERY.NJ1")
        forms = first["forms"]
        self.assertEqual([(f["type"], f["copy"], f["level"]) for f in forms],
                         [(1, 1, 0), (2, 1, 1), (5, 1, 2), (3, 1, 1), (5, 2, 2), (4, 1, 1),
                          (6, 1, 1), (7, 1, 1), (9, 1, 1), (9, 2, 1), (10, 1, 1), (5, 3, 1)])
        self.assertEqual(forms[0]["overrides"], ["line16"])
        self.assertEqual(forms[2]["parent"], {"form": "SCH A", "type": 2, "copy": 1,
                                              "line": "scha1"})
        self.assertEqual(forms[2]["id"], "NY income")
        self.assertEqual(forms[0]["fields"]["line16"], "125.00")  # overridden: kept

        self.prog.write("first.json", json.dumps(first))
        self.assertEqual(self.prog.run("import", "first.json", "-o", "ret/AGAIN.NJ1").returncode,
                         0)
        again = self.prog.exported("ret/AGAIN.NJ1")
        self.assertEqual({**again, "file": "EVERY"}, first)
        self.prog.write("again.json", json.dumps(again))
        self.assertEqual(self.prog.run("import", "again.json", "-o", "ret/THIRD.NJ1").returncode,
                         0)
        # A return as loading and saving leave it comes back byte for byte, apart from the time.
        self.assertEqual(without_time(self.prog.read("ret/THIRD.NJ1")),
                         without_time(self.prog.read("ret/AGAIN.NJ1")))
        # The recomputed original differs only in the temporary-storage positions its form
        # records carry (bytes 37-40 of an "F" record, meaningless in a file).
        def masked(data):
            out = []
            for _, kind, rec in records(without_time(data)):
                out.append(rec[:37] + b"????" if kind == b"F" else rec)
            return out
        self.assertEqual(masked(self.prog.read("ret/THIRD.NJ1")),
                         masked(self.prog.read("ret/EVERY.NJ1")))

    def test_import_refuses_naming_form_copy_and_field_and_writes_nothing(self):
        main = {"type": 1, "fields": {"yname": "JOHN"}}
        w2 = {"type": 9, "parent": {"type": 1, "copy": 1, "line": "line40"}}
        cases = [
            ("wrong type", [{"type": 1, "fields": {"line14": 45000}}],
             "NJ-1040 copy 1, field line14: must be a text"),
            ("not an amount", [{"type": 1, "fields": {"line14": "45,000"}}],
             "NJ-1040 copy 1, field line14: must be an amount"),
            ("over the width", [{"type": 1, "fields": {"lname": "X" * 21}}],
             "NJ-1040 copy 1, field lname: is wider than the field's 20 characters"),
            ("filing status", [{"type": 1, "fields": {"filstat": "6"}}],
             "NJ-1040 copy 1, field filstat: Invalid value"),
            ("third NJ-2450", [main, {**w2, "copy": 1}, {**w2, "copy": 2}, {**w2, "copy": 3}],
             "NJ-2450 copy 3: Max number of copies in use"),
            ("list under a line that takes none",
             [main, {"type": 5, "copy": 1, "parent": {"type": 1, "copy": 1, "line": "yname"}}],
             "LIST copy 1, parent line yname: the line takes no LIST"),
            ("second list on a line",
             [main] + [{"type": 5, "copy": c, "parent": {"type": 1, "copy": 1, "line": "line14"}}
                       for c in (1, 2)],
             "LIST copy 2, parent line line14: the line has its detail list"),
            ("a field the form lacks", [{"type": 1, "fields": {"nr33a": "1.00"}}],
             "NJ-1040 copy 1, field nr33a: no such field"),
            ("copies out of order", [main, {**w2, "copy": 2}],
             "NJ-2450 copy 2: copies of a form come in order"),
            ("schedule on the other main form",
             [{"type": 8}, {"type": 6, "copy": 1,
                            "parent": {"type": 8, "copy": 1, "line": "nr45"}}],
             "WS 1 copy 1, parent line nr45: the line takes no WS 1"),
            ("main form not first", [{"type": 2}], "form 1: the first form is the main form"),
        ]
        self.prog.write("ret/KEEP.NJ1", b"old bytes")
        for name, forms, text in cases:
            with self.subTest(name):
                self.prog.write("bad.json", json.dumps({"forms": forms}))
                for out in ("ret/NEW.NJ1", "ret/KEEP.NJ1"):
                    r = self.prog.run("import", "bad.json", "-o", out)
                    self.assertEqual(r.returncode, 1)
                    self.assertIn(text, r.stderr)
                self.assertFalse(self.prog.exists("ret/NEW.NJ1"))
                self.assertEqual(self.prog.read("ret/KEEP.NJ1"), b"old bytes")
        self.assertEqual(sorted(os.listdir(self.prog.path("ret"))), ["KEEP.NJ1"])
        self.prog.write("bad.json", "[1, 2")
        r = self.prog.run("import", "bad.json", "-o", "ret/NEW.NJ1")
        self.assertEqual((r.returncode, r.stderr), (1, "nj91: bad.json: not JSON\n"))

    def test_exit_statuses_and_failures_on_standard_error(self):
        good = self.prog.imported(RESIDENT, "ret/GOOD.NJ1")
        self.prog.write("ret/DAMAGED.NJ1", b"\x02\x00")
        r = self.prog.run("compute", "ret/DAMAGED.NJ1", "ret/MISSING.NJ1", good, "notes.txt")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.count("\n"), 1)
        self.assertIn("GOOD.NJ1", r.stdout)
        self.assertEqual(r.stderr.splitlines(), [
            "nj91: ret/DAMAGED.NJ1: Error loading tax return",
            "nj91: ret/MISSING.NJ1: Disk drive error",
            "nj91: notes.txt: a return file has a DOS name NAME.NJ1 (eight characters at most)"])
        for args in (["compute"], ["compute", "--frobnicate", good], ["print", good],
                     ["export", good, "--format", "xml"], ["import", "x.json"],
                     ["list", "--csv", "--json"], ["print", good, "-o", "x.ldt", "--port",
                                                   "LPT1"]):
            with self.subTest(args=args):
                self.assertEqual(self.prog.run(*args).returncode, 2)
        # A PDF output is the run rendered by the emulated printer of the printer type.
        r = self.prog.run("print", good, "-o", "out.pdf")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(self.prog.read("out.pdf").startswith(b"%PDF-"))
        r = self.prog.run("print", good, "-o", "no/such/dir/out.pdf")
        self.assertEqual(r.returncode, 1)

    def test_print_flags_over_the_print_options(self):
        ret = self.prog.imported(RESIDENT, "ret/SMITH.NJ1")

        def printed(*flags):
            r = self.prog.run("print", ret, *flags, "-o", "out.ldt")
            self.assertEqual(r.returncode, 0, r.stderr)
            return self.prog.read("out.ldt")

        draft = printed()
        self.assertTrue(draft.startswith(b"\x1bE      NJ-1040"))  # Epson 9-pin, as set
        self.assertIn(b"NEW JERSEY", draft)
        self.assertTrue(printed("--printer", "hp").startswith(b"\x1bE\x1b(10U"))  # PCL
        self.assertTrue(printed("--mode", "graphic").startswith(b"\x1b3\x12"))
        data = printed("--mode", "data")
        self.assertNotIn(b"NEW JERSEY", data)  # the form's own texts are the printed form's
        self.assertIn(b"JOHN", data)
        # Whole sets one after another, or each form's copies one after another.
        self.assertEqual(printed("--collate", "--copies", "2"), draft * 2)
        three = printed("--copies", "3")
        self.assertEqual((len(three), three.count(b"\x0c")),
                         (3 * len(draft), 3 * draft.count(b"\x0c")))
        self.assertNotEqual(three, draft * 3)
        self.assertEqual(self.prog.run("print", ret, "--copies", "10", "-o", "x").returncode, 2)

    def test_list_shows_the_office(self):
        self.prog.imported(RESIDENT, "ret/SMITH.NJ1")
        self.prog.imported(NONRESIDENT, "ret/LEE.NJ1")
        self.prog.run("compute", "--write", "ret/SMITH.NJ1", "ret/LEE.NJ1")
        before = self.snapshot()
        r = self.prog.run("list", "ret", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        got = json.loads(r.stdout)
        self.assertEqual([(j["file"], j["description"], j["type"]) + figures(j) for j in got],
                         [("LEE.NJ1", "Nonresident", "NJ1040NR", "672.06", "172.06", "0.00"),
                          ("SMITH.NJ1", "Joint return", "NJ-1040", "679.25", "0.00", "320.75")])
        self.assertRegex(got[0]["date"], r"^\d\d-\d\d-\d\d$")
        self.assertRegex(got[0]["time"], r"^\d\d:\d\d$")
        csv = self.prog.run("list", "ret", "--csv").stdout.splitlines()
        self.assertEqual(csv[0], "file,description,type,date,time,tax,balance_due,overpaid")
        self.assertTrue(csv[2].startswith("SMITH.NJ1,Joint return,NJ-1040,"))
        self.assertTrue(csv[2].endswith(",679.25,0.00,320.75"))
        text = self.prog.run("list", "ret").stdout.splitlines()
        self.assertEqual(len(text), 3)
        self.assertIn("Joint return", text[2])
        self.assertEqual(self.prog.run("list", "no-such-dir").returncode, 1)
        self.assertEqual(self.snapshot(), before)

    def test_compute_keeps_its_work_file_in_memory_beside_a_session(self):
        res = self.prog.imported(RESIDENT, "ret/SMITH.NJ1")
        every = self.prog.imported(EVERY_FORM, "ret/EVERY.NJ1")
        alone = self.prog.run("compute", "--json", res, every)
        self.assertEqual(alone.returncode, 0, alone.stderr)
        # An interactive session holds its work file locked in the program directory.
        program_dir = self.prog.path("C/NJ91")
        work = os.open(os.path.join(program_dir, "TEMP!.S91"), os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, work)
        fcntl.flock(work, fcntl.LOCK_EX | fcntl.LOCK_NB)
        names, mtime = sorted(os.listdir(program_dir)), os.stat(program_dir).st_mtime_ns
        beside = self.prog.run("compute", "--json", res, every)
        self.assertEqual((beside.returncode, beside.stderr), (0, ""))
        self.assertEqual(beside.stdout, alone.stdout)
        self.assertEqual(figures(json.loads(beside.stdout)[0]), ("679.25", "0.00", "320.75"))
        r = self.prog.run("compute", "--write", every)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual((sorted(os.listdir(program_dir)), os.stat(program_dir).st_mtime_ns),
                         (names, mtime))

    def test_export_csv(self):
        self.prog.imported(EVERY_FORM, "ret/EVERY.NJ1")
        r = self.prog.run("export", "ret/EVERY.NJ1", "--format", "csv")
        rows = r.stdout.splitlines()
        self.assertEqual(rows[0],
                         "form,type,copy,parent_form,parent_copy,parent_line,field,value,override")
        self.assertIn("NJ-1040,1,1,,,,line16,125.00,O", rows)
        self.assertIn("LIST,5,1,SCH A,1,scha1,lamt[0],8000.00,", rows)
        self.assertIn("NJ-2450,9,2,NJ-1040,1,line40,namea,BETA,", rows)


if __name__ == "__main__":
    unittest.main()
