#!/usr/bin/env python3
"""End-to-end test of priming: a federal return built by mkfed in the federal returns directory is
listed by F3 with its description; choosing it fills the NJ-1040 (names and address, wages and
withholding on their pages), the return is recomputed, and leaving now asks about saving. Without
federal returns, F3 shows message 13 until the next key."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import BIN, Pane, row  # noqa: E402

MKFED = os.path.join(os.path.dirname(BIN), "mkfed")

# Two New Jersey W-2s and one from New York: line 14 takes all wages, line 37 the New Jersey
# withholding only.
SMITH = """\
description SMITH JOHN AND MARY 1991
form 1
width 25
text 0 JOHN Q
text 1 SMITH
text 2 123-45-6789
text 4 MARY
text 8 12 ELM STREET
text 9 TRENTON
text 10 NJ
text 11 08601
char 16 2
amount 83 1234.56
form 43
width 0
text 12 NJ
amount 13 30000.00
amount 14 600.00
form 43
text 12 NJ
amount 13 12000.00
amount 14 250.00
form 43
text 12 NY
amount 13 5000.00
amount 14 400.00
"""


class FederalPrimeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-prime-")
        self.addCleanup(self.tmp.cleanup)
        root = self.tmp.name
        for d in ("C/NJ91", "cfg"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root}
        # Without settings the federal returns are sought in the program's directory. The name is
        # in lower case: it is listed all the same.
        subprocess.run([MKFED, "-", os.path.join(root, "C", "NJ91", "smith.r91")],
                       input=SMITH.encode(), check=True)

    def test_prime_a_new_return(self):
        with Pane([BIN], env=self.env) as p:
            p.wait_for("Main Menu")
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("1")
            p.wait_for(lambda s: "PG  1 of" in row(s, 24))

            p.send("F3")
            screen = p.wait_for(lambda s: "SMITH JOHN AND MARY 1991" in s and s)
            listed = [line for line in screen.split("\n") if "SMITH JOHN AND MARY 1991" in line]
            self.assertIn("SMITH", listed[0].split("SMITH JOHN")[0])
            p.send("Enter")

            # Page 1: names and address.
            screen = p.wait_for(lambda s: "JOHN Q" in row(s, 5) and "TAX =" in s and s)
            self.assertIn("SMITH", row(screen, 6))
            self.assertIn("123-45-6789", row(screen, 6))
            self.assertIn("MARY", row(screen, 8))
            self.assertIn("12 ELM STREET", row(screen, 11))
            self.assertIn("TRENTON", row(screen, 12))
            self.assertIn("NJ", row(screen, 13))
            self.assertIn("2", row(screen, 16)[28:31])

            # Page 3: all wages on line 14, the interest on 15a, total income recomputed.
            p.send("PageDown", "PageDown")
            screen = p.wait_for(lambda s: "Income" in row(s, 3) and s)
            self.assertIn("47000.00", row(screen, 4))
            self.assertIn("1234.56", row(screen, 5))
            self.assertIn("48234.56", row(screen, 19))  # line 26a, total income

            # Page 5: only the New Jersey withholding.
            p.send("PageDown", "PageDown")
            screen = p.wait_for(lambda s: "Payments and credits" in row(s, 3) and s)
            self.assertIn("850.00", row(screen, 4))
            self.assertNotIn("1250.00", row(screen, 4))

            # The return changed: leaving asks about it.
            p.send("F10")
            p.wait_for("OK to quit without saving tax return?")
            p.send("y")
            p.wait_for(lambda s: "Main Menu" in s and "OK to quit" not in s)
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)

    def test_no_federal_returns(self):
        os.unlink(os.path.join(self.tmp.name, "C", "NJ91", "smith.r91"))
        with Pane([BIN], env=self.env) as p:
            p.wait_for("Main Menu")
            p.send("1")
            p.wait_for("Work on a Tax Return")
            p.send("1")
            p.wait_for(lambda s: "PG  1 of" in row(s, 24))
            p.send("F3")
            p.wait_for(lambda s: "No tax returns on diskette" in row(s, 24))
            # The message stands until the next key; the form is there again. Priming counts as
            # a change whatever the list answered, so leaving asks.
            p.send("Down")
            p.wait_for(lambda s: "No tax returns" not in s and "PG  1 of" in row(s, 24))
            p.send("F10")
            p.wait_for("OK to quit without saving tax return?")
            p.send("y")
            p.wait_for(lambda s: "Main Menu" in s and "OK to quit" not in s)
            p.send("q")
            self.assertEqual(p.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
