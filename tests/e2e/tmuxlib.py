"""A small harness that drives the real nj91 binary in tmux.

Each Pane runs one command in a detached tmux server of its own (a private socket, our own
configuration, no status line, so the pane is exactly the size asked for) and is always killed at
the end, also when a test fails. Tests poll the screen with generous deadlines instead of
sleeping, so that they hold on a slow, busy machine.

    with Pane([BIN, "--keytest"]) as p:
        p.wait_for("nj91 key test")
        p.send("F1")
        p.wait_for(lambda screen: "181" in screen)
"""
import os
import re
import shlex
import subprocess
import tempfile
import time
import uuid

BIN = os.environ.get("NJ91_BIN", "")
DEADLINE = float(os.environ.get("NJ91_E2E_DEADLINE", "60"))

_CONFIG = """\
set -g status off
set -g history-limit 2000
set -s escape-time 0
setw -g remain-on-exit on
setw -g aggressive-resize off
"""


def row(screen, n):
    """Row n (from 1) of a captured screen."""
    return screen.split("\n")[n - 1]


def text_at(screen, row_no, col, n):
    """The n characters of a captured screen from row `row_no`, column `col` (both from 1)."""
    line = screen.split("\n")[row_no - 1]
    return line[col - 1:col - 1 + n]


class ScreenTimeout(AssertionError):
    """Raised when the screen did not reach the expected state before the deadline."""


class Pane:
    """One command running in a private tmux server."""

    def __init__(self, argv, env=None, width=80, height=25, term="xterm-256color", shell=False):
        """argv: the command (a list), or with shell=True one string run by sh -c.
        env: extra environment variables for the command; TERM is `term`, LANG is C.UTF-8."""
        self.socket = f"nj91-e2e-{os.getpid()}-{uuid.uuid4().hex[:10]}"
        self.width = width
        self.height = height
        variables = {"TERM": term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        variables.update(env or {})
        prefix = ["env"] + [f"{k}={v}" for k, v in variables.items()]
        if shell:
            self.command = " ".join(shlex.quote(x) for x in prefix + ["sh", "-c", argv])
        else:
            self.command = " ".join(shlex.quote(x) for x in prefix + list(argv))
        self._conf = None

    # -- life cycle --------------------------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    def start(self):
        fd, self._conf = tempfile.mkstemp(prefix="nj91-tmux-", suffix=".conf")
        with os.fdopen(fd, "w") as f:
            f.write(_CONFIG)
        self._tmux("-f", self._conf, "new-session", "-d", "-s", "main", "-x", str(self.width),
                   "-y", str(self.height), self.command)

    def kill(self):
        # The programs still running get a hangup and may write files on their way out (a
        # program saves its work then): wait for them to end before the test cleans up.
        pids = []
        try:
            sid = self._session_id()
            pids = [int(x) for x in subprocess.run(["pgrep", "-s", str(sid)], capture_output=True,
                                                   text=True).stdout.split()]
        except (AssertionError, RuntimeError, ValueError, OSError):
            pass
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        end = time.monotonic() + 10
        while pids and time.monotonic() < end:
            pids = [p for p in pids if os.path.exists(f"/proc/{p}")]
            if pids:
                time.sleep(0.02)
        if self._conf and os.path.exists(self._conf):
            os.unlink(self._conf)
            self._conf = None

    # -- input -------------------------------------------------------------------------------

    def send(self, *keys):
        """Keys by tmux name: "F1", "Home", "C-End", "M-r", "BTab", "Escape", "Enter"..."""
        self._tmux("send-keys", "-t", "main", *keys)

    def send_text(self, text):
        """Characters typed literally."""
        self._tmux("send-keys", "-t", "main", "-l", text)

    def send_bytes(self, data):
        """Raw bytes, exactly as a terminal would send them."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        self._tmux("send-keys", "-t", "main", "-H", *[f"{b:02x}" for b in data])

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # -- output ------------------------------------------------------------------------------

    def capture(self, attributes=False):
        """The visible screen as text; with attributes=True, with its SGR escape sequences."""
        args = ["capture-pane", "-p", "-t", "main"]
        if attributes:
            args.insert(2, "-e")
        return self._tmux(*args)

    def lines(self, attributes=False):
        return self.capture(attributes).split("\n")

    def wait_for(self, expect, deadline=DEADLINE, attributes=False):
        """Polls until `expect` (a text, a compiled regex, or a function of the screen text
        answering a true value) holds; answers that value. Fails with the last screen."""
        if isinstance(expect, str):
            text = expect
            test = lambda s: text in s  # noqa: E731
        elif isinstance(expect, re.Pattern):
            pattern = expect
            test = lambda s: pattern.search(s)  # noqa: E731
        else:
            test = expect
        end = time.monotonic() + deadline
        pause = 0.02
        screen = ""
        while True:
            screen = self.capture(attributes)
            result = test(screen)
            if result:
                return result
            if time.monotonic() > end:
                raise ScreenTimeout(f"screen did not show {expect!r} within {deadline}s:\n{screen}")
            time.sleep(pause)
            pause = min(pause * 1.5, 0.25)

    def info(self, fmt):
        return self._tmux("display-message", "-p", "-t", "main", fmt).strip()

    def pane_pid(self):
        return int(self.info("#{pane_pid}"))

    def wait_exit(self, deadline=DEADLINE):
        """Waits until the command has ended; answers its exit status (128 + n for signal n)."""
        end = time.monotonic() + deadline
        while self.info("#{pane_dead}") != "1":
            if time.monotonic() > end:
                raise ScreenTimeout(f"the program did not end within {deadline}s:\n{self.capture()}")
            time.sleep(0.05)
        status = self.info("#{pane_dead_status}")
        signal = self.info("#{pane_dead_signal}")
        if status == "" and signal:
            return 128 + int(signal)
        return int(status or 0)

    def child_pid(self, name, deadline=DEADLINE):
        """The pid of the process called `name` among the pane's descendants."""
        end = time.monotonic() + deadline
        while True:
            out = subprocess.run(["pgrep", "-s", str(self._session_id()), "-x", name],
                                 capture_output=True, text=True).stdout.split()
            if out:
                return int(out[0])
            if time.monotonic() > end:
                raise ScreenTimeout(f"no process {name} in the pane")
            time.sleep(0.05)

    # -- internals ---------------------------------------------------------------------------

    def _session_id(self):
        return os.getsid(self.pane_pid())

    def _tmux(self, *args):
        env = dict(os.environ)
        env.pop("TMUX", None)
        r = subprocess.run(["tmux", "-u", "-L", self.socket] + list(args), capture_output=True,
                           text=True, env=env)
        if r.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout
