#!/usr/bin/env python3
"""Writes cmake/nj91-hot.ld: the functions that a start and an everyday session of the program run,
laid out together at the head of its code by the link (nj_program_link_flags).

The kernel maps a program's code in windows of 64 KB around each page it touches, so code that a
session runs, spread thinly over the whole executable, makes nearly all of it resident. Gathered
in one place it costs the session only the windows it fills. The list is a layout hint and nothing
more: a function missing from it (new since the list was written) runs as before, from its usual
place, and a name that no longer exists matches nothing. Run this again when the start or the
session's code has changed much (`scripts/bench_process.sh` shows the peak memory).

The sessions are run under valgrind's callgrind, which reports every function that ran:
  - the headless start and exit (which writes the settings file that every later start reads), the
    start to the main menu, and the list of returns with the first one loaded (a return of 100
    form copies, as `scripts/bench_process.sh` measures);
  - the terminal start to the main menu, left with `q`, in a pseudo-terminal of 80 x 25;
  - `nj91 compute` of that return and of a return of two forms (a command's start, the load and
    the computation).
The list keeps each session's code together: see the groups below.

Usage: scripts/hot_text.py [build folder]
"""
import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(here)
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(source, "build/default"))
program = os.path.join(build, "nj91")
files_bench = os.path.join(build, "bench/files_bench")
output = os.path.join(source, "cmake/nj91-hot.ld")
if shutil.which("valgrind") is None:
    sys.exit("hot_text: valgrind is not installed")

root = tempfile.mkdtemp(prefix="nj91-hot-")
env = dict(os.environ, NJ91_DRIVES=f"C={root}/C", XDG_CONFIG_HOME=f"{root}/cfg", HOME=root,
           TERM="xterm-256color", LANG="C.UTF-8")
os.makedirs(f"{root}/C")
os.makedirs(f"{root}/cfg")


def callgrind(out, args, keys=None, terminal=None):
    argv = ["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={out}",
            program, *args]
    if terminal is None:
        subprocess.run(argv, input=keys or b"", env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    seen = b""
    end = time.monotonic() + 120
    for wait, send in terminal:
        while wait.encode() not in seen and time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 1.0)
            if ready:
                try:
                    seen += os.read(fd, 65536)
                except OSError:
                    break
        time.sleep(0.5)
        os.write(fd, send)
    while True:  # drain until the program has gone
        try:
            if not os.read(fd, 65536):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    os.close(fd)


# valgrind names only the functions of the section called .text, so the sessions run a copy of the
# program linked as it would be without the list: the build's own link command, less the list.
link = subprocess.run(["ninja", "-C", build, "-t", "commands", "nj91"], capture_output=True,
                      text=True, check=True).stdout.strip().splitlines()[-1]
plain = os.path.join(build, "nj91-unordered")
link = re.sub(r"-Wl,-T,\S*nj91-hot\.ld", "", link)
link, n = re.subn(r"(?<=\s)-o nj91(?=\s)", f"-o {plain}", link)
if n != 1:
    sys.exit(f"hot_text: cannot read the program's link command: {link}")
subprocess.run(link, shell=True, cwd=build, check=True)
program_name = program
program = plain

try:
    callgrind(f"{root}/install.out", ["--headless"])  # installs the data files
    subprocess.run([files_bench, f"--write-return={root}/C/NJ91/BIG.NJ1"], check=True,
                   stdout=subprocess.DEVNULL)
    # The first exit writes the settings file, which every later start reads, as a user's does.
    runs = [f"{root}/quit.out", f"{root}/menu.out", f"{root}/load.out", f"{root}/terminal.out",
            f"{root}/compute.out", f"{root}/compute-small.out"]
    callgrind(runs[0], ["--headless"], keys=b"q")
    callgrind(runs[1], ["--headless"])
    callgrind(runs[2], ["--headless"], keys=b"12\r")
    callgrind(runs[3], [], terminal=[("Menu", b"q")])
    callgrind(runs[4], ["compute", f"{root}/C/NJ91/BIG.NJ1"])
    # A return of two forms, as a preparer's everyday command computes it (and as
    # scripts/bench_process.sh times it).
    small = {"description": "Joint return", "forms": [
        {"type": 1, "fields": {"yname": "JOHN", "lname": "SMITH", "filstat": "2",
                               "line14": "30000.00", "line15a": "1500.00",
                               "line28a": "1000.00", "withheld": "1000.00"}},
        {"type": 3, "copy": 1, "parent": {"type": 1, "copy": 1, "line": "line18"},
         "fields": {"schbsale[0]": "5000.00", "schbcost[0]": "3000.00"}}]}
    with open(f"{root}/small.json", "w") as f:
        json.dump(small, f)
    subprocess.run([program, "import", f"{root}/small.json", "-o", f"{root}/SMALL.NJ1"], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    callgrind(runs[5], ["compute", f"{root}/SMALL.NJ1"])

    # The functions each session ran, by the sessions' files.
    ran = {}
    entry = re.compile(r"^\s*[\d,]+ \([^)]*\)\s+\S*?:(\S+) \[(.*)\]$")
    for run in runs:
        report = subprocess.run(["callgrind_annotate", "--threshold=100", run],
                                capture_output=True, text=True, check=True).stdout
        names_run = set()
        for line in report.splitlines():
            m = entry.match(line)
            if m and os.path.realpath(m.group(2)) == os.path.realpath(program):
                names_run.add(m.group(1))
        # A constructor or destructor is reported under its complete-object name (C1, D1), an
        # alias of the base-object one (C2, D2) whose section it is.
        for n in list(names_run):
            names_run.add(re.sub(r"([CD])1E", r"\g<1>2E", n))
        # Names the linker's patterns could misread are left out (none are expected).
        ran[run] = {n for n in names_run if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n)}
    menu, small = ran[runs[1]], ran[runs[5]]
    compute = ran[runs[4]] | small
    hot = set().union(*ran.values())
    if len(hot) < 100:
        sys.exit(f"hot_text: only {len(hot)} functions found in {program_name}")
    # A session maps only the windows its own code fills, so the code is laid out in groups that
    # keep the start to the main menu and a command each in one stretch: what only the longer
    # sessions run, what only the start to the menu runs, what both the start and a command run,
    # the constructors and start files (which every process runs), then what only a command runs
    # (first what it runs on a return of two forms). The start to the menu reads the second to the
    # fourth groups, a command the third to the last.
    groups = [sorted(hot - menu - compute), sorted(menu - compute), sorted(menu & compute)]
    tail = sorted(small - menu) + sorted(compute - menu - small)
    with open(output, "w") as f:
        f.write("/* The code that a start, an everyday session and a command run, laid out in\n"
                "   groups at the head of the program's code. Written by scripts/hot_text.py; a\n"
                "   name missing here only costs memory, never behaviour. */\n")
        f.write("SECTIONS\n{\n  .text.hot_session :\n  {\n")
        for group in groups:
            for n in group:
                f.write(f"    *(.text.{n})\n")
        # The static constructors and the C library's small start and exit pieces run every time
        # (libc_nonshared.a, and the start files: Scrt1.o, crti.o, crtbeginS.o, crtendS.o, crtn.o).
        f.write("    *(.text.startup .text.startup.*)\n")
        f.write("    *libc_nonshared.a:*(.text .text.*)\n")
        f.write("    *crt?.o(.text .text.*)\n    *crt*S.o(.text .text.*)\n")
        for n in tail:
            f.write(f"    *(.text.{n})\n")
        # The exit's few bytes of code beside it, rather than alone at the far end of the code.
        f.write("  }\n  .fini :\n  {\n    KEEP (*(SORT_NONE(.fini)))\n  }\n")
        f.write("}\nINSERT BEFORE .text;\n")
    names = sorted(hot)
    print(f"hot_text: {len(names)} functions written to {output}")
finally:
    shutil.rmtree(root, ignore_errors=True)
    if os.path.exists(plain):
        os.remove(plain)
