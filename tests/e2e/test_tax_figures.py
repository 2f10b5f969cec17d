#!/usr/bin/env python3
"""End-to-end tests of the computed figures: a resident and a nonresident return are typed in
through the form screens, with wages, interest, a Schedule B gain opened with F6 from its line,
medical expenses, two exemptions and withholding. After F4 the status row shows the total tax and
the balance due or the overpayment, the form's computed lines show the same figures, and so does
the tax summary (Alt-T).

The expected figures are worked out below from the rules of the computation: the rate tables, the
2% medical floor, the exemption amounts, the nonresident income percentage. Products of an amount
by a rate follow the program's mixed precision: below 2^24 cents they are single-precision
operations, rounded to nearest, and the result is cut toward zero to whole cents."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_support_forms import Return  # noqa: E402


def money(cents):
    """An amount as a $ field or the status row shows it: dollars, a point and two decimals."""
    return f"{cents // 100}.{cents % 100:02d}"


def status_row(tax, overpaid, balance):
    """Row 24, columns 1-53, as the tax line paints it."""
    row = [" "] * 53

    def put(col, text):
        row[col - 1:col - 1 + len(text)] = list(text)

    put(4, "TAX = ")
    put(15, f"{money(tax):>10}")
    if overpaid > 0:
        put(25, "  OVERPAID = ")
        put(38, f"{money(overpaid):>10}")
    else:
        put(25, "  BALANCE DUE = ")
        put(41, f"{money(balance):>10}" if balance else " " * 10)
    return "".join(row)


class Figures(Return):
    """Typing a return in and reading its figures back."""

    def enter(self, name, text, form=None):
        """Types `text` into field `name` and waits until the field shows it, taken as dollars."""
        self.go(name, form)
        self.pane.send_text(text)
        self.pane.send("Enter")
        self.pane.wait_for(lambda s: self.shown(name, form).strip() == f"{text}.00")

    def enter_flag(self, name, char):
        self.go(name)
        self.pane.send_text(char)
        self.pane.wait_for(lambda s: self.shown(name) == char)

    def schedule_b_gain(self, line, sale, cost):
        """F6 on `line` opens Schedule B; one row sold at `sale` bought at `cost` (dollars)."""
        self.go(line)
        self.pane.send("F6")
        self.wait_title(3)
        self.enter("sale1", sale, 3)
        self.enter("cost1", cost, 3)
        self.pane.send("F4")
        gain = f"{int(sale) - int(cost)}.00"
        self.pane.wait_for(lambda s: self.shown("gain1", 3).strip() == gain)
        self.leave(self.FORM)
        self.pane.wait_for(lambda s: self.mark(line) == "*")

    def assert_page(self, page, figures):
        """Shows page `page` and waits until every field of `figures` ({name: cents, 0 blank})
        shows its amount; fails naming the fields that differ."""
        self.pane.send(f"M-{page}")

        def wanted(cents):
            return money(cents) if cents else ""

        def differing():
            return {n: self.shown(n).strip(" _") for n, c in figures.items()
                    if self.shown(n).strip(" _") != wanted(c)}
        try:
            self.pane.wait_for(lambda s: not differing())
        except AssertionError:
            self.fail(f"page {page}: shown {differing()}, wanted "
                      f"{ {n: wanted(figures[n]) for n in differing()} }")

    def assert_status(self, tax, overpaid, balance):
        expected = status_row(tax, overpaid, balance)
        self.pane.send("F4")
        try:
            self.pane.wait_for(lambda s: s.split("\n")[23][:53] == expected)
        except AssertionError:
            self.assertEqual(self.screen()[23][:53], expected)

    def assert_summary(self, rows):
        """Alt-T: each label of the summary shows its amount (a Z field: zero as 0.00)."""
        self.pane.send("M-t")
        self.pane.wait_for("Tax Summary")
        screen = self.pane.capture()
        shown = {}
        for label in rows:
            m = re.search(re.escape(label) + r"\s+(\S+)\s+║", screen)
            shown[label] = m.group(1) if m else None
        self.assertEqual(shown, {label: money(c) for label, c in rows.items()}, screen)
        self.pane.send("Enter")
        self.wait_title(self.FORM)


class ResidentFigures(Figures):
    FORM = 1
    CHOICE = "1"

    def test_joint_return_with_capital_gain_and_medical_expenses(self):
        # Married filing jointly ("2" sets the spouse's exemption box): two exemptions.
        self.wait_cursor("yname")
        self.enter_flag("filstat", "2")
        self.enter("line14", "30000")  # wages
        self.enter("line15a", "1500")  # interest
        self.schedule_b_gain("line18", "5000", "3000")  # a $2,000.00 gain on line 18
        self.enter("line28a", "1000")  # medical expenses
        self.enter("withheld", "1000")

        # Total income 30,000 + 1,500 + 2,000 = 33,500.00, no retirement exclusion: gross
        # income 33,500.00. Exemptions 2 x 1,000.00 = 2,000.00, for the whole year. Medical
        # floor 2% of 33,500.00 = 670.00 (3,350,000 x 200 x 0.0001 lands on 66,999.998, which as a
        # single-precision number is 67,000), excess 1,000.00 - 670.00 = 330.00. Exemptions and
        # deductions 2,330.00; taxable income 33,500.00 - 2,330.00 = 31,170.00.
        # Status "2" uses the married table: over 20,000.00 the tax is 400.00 + 2.5% of the
        # excess 11,170.00: 1,117,000 x 0.025 = 27,925.0004 -> 27,925 as a single, plus 40,000 =
        # 67,925 cents: tax 679.25. Payments 1,000.00 leave an overpayment of 320.75, all
        # refunded.
        tax, payments, overpaid = 67925, 100000, 32075
        self.assert_status(tax, overpaid, 0)
        self.assert_page(3, {"line18": 200000, "line26a": 3350000, "line26c": 3350000})
        self.assert_page(4, {"line27c": 200000, "line28b": 67000, "line28c": 33000,
                             "line30": 233000, "line31": 3117000, "line32": tax, "tottax": tax})
        self.assert_page(5, {"withheld": payments, "line42": payments, "overpaid": overpaid,
                             "balancedue": 0})
        self.assert_page(6, {"refund": overpaid})
        self.assert_summary({
            "Gross income": 3350000, "Exemptions and deductions": 233000,
            "Taxable income": 3117000, "Tax": tax, "Credit for tax paid elsewhere": 0,
            "Other tax": 0, "Total tax": tax, "Payments and credits": payments,
            "Overpayment": overpaid, "Balance due": 0})
        # Back from the summary, the tax line is the same.
        self.assert_status(tax, overpaid, 0)


class NonresidentFigures(Figures):
    FORM = 8
    CHOICE = "N"

    def test_single_return_over_65_with_new_jersey_share(self):
        # Single, 65 or over: two exemptions ($2,000.00), no months entered, so none prorated
        # away (2,000.00 x 12 x 1/12 is 200,000.006 cents, 200,000 as a single).
        self.wait_cursor("yname")
        self.enter_flag("filstat", "1")
        self.enter_flag("exy65", "X")
        self.enter("nr33a", "40000")  # wages, everywhere
        self.enter("nr33b", "30000")  # wages, New Jersey
        self.enter("nr34a", "1000")  # interest, everywhere
        self.enter("nr34b", "500")  # interest, New Jersey
        self.enter("nr37a", "2000")  # capital gains, everywhere
        self.schedule_b_gain("nr45", "5000", "3000")  # the New Jersey gain, column B line 37
        self.enter("nr17a", "1000")  # medical expenses
        self.enter("withheld", "500")

        # Column A 40,000 + 1,000 + 2,000 = 43,000.00; column B 30,000 + 500 + 2,000 (Schedule
        # B) = 32,500.00. Income percentage (32,500 / 43,000 + 0.00005) x 10000 = 7558.64 ->
        # 75.58%. Medical floor 2% of 43,000.00 = 860.00 (85,999.998 is 86,000 as a single),
        # excess 140.00; deductions 2,000.00 + 140.00 = 2,140.00, of which 75.58% counts:
        # 214,000 x 7558 x 0.0001 = 161,741.196 -> 161,741.203 as a single, + 0.5, cut: 1,617.41.
        # Taxable income 32,500.00 - 1,617.41 = 30,882.59. Status "1" uses the single table:
        # 400.00 + 2.5% of 10,882.59: 1,088,259 x 0.025 = 27,206.4746 as a single, + 40,000 =
        # 67,206.477 -> 67,206 cents: tax 672.06. Withheld 500.00: balance due 172.06.
        tax, payments, balance = 67206, 50000, 17206
        self.assert_status(tax, 0, balance)
        self.assert_page(3, {"nr14ca": 4300000, "nr14cb": 3250000, "nr16c": 200000,
                             "nr17b": 86000, "nr17c": 14000, "nr19": 214000, "nr20": 161741,
                             "nr21": 3088259})
        self.assert_page(4, {"tottax": tax, "withheld": payments, "nr27": payments,
                             "balancedue": balance, "overpaid": 0, "refund": 0})
        self.assert_page(5, {"nr33b": 3000000, "nr37b": 200000})
        self.assert_page(6, {"nr45": 200000, "nr48": 200000})
        self.assert_page(3, {"nr15": 7558})
        self.assert_summary({
            "Gross income": 3250000, "Exemptions and deductions": 214000,
            "Taxable income": 3088259, "Tax": tax, "Credit for tax paid elsewhere": 0,
            "Other tax": 0, "Total tax": tax, "Payments and credits": payments,
            "Overpayment": 0, "Balance due": balance})
        self.assert_status(tax, 0, balance)


if __name__ == "__main__":
    unittest.main()
