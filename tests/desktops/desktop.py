"""What the desktop drivers (gnome.py, kde.py) share: the session bus of DBUS_SESSION_BUS_ADDRESS
and the command line, where each driver names its commands and the functions that do them.
A function's result, when not None, is printed: as it is when a string, as JSON otherwise."""
import json
import sys

from gi.repository import Gio


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def main(argv, doc, commands):
    """Runs the command argv[1] with the arguments after it; a wrong command or number of
    arguments prints the driver's usage (doc). A function returning False fails the command."""
    command = commands.get(argv[1]) if len(argv) > 1 else None
    if command is None or command.__code__.co_argcount != len(argv) - 2:
        raise SystemExit(doc)
    result = command(*argv[2:])
    if result is False:
        return 1
    if result is not None and result is not True:
        print(result if isinstance(result, str) else json.dumps(result))
    return 0


def run(doc, commands):
    sys.exit(main(sys.argv, doc, commands))
