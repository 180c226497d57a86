#!/usr/bin/python3
"""Lists the accessibility tree of the running program as AT-SPI (the Linux screen readers' bus)
sees it, and checks that named things are in it.

    tools/atspi_tree.py [--pid PID] [--expect NAME]... [--expect-button NAME]... [--rows N]

The program must run with accessibility on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, or a screen
reader running) on the same session bus. Every --expect NAME must be the name of some object of
the tree (a device of either tab, a group), every --expect-button NAME that of a push button.
Lists and trees print their first N items (default 12) and a count of the rest; the checks look
at all of them. Exits 1 when something expected is missing, 2 when the program is not found.

Needs Debian's python3-pyatspi and at-spi2-core. Linux only, and not part of the tests: it needs
a display, a session bus and the accessibility bus, which a test machine may not give.
"""

import argparse
import os
import sys
import time

import pyatspi

LIST_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST,
              pyatspi.ROLE_LIST_BOX}


def find_application(pid, name, timeout):
    deadline = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            try:
                if (pid and app.get_process_id() == pid) or (not pid and app.name == name):
                    return app
            except Exception:  # an application that went away while we asked
                continue
        if time.monotonic() > deadline:
            return None
        time.sleep(0.5)


def find_focused(node):
    try:
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                continue
            found = find_focused(child)
            if found is not None:
                return found
    except Exception:
        pass
    return None


def walk(node, depth, rows, seen, out):
    try:
        role = node.getRole()
        role_name = node.getRoleName()
        name = node.name or ""
        description = node.description or ""
        count = node.childCount
    except Exception:
        return
    seen.append((role, name))
    shown = name if len(name) <= 80 else name[:77] + "..."
    line = f"{'  ' * depth}[{role_name}] {shown!r}"
    if description:
        line += f" ({description[:300]})"
    out.append(line)
    limit = rows if role in LIST_ROLES else count
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if child is None:
            continue
        if index < limit:
            walk(child, depth + 1, rows, seen, out)
        else:
            # Not printed, but looked at by the checks.
            walk(child, depth + 1, rows, seen, [])
    if count > limit:
        out.append(f"{'  ' * (depth + 1)}... {count - limit} more")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pid", type=int, default=0)
    parser.add_argument("--name", default="Zira Device Discovery", help="application name, without --pid")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--expect-button", action="append", default=[])
    parser.add_argument("--rows", type=int, default=12)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--focused", action="store_true", help="print only the object with the keyboard focus")
    args = parser.parse_args()

    app = find_application(args.pid, args.name, args.timeout)
    if app is None:
        print("program not found on the accessibility bus", file=sys.stderr)
        return 2
    if args.focused:
        focused = find_focused(app)
        print("focus: nothing" if focused is None else f"focus: [{focused.getRoleName()}] {focused.name!r}")
        return 0
    seen, out = [], []
    walk(app, 0, args.rows, seen, out)
    print("\n".join(out))

    missing = [n for n in args.expect if not any(name == n for _, name in seen)]
    buttons = {name for role, name in seen if role in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)}
    missing += [f"button {n}" for n in args.expect_button if n not in buttons]
    print(f"\n{len(seen)} objects; expected {len(args.expect)} names and {len(args.expect_button)} buttons")
    for name in missing:
        print(f"MISSING: {name}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
