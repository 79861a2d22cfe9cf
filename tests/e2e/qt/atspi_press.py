#!/usr/bin/python3
# Does what a screen reader does to press a button: the first action of the push button named
# NAME among one program's accessible objects, through AT-SPI. Prints the action's name and
# whether AT-SPI took it, "no action" for a button that offers none (an unavailable one), or
# nothing when there is no such button.
#   atspi_press.py PID NAME
import sys

import pyatspi


def find(node, name):
    if node.getRoleName() == "push button" and node.name == name:
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        button = find(app, name)
        if button is None:
            return
        try:
            action = button.queryAction()
            count = action.nActions
        except Exception:
            count = 0
        if count == 0:
            print("no action")
        else:
            print(action.getName(0), action.doAction(0))
        return


main()
