"""Returns described as the JSON that `nj91 import` reads, and a program directory of a test's
own in which the commands run."""
import json
import os
import struct
import subprocess
import tempfile

from tmuxlib import BIN, Pane

# The resident return of the tax figures test: married filing jointly, wages, interest, a
# $2,000.00 gain on Schedule B, medical expenses, withholding. Tax 679.25, overpaid 320.75.
RESIDENT = {"description": "Joint return", "forms": [
    {"type": 1, "fields": {"yname": "JOHN", "lname": "SMITH", "filstat": "2",
                           "line14": "30000.00", "line15a": "1500.00", "line28a": "1000.00",
                           "withheld": "1000.00"}},
    {"type": 3, "copy": 1, "parent": {"type": 1, "copy": 1, "line": "line18"},
     "fields": {"schbsale[0]": "5000.00", "schbcost[0]": "3000.00"}},
]}

# The nonresident return of the tax figures test: single, 65 or over, New Jersey share of wages,
# interest and gains. Tax 672.06, balance due 172.06.
NONRESIDENT = {"description": "Nonresident", "forms": [
    {"type": 8, "fields": {"yname": "ANN", "lname": "LEE", "filstat": "1", "exy65": "X",
                           "nr33a": "40000.00", "nr33b": "30000.00", "nr34a": "1000.00",
                           "nr34b": "500.00", "nr37a": "2000.00", "nr17a": "1000.00",
                           "withheld": "500.00"}},
    {"type": 3, "copy": 1, "parent": {"type": 8, "copy": 1, "line": "nr45"},
     "fields": {"schbsale[0]": "5000.00", "schbcost[0]": "3000.00"}},
]}


def parent(t, line, copy=1):
    return {"type": t, "copy": copy, "line": line}


# Every form type, both wage statements, detail lists under a schedule's lines (level 2) and under
# the main form, an override mark.
EVERY_FORM = {"description": "Every form", "forms": [
    {"type": 1, "fields": {"yname": "MARY", "lname": "JONES", "sname": "PAUL", "filstat": "2",
                           "line14": "52000.00", "line15a": "800.00", "line16": "125.00",
                           "withheld": "2100.00", "esttax": "X"},
     "overrides": ["line16"]},
    {"type": 2, "copy": 1, "parent": parent(1, "line33"),
     "fields": {"schastate": "NEW YORK", "scha1": "9000.00", "scha4": "300.00"}},
    {"type": 5, "copy": 1, "parent": parent(2, "scha1"), "id": "NY income",
     "fields": {"ldesc": "NY income", "lbuffer[0]": "Salary", "lamt[0]": "8000.00",
                "lbuffer[1]": "Bonus", "lamt[1]": "1000.00"}},
    {"type": 3, "copy": 1, "parent": parent(1, "line18"),
     "fields": {"schbdesc[0]": "100 SH XYZ", "schbsale[0]": "5000.00",
                "schbcost[0]": "3000.00"}},
    {"type": 5, "copy": 2, "parent": parent(3, "schb2"),
     "fields": {"ldesc": "Distributions", "lbuffer[0]": "Fund A", "lamt[0]": "250.00"}},
    {"type": 4, "copy": 1, "parent": parent(1, "line21"),
     "fields": {"schcdesc[0]": "Shore house", "schcrent[0]": "4000.00"}},
    {"type": 6, "copy": 1, "parent": parent(1, "line26b"), "fields": {"ws12": "1000.00"}},
    {"type": 7, "copy": 1, "parent": parent(1, "esttax"), "fields": {"es1": "50000.00"}},
    {"type": 9, "copy": 1, "parent": parent(1, "line40"),
     "fields": {"who": "1", "namea": "ACME", "wagesa": "30000.00",
                "unemploymenta": "120.00"}},
    {"type": 9, "copy": 2, "parent": parent(1, "line40"),
     "fields": {"who": "2", "namea": "BETA", "wagesa": "22000.00"}},
    {"type": 10, "copy": 1, "parent": parent(1, "line19b"), "fields": {}},
    {"type": 5, "copy": 3, "parent": parent(1, "line14"),
     "fields": {"ldesc": "Wages", "lbuffer[0]": "Acme", "lamt[0]": "30000.00",
                "lbuffer[1]": "Beta", "lamt[1]": "22000.00"}},
]}


def records(data):
    """The records of a return file: (offset, type, bytes), the trailer's 20 bytes with it."""
    out, pos = [], 0
    while pos < len(data):
        n = struct.unpack_from("<H", data, pos)[0]
        kind = data[pos + 2:pos + 3]
        if kind == b"S":
            n += 20
        out.append((pos, kind, data[pos:pos + n]))
        pos += n
    return out


def without_time(data):
    """A return file with its header's date and time blanked."""
    return data[:3] + b" " * 13 + data[16:]


class Program:
    """A program directory and drives of the test's own; returns go to `ret/`."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-cli-")
        root = self.root = self.tmp.name
        for d in ("C/NJ91", "cfg", "ret"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root, "TMPDIR": root,
                    "NJ91_PRINTERS": f"LPT1=file {root}/lpt1.prn", "PATH": os.environ["PATH"]}
        # The sanitizer suite's options (its leak suppressions among them) reach the program.
        self.env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})

    def path(self, rel):
        return os.path.join(self.root, rel)

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()

    def write(self, rel, data):
        with open(self.path(rel), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def run(self, *args, stdin=None):
        """The program with `args`, in the test's root directory."""
        return subprocess.run([BIN, *args], cwd=self.root, env=self.env, input=stdin,
                              capture_output=True, text=True, timeout=60)

    def imported(self, ret, rel):
        """`ret` imported into the return file `rel`."""
        self.write("in.json", json.dumps(ret))
        r = self.run("import", "in.json", "-o", rel)
        assert r.returncode == 0, r.stderr
        return rel

    def exported(self, rel):
        r = self.run("export", rel)
        assert r.returncode == 0, r.stderr
        return json.loads(r.stdout)

    def pane(self):
        return Pane([BIN], env=self.env)

    def cleanup(self):
        self.tmp.cleanup()
