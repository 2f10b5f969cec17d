#!/usr/bin/env bash
# Whole-process timings of the program, on a program directory of its own (temporary drives):
#
#  1. From process start to the main menu painted and waiting for a key, in the headless backend
#     (`nj91 --headless` with no keys ends as soon as the menu waits), against a process that does
#     nothing (bench/nj91_noop: the same runtime and libraries loaded). Budget: at most 1.5 times.
#  2. The peak resident memory of a session that loads a return of 100 form copies (written by
#     `files_bench --write-return`), against the same process that does nothing. Budget: at most
#     1 MB above it.
#  3. Whether leaving the program when nothing changed writes the settings file RO91.OPT again.
#  4. `nj91 compute` of one saved return as a whole process, against the same process that does
#     nothing (budget: at most 1.5 times it), and of 500 returns in one process (time per return).
#  5. The bytes the terminal backend writes per keystroke while typing into a field, with the
#     program in a pseudo-terminal of 80 x 25 (TERM=xterm-256color).
#
# Usage: scripts/bench_process.sh [build folder] [runs]
set -euo pipefail
build=${1:-build/default}
runs=${2:-200}
bin="$build/nj91"
noop="$build/bench/nj91_noop"
files_bench="$build/bench/files_bench"
peak_rss="$build/bench/nj91_peak_rss"
for f in "$bin" "$noop" "$files_bench" "$peak_rss"; do
  [ -x "$f" ] || { echo "bench_process: $f is not built" >&2; exit 1; }
done

# The return that `nj91 compute` times: a resident return of two forms (bench/two_forms.json).
two_forms="$(dirname "$0")/../bench/two_forms.json"

exec python3 - "$bin" "$noop" "$runs" "$files_bench" "$peak_rss" "$two_forms" <<'PY'
import fcntl, os, pty, select, shutil, statistics, struct, subprocess, sys, tempfile, termios, time
sys.stdout.reconfigure(line_buffering=True)  # the pseudo-terminal child must not inherit output

bin_, noop, runs, files_bench, peak_rss, two_forms = sys.argv[1:7]
runs = int(runs)
root = tempfile.mkdtemp(prefix="nj91-bench-")
try:
    os.makedirs(f"{root}/C")
    os.makedirs(f"{root}/cfg")
    env = dict(os.environ, NJ91_DRIVES=f"C={root}/C", XDG_CONFIG_HOME=f"{root}/cfg",
               HOME=root, TERM="xterm-256color", LANG="C.UTF-8")
    devnull = os.open(os.devnull, os.O_RDWR)

    def run_once(argv, capture=False, keys=None):
        """One run with standard input empty (or `keys`); answers its wall time, its output and
        its peak resident memory in kilobytes."""
        r, w = os.pipe() if capture else (None, devnull)
        kr = devnull
        if keys is not None:
            kr, kw = os.pipe()
            os.write(kw, keys)
            os.close(kw)
        fa = [("dup2", kr, 0), ("dup2", w, 1), ("dup2", devnull, 2)]
        fa = [(os.POSIX_SPAWN_DUP2, a, b) for _, a, b in fa]
        t0 = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=fa)
        if keys is not None:
            os.close(kr)
        out = b""
        if capture:
            os.close(w)
            while chunk := os.read(r, 65536):
                out += chunk
            os.close(r)
        _, status = os.waitpid(pid, 0)
        t = time.perf_counter() - t0
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"bench_process: {argv} ended with {status}")
        return t, out

    def peak_kb(argv, keys=None):
        """The peak resident memory of one run, in kilobytes, measured by a helper that forks
        (a process spawned from here would count this interpreter's pages as its own)."""
        figure = f"{root}/peak"
        run_once([peak_rss, figure] + argv, keys=keys)
        with open(figure) as f:
            return int(f.read())

    # The first run installs the data files; the timed runs find them in place.
    _, screen = run_once([bin_, "--headless"], capture=True)
    if "Main Menu" not in screen.decode("utf-8", "replace"):
        sys.exit("bench_process: the headless run did not reach the main menu:\n" + screen.decode())

    # A program directory is not changed in the seconds before the program starts: the name
    # cache's settling window (two seconds) has passed, as it has for a user.
    time.sleep(2.5)
    # A program just built has its pages still waiting to be written to the disk; the kernel
    # writes them within the next half minute, and a page fault on a page being written waits for
    # it. Written now, they are not timed as part of a start.
    os.sync()

    def timed(argv):
        times = [run_once(argv)[0] for _ in range(runs)]
        return statistics.median(times), min(times)

    def against_noop(argv):
        """Medians of `argv` and of the process that does nothing, timed in interleaved rounds
        so that a busy moment of the machine hits both alike."""
        prog, base = [], []
        for _ in range(3):
            prog.append(timed(argv))
            base.append(timed([noop]))
        return (statistics.median(t[0] for t in prog), statistics.median(t[0] for t in base))

    p_med, b_med = against_noop([bin_, "--headless"])
    print(f"start to main menu (headless), median of {3 * runs} runs: {p_med * 1e3:.2f} ms")
    print(f"process that does nothing, median of {3 * runs} runs:   {b_med * 1e3:.2f} ms")
    ratio = p_med / b_med
    print(f"Start to the main menu / do-nothing program: {ratio:.2f} (budget: at most 1.50) "
          f"{'ok' if ratio <= 1.5 else 'OVER BUDGET'}")

    # Leaving the program when nothing changed: whether the settings file is written again.
    opt = f"{root}/C/NJ91/RO91.OPT"
    run_once([bin_, "--headless"], keys=b"q")  # the settings file exists from here on
    before = os.stat(opt)
    time.sleep(0.05)
    run_once([bin_, "--headless"], keys=b"q")
    after = os.stat(opt)
    rewritten = (before.st_ino, before.st_mtime_ns) != (after.st_ino, after.st_mtime_ns)
    print(f"Exit with nothing changed: RO91.OPT {'written again' if rewritten else 'not written'}"
          f" (budget: no write) {'OVER BUDGET' if rewritten else 'ok'}")

    # Peak memory of a session with a 100-copy return: the list of returns, the first one loaded.
    subprocess.run([files_bench, f"--write-return={root}/C/NJ91/BIG.NJ1"], check=True,
                   stdout=subprocess.DEVNULL)
    _, screen = run_once([bin_, "--headless"], capture=True, keys=b"12\r")
    if "JOHN" not in screen.decode("utf-8", "replace"):
        sys.exit("bench_process: the 100-copy return did not load:\n" + screen.decode())
    peaks = [peak_kb([bin_, "--headless"], keys=b"12\r") for _ in range(20)]
    floors = [peak_kb([noop]) for _ in range(20)]
    peak, floor = statistics.median(peaks), statistics.median(floors)
    above = (peak - floor) / 1024
    print(f"peak resident memory with a 100-copy return loaded: {peak / 1024:.2f} MB; "
          f"do-nothing program: {floor / 1024:.2f} MB")
    print(f"Peak memory above the do-nothing program: {above:.2f} MB (budget: at most 1.00 MB) "
          f"{'ok' if above <= 1.0 else 'OVER BUDGET'}")

    # nj91 compute: one return a process, and 500 in one process.
    os.makedirs(f"{root}/ret")
    run_once([bin_, "import", two_forms, "-o", f"{root}/ret/SMITH.NJ1"])
    with open(f"{root}/ret/SMITH.NJ1", "rb") as f:
        data = f.read()
    many = []
    for k in range(500):
        name = f"{root}/ret/R{k:04d}.NJ1"
        with open(name, "wb") as f:
            f.write(data)
        many.append(name)
    one = [bin_, "compute", f"{root}/ret/SMITH.NJ1"]
    p_med, b_med = against_noop(one)
    print(f"nj91 compute of one return, median of {3 * runs} runs: {p_med * 1e3:.2f} ms")
    print(f"process that does nothing, median of {3 * runs} runs: {b_med * 1e3:.2f} ms")
    ratio = p_med / b_med
    print(f"nj91 compute of one return / do-nothing program: {ratio:.2f} (budget: at most 1.50) "
          f"{'ok' if ratio <= 1.5 else 'OVER BUDGET'}")
    batch = [run_once([bin_, "compute", *many])[0] for _ in range(5)]
    print(f"nj91 compute of 500 returns in one process, median of 5 runs: "
          f"{statistics.median(batch) * 1e3:.1f} ms, "
          f"{statistics.median(batch) / 500 * 1e6:.0f} us per return")

    # Bytes per keystroke in the terminal backend.
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(bin_, [bin_], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def settle(quiet=0.15, limit=10.0):
        """Reads until the program has written nothing for `quiet` seconds; answers the bytes."""
        got = b""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], quiet)
            if not ready:
                break
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
        return got

    def wait_for(text, limit=30.0):
        """Reads until `text` arrived (a word: the writer skips cells that did not change, so a
        blank between words may not be sent) and the program went quiet."""
        seen = b""
        end = time.monotonic() + limit
        while text.encode() not in seen and time.monotonic() < end:
            seen += settle(quiet=0.05, limit=1.0)
        if text.encode() not in seen:
            sys.exit(f"bench_process: the terminal never showed {text!r}")

    wait_for("Menu")
    settle()
    os.write(fd, b"4")
    wait_for("Options")
    settle()
    os.write(fd, b"3")  # preparer window: long text fields
    wait_for("Information")
    settle()
    os.write(fd, b"\t")  # to the preparer's name
    settle()
    counts = []
    for ch in b"JANE Q PREPARER":
        os.write(fd, bytes([ch]))
        counts.append(len(settle()))
    print(f"terminal bytes per keystroke typing into a field: mean {statistics.mean(counts):.1f},"
          f" max {max(counts)} (over {len(counts)} keys)")
    os.write(fd, b"\x1b")
    wait_for("Options")
    os.write(fd, b"\x1b")
    time.sleep(0.2)
    os.write(fd, b"q")
    settle(quiet=0.3)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
finally:
    shutil.rmtree(root, ignore_errors=True)
PY
