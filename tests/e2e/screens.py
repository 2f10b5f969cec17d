"""The form screens and the form catalogue as the end-to-end tests read them from their sources
(data/ro91.scn, data/njforms.cat), the way the screen compiler reads them: each "{___}" on a
page's canvas is a field, taken row by row and left to right in the order of the page's field
declarations, except those placed with "at"."""
import collections
import os
import re

SOURCE = os.environ.get("NJ91_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))

# One field of a page: its member name, row and column of its first character (from 1), width,
# whether it is marked computed ("C" three columns left of it) and whether it is skipped.
Field = collections.namedtuple("Field", "name row col width computed skipped")


def read_fields():
    """{form: {page: [Field, ...]}}, each page's fields in the order of its declarations."""
    forms = {}
    form = page = None
    canvas, decls = [], []

    def close_page():
        if form is None or page is None:
            return
        drawn = []
        for row, text in canvas:
            for m in re.finditer(r"\{(_+)\}", text):
                col = m.start() + 2  # the column after the brace, counted from 1
                computed = col >= 4 and text[col - 4] == "C"
                drawn.append((row, col, len(m.group(1)), computed))
        taken = {at for _, at, _ in decls if at}
        free = iter([d for d in drawn if (d[0], d[1]) not in taken])
        fields = []
        for name, at, skipped in decls:
            d = next(x for x in drawn if (x[0], x[1]) == at) if at else next(free)
            fields.append(Field(name, *d, skipped))
        forms.setdefault(form, {})[page] = fields

    with open(os.path.join(SOURCE, "data", "ro91.scn"), encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            m = re.match(r"form (\d+)", line)
            if m:
                close_page()
                form, page, canvas, decls = int(m.group(1)), None, [], []
                continue
            m = re.match(r"page (\d+)", line)
            if m:
                close_page()
                page, canvas, decls = int(m.group(1)), [], []
                continue
            m = re.match(r"\s?(\d+)\|(.*)$", line)
            if m and page is not None:
                canvas.append((int(m.group(1)), m.group(2)))
                continue
            m = re.match(r"([a-z][a-z0-9_]*)\s+[A-Z$%@]\s+\d+(.*)$", line)
            if m and page is not None:
                at = re.search(r"\bat (\d+),(\d+)", m.group(2))
                decls.append((m.group(1), (int(at.group(1)), int(at.group(2))) if at else None,
                              bool(re.search(r"\bskip\b", m.group(2)))))
        close_page()
    return forms


def read_titles():
    """{form: its long description} from the form catalogue."""
    titles = {}
    with open(os.path.join(SOURCE, "data", "njforms.cat"), encoding="utf-8") as f:
        for line in f:
            parts = [p.strip() for p in line.split("|")]
            if len(parts) == 5 and parts[0].isdigit():
                titles[int(parts[0])] = parts[4]
    return titles
