#!/usr/bin/env python3
"""Writes cmake/nj91-hot.ld: the functions that a start and an everyday session of the program run,
laid out together at the head of its code by the link (nj_program_link_flags); and
cmake/nj91-cli-hot.ld, the same for the parser module nj91-cli.so and the parse of a command line.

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
import bisect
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
# Where valgrind places a program built as a position-independent executable.
valgrind_base = 0x108000
if shutil.which("valgrind") is None:
    sys.exit("hot_text: valgrind is not installed")

def write_script(path, comment, section, names, inputs, tail, after):
    """A linker script that places the sections of `names`, then the `inputs` patterns, then
    the sections of `tail`, in one output section at the head of the code."""
    with open(path, "w") as f:
        f.write(f"/* {comment} */\n")
        f.write(f"SECTIONS\n{{\n  .text.{section} :\n  {{\n")
        for n in names:
            f.write(f"    *(.text.{n})\n")
        for pattern in inputs:
            f.write(f"    {pattern}\n")
        for n in tail:
            f.write(f"    *(.text.{n})\n")
        f.write("  }\n" + after + "}\nINSERT BEFORE .text;\n")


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


def touched_data(args, keys=None):
    """The names of the program's variables of static storage without a value of their own (the
    .bss) that a session reads or writes, by valgrind's lackey, which reports every access; the
    sessions run the copy of the program linked without the lists, whose addresses nm gives."""
    sections = subprocess.run(["readelf", "-SW", program], capture_output=True, text=True,
                              check=True).stdout
    m = re.search(r"\s\.bss\s+NOBITS\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", sections)
    if not m:
        sys.exit(f"hot_text: no .bss in {program}")
    low, high = int(m.group(1), 16), int(m.group(1), 16) + int(m.group(2), 16)
    symbols = []
    for line in subprocess.run(["nm", "-S", "--defined-only", program], capture_output=True,
                               text=True, check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "bB" and "@" not in parts[3]:
            symbols.append((int(parts[0], 16), max(int(parts[1], 16), 1), parts[3]))
    symbols.sort()
    starts = [a for a, _, _ in symbols]
    read_end, write_end = os.pipe()
    argv = ["valgrind", "--tool=lackey", "--trace-mem=yes", f"--log-fd={write_end}", program,
            *args]
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env, pass_fds=(write_end,))
    os.close(write_end)
    proc.stdin.write(keys or b"")
    proc.stdin.close()
    addresses = set()
    with os.fdopen(read_end, "r", errors="replace") as log:
        for line in log:
            if len(line) < 4 or line[0] != " " or line[1] not in "LSM":
                continue
            a = int(line[3:line.index(",")], 16) - valgrind_base
            if low <= a < high:
                addresses.add(a)
    if proc.wait() != 0:
        sys.exit(f"hot_text: {argv} failed")
    names = set()
    for a in addresses:
        i = bisect.bisect_right(starts, a) - 1
        if i >= 0 and a < symbols[i][0] + symbols[i][1]:
            names.add(symbols[i][2])
    return names, {n: size for _, size, n in symbols}


# valgrind names only the functions of the section called .text, so the sessions run a copy of the
# program and of its parser module, side by side (the program finds the module beside itself),
# linked as they would be without their lists: the build's own link commands, less the lists.
plain_dir = tempfile.mkdtemp(prefix="nj91-plain-")
plain = os.path.join(plain_dir, "nj91")
plain_module = os.path.join(plain_dir, "nj91-cli.so")
for target, out, layout in (("nj91", plain, "nj91-hot.ld"),
                            ("nj91-cli", plain_module, "nj91-cli-hot.ld")):
    link = subprocess.run(["ninja", "-C", build, "-t", "commands", target], capture_output=True,
                          text=True, check=True).stdout.strip().splitlines()[-1]
    link = re.sub(r"-Wl,-T,\S*" + re.escape(layout), "", link)
    name = "nj91-cli.so" if target == "nj91-cli" else "nj91"
    link, n = re.subn(r"(?<=\s)-o " + re.escape(name) + r"(?=\s)", f"-o {out}", link)
    if n != 1:
        sys.exit(f"hot_text: cannot read the link command of {target}: {link}")
    subprocess.run(link, shell=True, cwd=build, check=True)
program_name = program
program = plain
module_output = os.path.join(source, "cmake/nj91-cli-hot.ld")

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
    subprocess.run([program, "import", os.path.join(source, "bench/two_forms.json"), "-o",
                    f"{root}/SMALL.NJ1"], env=env, check=True, stdout=subprocess.DEVNULL)
    callgrind(runs[5], ["compute", f"{root}/SMALL.NJ1"])

    # Functions of the same code are folded into one, whose section bears one of their names: a
    # name the report gives may be another, so each name stands for every name at its address.
    def aliases_of(binary):
        at = {}
        symbols = subprocess.run(["nm", "--defined-only", binary], capture_output=True, text=True,
                                 check=True).stdout
        for line in symbols.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] in "tTwW":
                at.setdefault(parts[0], set()).add(parts[2])
        return {n: names for names in at.values() for n in names}
    aliases = aliases_of(program)
    module_aliases = aliases_of(plain_module)
    parse = set()  # what the module runs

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
            elif m and os.path.realpath(m.group(2)) == os.path.realpath(plain_module):
                parse.add(m.group(1))
                parse.update(module_aliases.get(m.group(1), set()))
        # A constructor or destructor is reported under its complete-object name (C1, D1), an
        # alias of the base-object one (C2, D2) whose section it is.
        for n in list(names_run):
            names_run.add(re.sub(r"([CD])1E", r"\g<1>2E", n))
            names_run |= aliases.get(n, set())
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
    write_script(output,
                 "The code that a start, an everyday session and a command run, laid out in\n"
                 "   groups at the head of the program's code. Written by scripts/hot_text.py; a\n"
                 "   name missing here only costs memory, never behaviour.",
                 "hot_session",
                 [n for group in groups for n in group],
                 # The static constructors and the C library's small start and exit pieces run
                 # every time (libc_nonshared.a, and the start files: Scrt1.o, crti.o,
                 # crtbeginS.o, crtendS.o, crtn.o).
                 ["*(.text.startup .text.startup.*)", "*libc_nonshared.a:*(.text .text.*)",
                  "*crt?.o(.text .text.*)", "*crt*S.o(.text .text.*)"],
                 tail,
                 # The exit's few bytes of code beside it, rather than alone at the far end.
                 "  .fini :\n  {\n    KEEP (*(SORT_NONE(.fini)))\n  }\n")
    names = sorted(hot)
    print(f"hot_text: {len(names)} functions written to {output}")

    # The small variables are spread over the program's .bss in the order of its objects, so a
    # session touches a page of it for every few it uses. Those the start to the main menu and a
    # command use are laid out together before the rest: what only the start uses, the largest
    # first; then the small ones both use and the small ones only a command uses, the smallest
    # first; then the large arrays both use and those only a command uses, of which a session
    # mostly touches the head. The small ones of both sessions sit together in a page or two.
    start_data, sizes = touched_data(["--headless"], keys=b"q")
    menu_data, _ = touched_data(["--headless"])
    command_data, _ = touched_data(["compute", f"{root}/SMALL.NJ1"])
    start_data |= menu_data
    if len(start_data) < 50 or len(command_data) < 50:
        sys.exit(f"hot_text: only {len(start_data)} and {len(command_data)} variables found "
                 f"touched in {program_name} (valgrind placed it elsewhere?)")
    def by_size(names, small):
        return sorted((n for n in names if (sizes[n] < 512) == small), key=lambda n: (sizes[n], n))
    both, command_only = start_data & command_data, command_data - start_data
    data = (sorted(start_data - command_data, key=lambda n: (-sizes[n], n)) +
            by_size(both, True) + by_size(command_only, True) +
            by_size(both, False) + by_size(command_only, False))
    data = [n for n in data if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n)]
    with open(output, "a") as f:
        f.write("SECTIONS\n{\n  .bss.hot_session (NOLOAD) :\n  {\n")
        for n in data:
            f.write(f"    *(.bss.{n})\n")
        f.write("  }\n}\nINSERT BEFORE .bss;\n")
    print(f"hot_text: {len(data)} variables written to {output}")

    # The parser module's code that a command line's parse runs, at the head of its code.
    parse = sorted(n for n in parse if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n))
    if len(parse) < 20:
        sys.exit(f"hot_text: only {len(parse)} functions of the parser module found")
    write_script(module_output,
                 "The code of the parser module that a command line's parse runs, laid out\n"
                 "   together at the head of its code. Written by scripts/hot_text.py; a name\n"
                 "   missing here only costs memory, never behaviour.",
                 "hot_parse", parse, ["*(.text.startup .text.startup.*)"], [], "")
    print(f"hot_text: {len(parse)} functions written to {module_output}")
finally:
    shutil.rmtree(root, ignore_errors=True)
    shutil.rmtree(plain_dir, ignore_errors=True)
