#!/usr/bin/env python3
"""Installing and the manual: the manual page renders without a warning; --help and the manual
name the same commands and environment variables; `cmake --install` into a DESTDIR gives a
program that runs from there; the Debian package declares its run-time dependencies and
installs and removes cleanly (in a dpkg database of the test's own, where root is available)."""
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_fixtures import RESIDENT, Program  # noqa: E402
from tmuxlib import BIN  # noqa: E402

SOURCE = os.environ.get("NJ91_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
MANUAL = os.path.join(SOURCE, "docs", "nj91.1")
BUILD = os.path.dirname(os.path.abspath(BIN)) if BIN else ""


def manual_section(name):
    """The lines of section `name` of the manual's source."""
    with open(MANUAL) as f:
        text = f.read()
    m = re.search(r"^\.SH " + name + r"\n(.*?)(?=^\.SH |\Z)", text, re.S | re.M)
    return m.group(1).splitlines() if m else []


def tagged(lines):
    """The first word after each .TP of a section (the term it describes)."""
    out = []
    for k, line in enumerate(lines[:-1]):
        if line == ".TP":
            out.append(lines[k + 1].split()[1])
    return out


class Manual(unittest.TestCase):
    def test_renders_without_warnings(self):
        r = subprocess.run(["groff", "-ww", "-man", "-z", MANUAL], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_help_and_manual_name_the_same_commands_and_variables(self):
        help_text = subprocess.run([BIN, "--help"], capture_output=True, text=True).stdout
        commands = re.search(r"Subcommands:\n(.*?)\n\n", help_text, re.S).group(1)
        help_commands = [line.split()[0] for line in commands.splitlines()]
        env = re.search(r"Environment:\n(.*?)\n\n", help_text, re.S).group(1)
        help_vars = [line.split()[0] for line in env.splitlines()]
        self.assertEqual(help_commands, ["compute", "print", "export", "import", "list"])
        self.assertEqual(tagged(manual_section("COMMANDS")), help_commands)
        self.assertEqual(tagged(manual_section("ENVIRONMENT")), help_vars)
        self.assertIn("NJ91_DRIVES", help_vars)


@unittest.skipUnless(BUILD and shutil.which("cmake"), "needs the build directory")
class Installed(unittest.TestCase):
    def setUp(self):
        self.prog = Program()
        self.addCleanup(self.prog.cleanup)

    def test_install_into_a_destdir_runs_from_there(self):
        dest = self.prog.path("dest")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"],
                           env={**os.environ, "DESTDIR": dest}, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        for rel in ("usr/bin/nj91", "usr/libexec/nj91/nj91-render", "usr/share/man/man1/nj91.1",
                    "usr/share/doc/nj91/README.md", "usr/share/doc/nj91/return.schema.json"):
            self.assertTrue(os.path.isfile(os.path.join(dest, rel)), rel)
        installed = os.path.join(dest, "usr/bin/nj91")
        r = subprocess.run([installed, "--version"], capture_output=True, text=True)
        self.assertEqual(r.stdout, "nj91 1.0.0 - New Jersey 1991 income tax returns\n")
        self.prog.imported(RESIDENT, "ret/SMITH.NJ1")
        r = subprocess.run([installed, "compute", "ret/SMITH.NJ1"], cwd=self.prog.root,
                           env=self.prog.env, capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout),
                         (0, "ret/SMITH.NJ1: JOHN SMITH, NJ-1040, Joint return: tax 679.25, "
                             "overpaid 320.75\n"))
        # The installed program finds its installed renderer (and no other).
        r = subprocess.run([installed, "print", "ret/SMITH.NJ1", "-o", "ret/SMITH.pdf"],
                           cwd=self.prog.root, env=self.prog.env, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.prog.root, "ret/SMITH.pdf"), "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")

    @unittest.skipUnless(shutil.which("cpack") and shutil.which("dpkg-deb"), "needs cpack")
    def test_debian_package(self):
        out = self.prog.path("pkg")
        r = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD, capture_output=True,
                           text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        deb = [os.path.join(out, n) for n in os.listdir(out) if n.endswith(".deb")][0]
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True,
                                 text=True).stdout
        names = [d.split()[0] for d in depends.split(",")]
        for lib in ("libc6", "libstdc++6", "libtinfo6"):
            self.assertIn(lib, names)
        # Every dependency is a package this machine has: the program runs where it installs.
        for name in names:
            r = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", name],
                               capture_output=True, text=True)
            self.assertEqual(r.stdout, "install ok installed", name)
        if os.geteuid() != 0:
            self.skipTest("installing the package needs root")
        # A dpkg root of the test's own: the system's database and its lock are not touched.
        root = self.prog.path("root")
        for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
            os.makedirs(os.path.join(root, d))
        open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
        dpkg = ["dpkg", f"--root={root}", "--log=/dev/null"]
        # The dependencies were checked against this machine above; the private database
        # holds none of them.
        r = subprocess.run(dpkg + ["--force-depends", "-i", deb], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        installed = os.path.join(root, "usr/bin/nj91")
        r = subprocess.run([installed, "--version"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0)
        self.assertTrue(os.path.isfile(os.path.join(root, "usr/share/man/man1/nj91.1")))
        r = subprocess.run(dpkg + ["-r", "nj91"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        left = [os.path.join(d, n) for d, _, ns in os.walk(os.path.join(root, "usr"))
                for n in ns]
        self.assertEqual(left, [])


if __name__ == "__main__":
    unittest.main()
