#!/usr/bin/env python3
"""Fails when a source outside platform/ includes a system header.

Only the platform layer may reach the operating system; everything else goes through it.
"""
import pathlib
import re
import sys

SYSTEM = re.compile(
    r'#\s*include\s*<(unistd\.h|termios\.h|fcntl\.h|poll\.h|signal\.h|dirent\.h|term\.h|'
    r'curses\.h|ncurses\.h|pwd\.h|sys/[^>]+|linux/[^>]+|csignal)>')
FOLDERS = ["screen", "shell", "forms", "tax", "files", "federal", "print", "printer", "calculator"]


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    bad = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                if SYSTEM.search(line):
                    bad.append(f"{path.relative_to(root)}:{n}: {line.strip()}")
    for b in bad:
        print(b)
    print(f"{0 if bad else 1} passed, {1 if bad else 0} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
