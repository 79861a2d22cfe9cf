#!/usr/bin/python3
# What a screen reader reads of one program through AT-SPI: its accessible tree, one object a
# line, as JSON: depth, role, name, description, states, its place on the screen and, for an
# object with text, the attributes of its text's first run.
#   atspi_tree.py PID
# Prints nothing when the program has not registered (yet).
import json
import sys

import pyatspi


def walk(node, depth, out):
    try:
        states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    except Exception:
        states = []
    place = None
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        place = [box.x, box.y, box.width, box.height]
    except Exception:
        pass
    attributes = None
    try:
        attributes = node.queryText().getAttributes(0)[0]
    except Exception:
        pass
    out.append({"depth": depth, "role": node.getRoleName(), "name": node.name,
                "description": node.description, "states": states, "place": place,
                "attributes": attributes})
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, 0, out)
        for line in out:
            print(json.dumps(line, ensure_ascii=False))


main()
