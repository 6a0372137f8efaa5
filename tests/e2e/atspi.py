#!/usr/bin/python3
"""What a screen reader sees of a running program, through the accessibility bus.

  atspi.py ready             exits 0 once the accessibility registry answers
  atspi.py tree PID          one line per accessible object of the program with that process id:
                             window, role, name, description, states, value (tab-separated)
  atspi.py do PID NAME ACTION
                             runs an action ("Press", "Toggle", ...) of the first object so named
  atspi.py where PID NAME    the middle of the first object so named, in screen coordinates: X Y
  atspi.py find PID WINDOW ROLE[,ROLE...] NAME
                             the first object of that role (or of one of those roles) in that
                             window whose name matches the shell pattern NAME: its box in screen coordinates, its states, its
                             name and its value, as "X Y WIDTH HEIGHT<tab>STATES<tab>NAME<tab>VALUE"
                             (states comma-separated, as pyatspi spells them)
  atspi.py listen            listens to every event a screen reader asks for and reads the role,
                             name and states of each event's object, as a screen reader does,
                             until it is stopped (SIGTERM); then prints how many events it read
"""
import fnmatch
import signal
import sys

import pyatspi
import pyatspi.role
from gi.repository import GLib

SHOWN_STATES = ("checked", "focused")


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, window=""):
    yield window, node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield from walk(child, child.name if node.getRole() == pyatspi.ROLE_APPLICATION else window)


def value_text(node):
    try:
        value = node.queryValue()
    except NotImplementedError:
        return ""
    return "%g %g..%g" % (value.currentValue, value.minimumValue, value.maximumValue)


def role_name(node):
    """The role's name as pyatspi spells it ("push button"), the same whatever the at-spi
    version: at-spi's own names have changed (at-spi 2.56 calls a push button "button")."""
    role = node.getRole()
    return pyatspi.role.ROLE_NAMES.get(role, node.getRoleName())


def describe(window, node):
    states = [pyatspi.stateToString(state) for state in node.getState().getStates()]
    shown = [name for name in SHOWN_STATES if name in states]
    return "\t".join([window, role_name(node), node.name, node.description, ",".join(shown),
                      value_text(node)])


EVENTS = ("object:state-changed", "object:property-change", "object:children-changed",
          "object:text-changed", "object:text-caret-moved", "object:selection-changed",
          "object:value-changed", "object:active-descendant-changed", "object:bounds-changed",
          "window", "focus", "document")


def listen():
    count = [0]

    def read(event):
        count[0] += 1
        try:
            source = event.source
            source.getRole()
            source.name
            source.getState()
            if source.parent is not None:
                source.parent.childCount
        except Exception:  # an object already gone, which a reader meets too
            pass

    def stop():
        pyatspi.Registry.stop()
        return GLib.SOURCE_REMOVE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
    pyatspi.Registry.registerEventListener(read, *EVENTS)
    print("listening", flush=True)
    pyatspi.Registry.start()
    print(count[0], flush=True)
    return 0


def main(argv):
    if argv[1] == "listen":
        return listen()
    if argv[1] == "ready":
        pyatspi.Registry.getDesktop(0).childCount
        return 0
    app = application(int(argv[2]))
    if app is None:
        return 1
    if argv[1] == "tree":
        for window, node in walk(app):
            if node is not app:
                print(describe(window, node))
        return 0
    if argv[1] == "do":
        for _, node in walk(app):
            if node.name == argv[3]:
                actions = node.queryAction()
                for i in range(actions.nActions):
                    if actions.getName(i) == argv[4]:
                        return 0 if actions.doAction(i) else 1
        return 1
    if argv[1] == "find":
        window, roles, pattern = argv[3], argv[4].split(","), argv[5]
        for in_window, node in walk(app):
            if node is app or in_window != window or role_name(node) not in roles:
                continue
            if not fnmatch.fnmatchcase(node.name, pattern):
                continue
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            states = [pyatspi.stateToString(state) for state in node.getState().getStates()]
            print("%d %d %d %d\t%s\t%s\t%s" % (box.x, box.y, box.width, box.height,
                                               ",".join(states), node.name, value_text(node)))
            return 0
        return 1
    if argv[1] == "where":
        for _, node in walk(app):
            if node.name == argv[3]:
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                print(box.x + box.width // 2, box.y + box.height // 2)
                return 0
        return 1
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
