#!/usr/bin/python3
"""What a screen reader sees of a running program, through the accessibility bus.

  atspi.py ready             exits 0 once the accessibility registry answers
  atspi.py tree PID          one line per accessible object of the program with that process id:
                             window, role, name, description, states, value (tab-separated)
  atspi.py do PID NAME ACTION
                             runs an action ("Press", "Toggle", ...) of the first object so named
"""
import sys

import pyatspi
import pyatspi.role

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


def main(argv):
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
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
