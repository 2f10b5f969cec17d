#!/usr/bin/env python3
"""End-to-end tests of supporting forms on new returns: F6 on the wage lines makes and then lists
the NJ-2450 copies, the supported lines show "*" and refuse typing, a detail list made from an
income line carries its heading and feeds its total back, the catalogue of forms (F8) opens a
schedule and refuses the forms a nonresident return cannot hold, Alt-R reviews the forms in
display order, and Alt-D refuses the main form and deletes a copy, renumbering the one after it.

Where a field is on the screen is read from the form screens' source (screens.py)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screens import read_fields, read_titles  # noqa: E402
from tmuxlib import BIN, Pane  # noqa: E402

NOT_PERMITTED = "Entry not permitted. Supporting form present."
MAIN_FORM = "Can't delete main form"
NEW_RETURN = "Must start a new return from the main menu"
CANNOT_ATTACH = "Supporting form cannot attach to this tax return"
DELETE_QUESTION = "Are you sure you want to delete tax form(s)?"


# {form: {name: (page, row, col, width, skipped)}}, a name at its first place
LAYOUT = {}
for _form, _pages in read_fields().items():
    for _page, _fields in _pages.items():
        for _f in _fields:
            LAYOUT.setdefault(_form, {}).setdefault(_f.name, (_page, _f.row, _f.col, _f.width,
                                                              _f.skipped))
TITLES = read_titles()


class Return(unittest.TestCase):
    FORM = 1
    CHOICE = "1"

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="nj91-support-")
        root = self.tmp.name
        for d in ("C", "cfg"):
            os.makedirs(os.path.join(root, d))
        env = {"NJ91_DRIVES": f"C={root}/C", "XDG_CONFIG_HOME": f"{root}/cfg",
               "XDG_DATA_HOME": f"{root}/data", "HOME": root}
        self.pane = Pane([BIN, "1"], env=env)
        self.pane.start()
        self.pane.wait_for("Start a new resident return")
        self.pane.send_text(self.CHOICE)
        self.wait_title(self.FORM)

    def tearDown(self):
        self.pane.kill()
        self.tmp.cleanup()

    # -- helpers -------------------------------------------------------------------------------

    def screen(self):
        return self.pane.lines()

    def status(self):
        return self.screen()[23][:53].strip()

    def wait_status(self, text):
        self.pane.wait_for(lambda s: s.split("\n")[23][:53].strip() == text)

    def wait_title(self, form):
        title = TITLES[form]
        col = (80 - len(title)) // 2
        self.pane.wait_for(lambda s: s.split("\n")[0][col - 1:col - 1 + len(title)] == title)

    def cursor(self):
        x, y = self.pane.info("#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def field(self, name, form=None):
        return LAYOUT[form or self.FORM][name]

    def shown(self, name, form=None):
        _, row, col, width, _ = self.field(name, form)
        return self.screen()[row - 1][col - 1:col - 1 + width]

    def mark(self, name):
        """The character three columns left of a field: "*", "C", "O" or a blank."""
        _, row, col, _, _ = self.field(name)
        return self.screen()[row - 1][col - 4:col - 3]

    def wait_cursor(self, name, form=None):
        _, row, col, _, _ = self.field(name, form)
        self.pane.wait_for(lambda s: self.cursor() == (row, col))

    def go(self, name, form=None):
        """Alt and the field's page, then Tab to the field."""
        form = form or self.FORM
        page = self.field(name, form)[0]
        self.pane.send(f"M-{page}")
        fields = sorted((f for f in LAYOUT[form].items() if f[1][0] == page and not f[1][4]),
                        key=lambda f: list(LAYOUT[form]).index(f[0]))
        names = [n for n, _ in fields]
        self.wait_cursor(names[0], form)
        for _ in range(names.index(name)):
            self.pane.send("Tab")
        self.wait_cursor(name, form)

    def leave(self, back_to):
        self.pane.send("F10")
        self.wait_title(back_to)

    def form_rows(self):
        """The rows of the form list on screen: (mark, form, attached to, line, identification)."""
        rows = []
        for line in self.screen()[5:19]:  # rows 6-19, columns as menu screen 10 draws them
            if not line[6:37].strip():
                continue
            # Texts show their trailing blanks as "_".
            def text(a, b):
                return line[a:b].strip().rstrip("_")
            rows.append((line[2], text(6, 37), text(40, 49), text(52, 55), text(58, 78)))
        return rows


class ResidentReturn(Return):

    def test_wage_statements_lists_review_and_deletion(self):
        # A joint return: the NJ-2450 copies are known by the name of the one whose wages they
        # hold.
        self.wait_cursor("yname")
        self.pane.send_text("JOHN")
        self.go("sname")
        self.pane.send_text("MARY")
        self.go("filstat")
        self.pane.send_text("2")
        self.pane.wait_for(lambda s: self.shown("filstat") == "2")

        # F6 on line 40 with no NJ-2450 yet: copy 1 opens at once.
        self.go("line40")
        self.pane.send("F6")
        self.wait_title(9)
        self.assertNotIn("Copies", self.pane.capture())
        self.leave(1)
        self.pane.wait_for(lambda s: self.mark("line40") == "*" and self.mark("line41") == "*")
        # The supported line refuses typing.
        self.go("line40")
        self.pane.send_text("5")
        self.wait_status(NOT_PERMITTED)

        # F6 on line 41: the copy and one free row; the free row makes copy 2.
        self.go("line41")
        self.pane.send("F6")
        self.pane.wait_for("Copies")
        self.pane.wait_for(lambda s: sum("Unused" in r for r in s.split("\n")) == 1)
        self.assertIn(TITLES[9], self.pane.capture())
        self.pane.send("Down")
        self.pane.send("Enter")
        self.wait_title(9)
        # Copy 2 holds the spouse's wages (copy 1 was taken for the taxpayer's).
        self.wait_cursor("who", 9)
        self.pane.send_text("2")
        self.pane.wait_for(lambda s: self.shown("who", 9) == "2")
        self.go("namea", 9)
        self.pane.send_text("ACME")
        self.pane.send("Tab")
        self.leave(1)

        # F6 on line 41 now lists both copies and no free row.
        self.go("line41")
        self.pane.send("F6")
        self.pane.wait_for("Copies")
        screen = self.pane.capture()
        self.assertNotIn("Unused", screen)
        self.assertIn("JOHN", screen)
        self.assertIn("MARY", screen)
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "Copies" not in s)

        # A detail list on line 14, headed by the form and the line; its total feeds the line.
        self.go("line14")
        self.pane.send("F6")
        self.wait_title(5)
        self.pane.wait_for(f"{TITLES[1]} Line 14")
        items = [n for n, f in LAYOUT[5].items() if f[0] == 1 and not f[4]]
        self.go(items[2], 5)  # the first item's amount: description, item text, amount
        self.pane.send_text("12")
        self.pane.send("Tab")
        self.leave(1)
        self.go("line14")
        width = self.field("line14")[3]
        self.pane.wait_for(lambda s: self.shown("line14") == "12.00".rjust(width))
        self.assertEqual(self.mark("line14"), "*")

        # The catalogue: Schedule A opens from it, and the catalogue comes back after it.
        self.pane.send("F8")
        self.pane.wait_for("Tax Forms")
        self.pane.send("Down")
        self.pane.send("Down")
        self.pane.send("Enter")
        self.wait_title(2)
        self.pane.send("F10")
        self.pane.wait_for("Tax Forms")
        self.pane.send("Escape")
        self.wait_title(1)
        self.pane.wait_for(lambda s: "Tax Forms" not in s)

        # Review: the forms in display order; the marked one opens.
        self.pane.send("M-r")
        self.pane.wait_for("Choose a form to review")
        rows = self.form_rows()
        self.assertEqual([r[1] for r in rows],
                         [TITLES[1], TITLES[2], TITLES[9], TITLES[9], TITLES[5]])
        self.assertEqual([r[3] for r in rows], ["", "33", "40", "41", "14"])
        self.assertEqual([r[4] for r in rows[2:4]], ["JOHN", "MARY"])
        self.pane.send("Down")
        self.pane.send("Enter")
        self.wait_title(2)
        self.leave(1)

        # Deleting with the main form marked deletes nothing.
        self.pane.send("M-d")
        self.pane.wait_for("Mark the forms to delete")
        self.pane.send("Enter")
        self.wait_status(MAIN_FORM)
        self.pane.send("M-r")
        self.pane.wait_for("Choose a form to review")
        self.assertEqual(len(self.form_rows()), 5)
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "Choose a form to review" not in s)

        # Deleting NJ-2450 copy 1 of two: copy 2 takes its place with its identification.
        self.pane.send("M-d")
        self.pane.wait_for("Mark the forms to delete")
        self.pane.send("Down")
        self.pane.send("Down")
        self.pane.send("Space")
        self.pane.wait_for(lambda s: self.form_rows()[2][0] == "+")
        self.pane.send("Enter")
        self.pane.wait_for(DELETE_QUESTION)
        self.pane.send_text("Y")
        self.wait_title(1)
        self.pane.wait_for(lambda s: DELETE_QUESTION not in s)
        self.pane.send("M-r")
        self.pane.wait_for("Choose a form to review")
        rows = self.form_rows()
        self.assertEqual([r[1] for r in rows], [TITLES[1], TITLES[2], TITLES[9], TITLES[5]])
        self.assertEqual(rows[2][3], "41")
        self.assertEqual(rows[2][4], "MARY")
        # It is the one copy left, and it still holds its values.
        self.pane.send("Down")
        self.pane.send("Down")
        self.pane.send("Enter")
        self.wait_title(9)
        self.pane.wait_for(lambda s: self.shown("namea", 9).startswith("ACME"))
        self.leave(1)
        self.go("line40")
        self.pane.wait_for(lambda s: self.mark("line40") == "*" and self.mark("line41") == "*")
        self.pane.send("F6")
        self.pane.wait_for("Copies")
        self.pane.wait_for(lambda s: sum("Unused" in r for r in s.split("\n")) == 1)


class NonresidentReturn(Return):
    FORM = 8
    CHOICE = "N"

    def test_catalogue_refuses_what_the_return_cannot_hold(self):
        self.pane.send("F8")
        self.pane.wait_for("Tax Forms")
        for _ in range(7):  # Worksheet 1 attaches to the resident return only
            self.pane.send("Down")
        self.pane.send("Enter")
        self.wait_status(CANNOT_ATTACH)
        self.assertIn("Tax Forms", self.pane.capture())
        self.pane.send("Home")
        self.pane.send("Enter")  # the resident return
        self.wait_status(NEW_RETURN)
        self.pane.send("Escape")
        self.pane.wait_for(lambda s: "Tax Forms" not in s)
        self.pane.send("M-r")
        self.pane.wait_for("Choose a form to review")
        self.assertEqual([r[1] for r in self.form_rows()], [TITLES[8]])


if __name__ == "__main__":
    if not BIN:
        sys.exit("NJ91_BIN is not set")
    unittest.main(verbosity=2)
