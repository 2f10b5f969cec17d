#!/usr/bin/env python3
"""End-to-end tests of the form handler on a new resident and a new nonresident return: the
first page with its defaults, typing names, a social security number and amounts, the keys that
move, the override mark, a date refused until fixed, the joint filing status, the calculator
carried into a field, the question on leaving, and resuming the return from the submenu.

Where a field is on the screen is read from the form screens' source (screens.py)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screens import read_fields, read_titles  # noqa: E402
from tmuxlib import BIN, Pane  # noqa: E402

QUESTION = "OK to quit without saving tax return?"
BAD_DATE = "Bad date format. Enter as MM-DD-YY (01-01-92)"
HELP_LINE = "Display function key HELP screen"


# {form: {page: [(name, row, col, width, computed)]}}
LAYOUT = {form: {page: [f[:5] for f in fields] for page, fields in pages.items()}
          for form, pages in read_fields().items()}
TITLES = read_titles()
FIELDS = read_fields()


class Program:
    """A fresh program directory on drive C: of a temporary folder."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-handler-")
        root = self.tmp.name
        for d in ("C", "cfg"):
            os.makedirs(os.path.join(root, d))
        self.env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
                    "XDG_DATA_HOME": f"{root}/data", "HOME": root}

    def cleanup(self):
        self.tmp.cleanup()


class NewReturn(unittest.TestCase):
    """A new resident return; the nonresident class below runs the same tests on its form."""

    FORM = 1
    CHOICE = "1"
    PAGES = 8
    AMOUNT = "line14"       # an amount the user types
    NEXT_AMOUNT = "line15a"
    OVERRIDE_PAGE = 4       # a page whose first line is computed ("C")
    PLAIN = "line28a"       # a line of that page without the mark

    def setUp(self):
        self.program = Program()
        self.pane = Pane([BIN, "1"], env=self.program.env)
        self.pane.start()
        self.pane.wait_for("Start a new resident return")
        self.pane.send_text(self.CHOICE)
        self.wait_page(1)

    def tearDown(self):
        self.pane.kill()
        self.program.cleanup()

    # -- helpers -------------------------------------------------------------------------------

    def field(self, name, page=None):
        pages = [page] if page else LAYOUT[self.FORM].keys()
        for p in pages:
            for f in LAYOUT[self.FORM][p]:
                if f[0] == name:
                    return f
        raise KeyError(name)

    def page_of(self, name):
        for p, fields in LAYOUT[self.FORM].items():
            if any(f[0] == name for f in fields):
                return p
        raise KeyError(name)

    def wait_page(self, n):
        self.pane.wait_for(f"PG {n:2d} of {self.PAGES:2d}")

    def screen(self):
        return [line.ljust(80) for line in self.pane.lines()]

    def shown(self, name):
        _, row, col, width, _ = self.field(name)
        return self.screen()[row - 1][col - 1:col - 1 + width]

    def wait_shown(self, name, text):
        _, row, col, width, _ = self.field(name)
        self.pane.wait_for(lambda s: s.split("\n")[row - 1][col - 1:col - 1 + width] == text)

    def cursor(self):
        x, y = self.pane.info("#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def wait_cursor(self, name):
        _, row, col, _, _ = self.field(name)
        end = self.pane.wait_for(lambda s: self.cursor() == (row, col))
        return end

    def go(self, name):
        """From anywhere: Alt-page, then Tab to the field."""
        page = self.page_of(name)
        self.pane.send(f"M-{page}")
        self.wait_page(page)
        enterable = [f[0] for f in LAYOUT[self.FORM][page] if not self.skipped(f[0])]
        self.wait_cursor(enterable[0])
        for _ in range(enterable.index(name)):
            self.pane.send("Tab")
        self.wait_cursor(name)

    def skipped(self, name):
        return any(f.name == name and f.skipped for fields in FIELDS[self.FORM].values()
                   for f in fields)

    def status(self):
        return self.screen()[23][:53].strip()

    # -- tests ---------------------------------------------------------------------------------

    def test_opens_on_page_one_with_single_status_and_own_exemption(self):
        title = TITLES[self.FORM]
        rows = self.screen()
        self.assertEqual(rows[0][(80 - len(title)) // 2 - 1:][:len(title)], title)
        self.assertEqual(self.shown("filstat"), "1")
        self.assertIn("TAX = ", rows[23])
        self.wait_cursor("yname")
        self.pane.send("M-2")
        self.wait_page(2)
        self.assertEqual(self.shown("exy"), "X")

    def test_typed_names_number_and_amounts_show_as_painted(self):
        self.wait_cursor("yname")
        self.pane.send_text("JOHN Q")
        self.pane.send("Tab")
        self.wait_cursor("lname")
        self.pane.send_text("SMITH")
        self.pane.send("Tab")
        self.wait_cursor("yssn")
        self.pane.send_text("123-45-6789")  # fills the field: the cursor skips on by itself
        self.wait_cursor("sname")
        self.wait_shown("yssn", "123-45-6789")
        self.pane.send("F4")  # painted again, as every repaint shows them
        self.wait_shown("yname", "JOHN Q" + "_" * (self.field("yname")[3] - 6))
        self.assertEqual(self.shown("lname"), "SMITH" + "_" * (self.field("lname")[3] - 5))
        self.go(self.AMOUNT)
        self.pane.send_text("12")
        self.pane.send("Tab")
        width = self.field(self.AMOUNT)[3]
        self.wait_shown(self.AMOUNT, "12.00".rjust(width))
        self.wait_cursor(self.NEXT_AMOUNT)
        # As many digits as the field is wide leave no room for the point.
        self.pane.send_text("1" * self.field(self.NEXT_AMOUNT)[3])
        self.wait_shown(self.NEXT_AMOUNT, "*" * self.field(self.NEXT_AMOUNT)[3])

    def test_keys_that_move(self):
        self.wait_cursor("yname")
        for keys, page, where in [
            (["Tab"], 1, "lname"),
            (["Enter"], 1, "yssn"),
            (["Down"], 1, "sname"),
            (["Up"], 1, "yssn"),
            (["BTab"], 1, "lname"),
            (["Home"], 1, "yname"),
            (["End"], 1, "fs3name"),
            (["NPage"], 2, "exy"),
            (["PPage"], 1, "yname"),
            (["PPage"], self.PAGES, None),
            (["M-1"], 1, "yname"),
            (["M-9"], self.PAGES, None),
            (["M-3"], 3, None),
            (["M-1"], 1, "yname"),
        ]:
            with self.subTest(keys=keys):
                self.pane.send(*keys)
                self.wait_page(page)
                if where:
                    self.wait_cursor(where)

    def test_override_flips_only_marked_lines(self):
        self.pane.send(f"M-{self.OVERRIDE_PAGE}")
        self.wait_page(self.OVERRIDE_PAGE)
        first = next(f for f in LAYOUT[self.FORM][self.OVERRIDE_PAGE] if not self.skipped(f[0]))
        name, row, col, _, computed = first
        self.assertTrue(computed, f"{name} should be a computed line")
        self.wait_cursor(name)
        mark = lambda: self.screen()[row - 1][col - 4]  # noqa: E731
        self.assertEqual(mark(), "C")
        self.pane.send("F9")
        self.pane.wait_for(lambda s: s.split("\n")[row - 1][col - 4] == "O")
        self.pane.send("F9")
        self.pane.wait_for(lambda s: s.split("\n")[row - 1][col - 4] == "C")
        self.go(self.PLAIN)
        _, prow, pcol, _, _ = self.field(self.PLAIN)
        before = self.screen()[prow - 1]
        self.pane.send("F9")
        self.pane.send("Tab")  # F9 rebuilds in place; the Tab after it shows it was taken
        self.pane.wait_for(lambda s: self.cursor() != (prow, pcol))
        self.assertEqual(self.screen()[prow - 1][pcol - 4], before[pcol - 4])

    def test_bad_date_holds_the_cursor_until_fixed_but_help_passes(self):
        self.go("resfrom")
        self.pane.send_text("13-01-91")  # the last character ends the entry, as a Tab would
        self.pane.wait_for(BAD_DATE)
        self.assertEqual(self.cursor()[0], self.field("resfrom")[1])
        # PgDn is refused too; F1 passes and shows help, and after it the cursor is where the
        # date still waits on page 2.
        self.pane.send("NPage")
        self.pane.send("F1")
        self.pane.wait_for(HELP_LINE)
        self.pane.send("Space")
        self.wait_page(2)
        self.wait_cursor("resfrom")
        self.pane.send_text("12-31-91")
        self.wait_cursor("resto")
        self.assertNotIn(BAD_DATE, self.pane.capture())

    def test_joint_filing_status_marks_the_spouse_exemption(self):
        self.wait_cursor("yname")
        self.pane.send("End")
        self.wait_cursor("fs3name")
        self.pane.send("BTab")
        self.wait_cursor("filstat")
        self.pane.send_text("2")
        self.wait_cursor("fs3name")
        self.pane.send("M-2")
        self.wait_page(2)
        self.wait_shown("exs", "X")

    def test_calculator_carries_its_result_into_the_field(self):
        self.go(self.AMOUNT)
        self.pane.send("+")
        self.pane.wait_for("Calculator")
        self.pane.send_text("12.50+3*2=")
        self.pane.wait_for("31.00")
        self.pane.send("F9")
        self.pane.wait_for(lambda s: "Calculator" not in s)
        self.wait_shown(self.AMOUNT, "31.00".rjust(self.field(self.AMOUNT)[3]))
        self.wait_cursor(self.AMOUNT)

    def test_leaving_asks_after_a_change_and_the_submenu_resumes_the_return(self):
        self.wait_cursor("yname")
        self.pane.send("F10")  # nothing typed yet: leaves without a question
        self.pane.wait_for("Main Menu")
        self.assertNotIn(QUESTION, self.pane.capture())
        self.pane.send_text("1")
        self.pane.wait_for("Resume the return in memory")
        self.pane.send_text("3")
        self.wait_page(1)
        self.wait_cursor("yname")
        self.pane.send_text("SMITH")
        self.pane.send("Tab")
        self.wait_cursor("lname")
        self.pane.send("F10")
        self.pane.wait_for(QUESTION)
        self.pane.send_text("N")
        self.pane.wait_for(lambda s: QUESTION not in s)
        self.wait_page(1)
        self.wait_cursor("lname")  # back in the field it was left from
        self.pane.send("Escape")
        self.pane.wait_for(QUESTION)
        self.pane.send_text("Y")
        self.pane.wait_for("Main Menu")
        self.pane.send_text("1")
        self.pane.wait_for("Resume the return in memory")
        self.pane.send_text("3")
        self.wait_page(1)
        self.wait_shown("yname", "SMITH" + "_" * (self.field("yname")[3] - 5))


class NewNonresidentReturn(NewReturn):
    FORM = 8
    CHOICE = "N"
    PAGES = 6
    AMOUNT = "nr14ba"
    NEXT_AMOUNT = "nr14bb"
    OVERRIDE_PAGE = 4
    PLAIN = "withheld"


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
