#!/usr/bin/env python3
"""Holds the program's folders to their layers, and prints the include graph between them.

Each program folder is one layer of the build (docs/architecture.md). A source may include the
headers of its own folder and of the folders that LAYERS allows it, and no other: an include of a
higher layer, or of a sibling, fails the check, naming the file, the line and the edge. Unit tests
and their fixtures (*_test.cpp, *_testing.h) are held to the same table, since each folder's test
program links only its own library and those below it. The test-support library testing/ has a
layer per file (TESTING_LEVELS): each file includes only what the folder it sits on may, and only
the tests of that folder and of the folders above it include it.

Only platform/ may include system headers (unistd.h, termios.h, sys/*, ...); a source elsewhere
that does fails the check too.

The graph printed is read from the #include lines of the program's own sources (tests, tools,
benchmarks and fuzz targets aside): one line per folder edge with its number of includes, and
whether it has a loop.
"""
import pathlib
import re
import sys

# The folders each folder may include, besides itself: every folder of a lower layer.
LAYERS = {
    "platform": set(),
    "formats": set(),
    "state": {"platform"},
    "printer": {"platform"},
    "screen": {"formats", "state", "platform"},
    "tax": {"formats", "screen", "state", "platform"},
    "forms": {"formats", "tax", "screen", "state", "platform"},
    "files": {"formats", "forms", "tax", "screen", "state", "platform"},
    "calculator": {"formats", "forms", "tax", "screen", "state", "platform"},
    "print": {"printer", "formats", "files", "forms", "tax", "screen", "state", "platform"},
    "federal": {"formats", "files", "forms", "tax", "screen", "state", "platform"},
    "shell": {"formats", "print", "federal", "calculator", "files", "forms", "tax", "screen", "state",
              "platform"},
    "cli": {"shell", "formats", "print", "printer", "federal", "calculator", "files", "forms", "tax", "screen",
            "state", "platform"},
}

# The test-support library, in layers of its own: each of its files sits on one program folder,
# includes only what that folder may, and is included only by the tests of that folder and of the
# folders above it (never by a program source).
TESTING = "testing"
TESTING_LEVELS = {
    "drives.h": "platform",
    "screens.h": "screen",
    "startup.h": "forms",
    "startup.cpp": "forms",
}


def testing_level(header: str) -> str:
    """The folder a file of testing/ sits on ("" for a file the table does not name)."""
    return TESTING_LEVELS.get(header, "")


def may_use_level(folder: str, level: str) -> bool:
    return level != "" and (level == folder or level in LAYERS.get(folder, set()))


SYSTEM = re.compile(
    r'#\s*include\s*<(unistd\.h|termios\.h|fcntl\.h|poll\.h|signal\.h|dirent\.h|term\.h|'
    r'curses\.h|ncurses\.h|pwd\.h|sys/[^>]+|linux/[^>]+|csignal)>')
LOCAL = re.compile(r'^\s*#\s*include\s*"([^"/]+)/([^"]+)"')


def is_test(path: pathlib.Path) -> bool:
    return path.name.endswith("_test.cpp") or path.name.endswith("_testing.h")


def sources(root: pathlib.Path, folder: str):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix in (".cpp", ".h"):
            yield path


def loops(edges) -> list:
    """The folders of every cycle of the graph (its strongly connected parts of two or more)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1 or v in graph[v]:
                found.append(sorted(part))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    bad = []
    counts = {}
    folders = dict(LAYERS)
    folders[TESTING] = set()
    for folder in folders:
        for path in sources(root, folder):
            name = path.relative_to(root)
            level = testing_level(path.name) if folder == TESTING else folder
            if folder == TESTING and level == "":
                bad.append(f"{name}: a file of {TESTING}/ that its table of layers does not name")
                continue
            allowed = LAYERS[level] | ({level} if folder == TESTING else set())
            for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                if level != "platform" and SYSTEM.search(line):
                    bad.append(f"{name}:{n}: a system header outside platform/: {line.strip()}")
                m = LOCAL.match(line)
                if not m or m.group(1) not in folders:
                    continue
                if m.group(1) == folder and folder != TESTING:
                    continue
                target = m.group(1)
                if target == TESTING:
                    target_level = testing_level(m.group(2))
                    if not (is_test(path) or folder == TESTING) or not may_use_level(level, target_level):
                        bad.append(f"{name}:{n}: only the tests of {target_level or '?'}/ and the folders"
                                   f" above it may include this header of {TESTING}/: {line.strip()}")
                    continue
                if target not in allowed:
                    bad.append(f"{name}:{n}: {folder}/ may not include {target}/: {line.strip()}")
                if not is_test(path) and folder != TESTING:
                    counts[(folder, target)] = counts.get((folder, target), 0) + 1

    print("include graph of the program's folders (includes per edge):")
    for (a, b), k in sorted(counts.items()):
        print(f"  {a} -> {b} {k}")
    cycles = loops(counts)
    table_cycles = loops([(a, b) for a, targets in LAYERS.items() for b in targets])
    for c in cycles:
        bad.append("a loop of includes between " + ", ".join(c))
    for c in table_cycles:
        bad.append("the table of layers has a loop between " + ", ".join(c))
    print("loops: " + ("none" if not cycles else str(len(cycles))))

    for b in bad:
        print(b)
    print(f"{0 if bad else 1} passed, {1 if bad else 0} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
