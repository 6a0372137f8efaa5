#!/usr/bin/python3
"""Orca, started as its own command (/usr/bin/orca) starts it, beside any other Orca.

That command allows one Orca per user on the whole machine: it finds the others by process name
("pgrep -u UID -x orca"), ends them with SIGKILL when given --replace and refuses to start beside
one otherwise, and names its own process "orca". Each end-to-end test that listens to a screen
reader runs one of its own, on its own display and buses, while other tests (and other test runs)
do the same: here the command runs with that rule left out, and its process keeps the
interpreter's name, so no other Orca's --replace ends it.

Usage: orca_alone.py [orca's options...]
"""
import sys

COMMAND = "/usr/bin/orca"

with open(COMMAND, encoding="utf-8") as f:
    source = f.read()
namespace = {"__name__": "orca_command", "__file__": COMMAND}
exec(compile(source, COMMAND, "exec"), namespace)  # defines its functions, runs nothing
namespace["otherOrcas"] = lambda: []
namespace["setProcessName"] = lambda name: False
if any(arg in ("-r", "--replace") for arg in sys.argv[1:]):
    sys.exit("orca_alone.py ends no other Orca: --replace is not taken")
sys.exit(namespace["main"]())
