#!/usr/bin/python3
"""Drives the running program as a user would, by keys (xdotool) and by what AT-SPI says of it,
and takes screenshots. Started by tools/ui_walk.sh, which sets up the display, the window
manager, the private network and the saved devices; see there.

    tools/ui_walk.py --pid PID --mode walk|sizes|tree --out FOLDER --prefix NAME

Prints one line per check, "FAULT: ..." for each that fails, and exits 1 when any did.
"""

import argparse
import subprocess
import sys
import time

import pyatspi

PAGE_TABS = ("Encontrar Dispositivos", "Meus Dispositivos")


class Walker:
    def __init__(self, pid, out, prefix):
        self.pid = pid
        self.out = out
        self.prefix = prefix
        self.faults = []
        self.app = self._find_app()

    # --- the program as AT-SPI sees it -------------------------------------------------------
    def _find_app(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            for app in pyatspi.Registry.getDesktop(0):
                try:
                    if app is not None and app.get_process_id() == self.pid:
                        return app
                except Exception:
                    continue
            time.sleep(0.5)
        sys.exit("program not found on the accessibility bus")

    def frame(self):
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            # The window is a plain widget: AT-SPI calls it a filler rather than a frame.
            if child is not None and self.showing(child):
                return child
        return None

    @staticmethod
    def showing(node):
        try:
            return node.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def walk_tree(self, node, visit, depth=0, hidden=False):
        try:
            count = node.childCount
        except Exception:
            return
        for index in range(min(count, 400)):
            try:
                child = node.getChildAtIndex(index)
            except Exception:
                continue
            if child is None or not (hidden or self.showing(child)):
                continue
            if visit(child, depth):
                return True
            if self.walk_tree(child, visit, depth + 1, hidden):
                return True
        return False

    def find(self, name, roles=None, root=None, hidden=False):
        found = []

        def visit(node, _depth):
            try:
                if node.name == name and (roles is None or node.getRole() in roles):
                    found.append(node)
                    return True
            except Exception:
                pass
            return False

        self.walk_tree(root or self.frame(), visit, hidden=hidden)
        return found[0] if found else None

    def focused(self):
        """The control with the keyboard. Qt marks a view's current item focused whether or not
        the view has the keyboard, so an item counts only inside a view that has it."""
        found = []

        def visit(node, _depth):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                found.append(node)
            return False

        self.walk_tree(self.frame(), visit)
        items = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)
        for node in reversed(found):
            if node.getRole() not in items:
                return node
            parent = node.parent
            while parent is not None and parent.getRole() in items:
                parent = parent.parent
            if parent is not None and parent.getState().contains(pyatspi.STATE_FOCUSED):
                return node
        return None

    def layer_of(self, node):
        """The window's direct child that holds node: the page, or a dialog's barrier."""
        frame = self.frame()
        path = []
        while node is not None:
            try:
                parent = node.parent
            except Exception:
                return None
            if parent is None:
                return None
            if parent == frame:
                return node.getIndexInParent()
            path.append(node)
            node = parent
        return None

    def open_layers(self):
        """Indexes of the window's children that show: the page first, a dialog's barrier above it."""
        frame = self.frame()
        return [i for i in range(frame.childCount) if self.showing(frame.getChildAtIndex(i))]

    @staticmethod
    def describe(node):
        if node is None:
            return "nothing"
        try:
            return f"[{node.getRoleName()}] {node.name!r}"
        except Exception:
            return "gone"

    # --- the user's hands --------------------------------------------------------------------
    def key(self, *keys, wait=0.35):
        subprocess.run(["xdotool", "key", "--delay", "90", *keys], check=True)
        time.sleep(wait)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
        time.sleep(0.3)

    def press(self, name, roles=(pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PAGE_TAB)):
        node = self.find(name, roles)
        if node is None:
            self.fault(f"no control named {name!r} to press")
            return False
        if node.getRole() == pyatspi.ROLE_PAGE_TAB:
            node.queryAction().doAction(0)
        else:
            # Focus, then Space, as a keyboard user does; an action called through AT-SPI would
            # wait for a file dialog's own loop to end.
            node.queryComponent().grabFocus()
            time.sleep(0.3)
            self.key("space")
        time.sleep(1)
        return True

    def shot(self, name):
        path = f"{self.out}/{self.prefix}_{name}.png"
        subprocess.run(["import", "-window", "root", path], check=True)
        print(f"shot {path}")

    def fault(self, text):
        self.faults.append(text)
        print(f"FAULT: {text}")

    def note(self, text):
        print(f"  {text}")

    # --- one dialog --------------------------------------------------------------------------
    def dialog_layer(self):
        layers = self.open_layers()
        return layers[-1] if len(layers) > 1 and self.page_layer in layers and layers[-1] != self.page_layer else None

    def check_dialog(self, name, opener, max_stops=12, enter=None):
        """opener() opens the dialog; enter, if given, is (what to do before Enter, what must hold after)."""
        opener()
        time.sleep(0.8)
        layer = self.dialog_layer()
        if layer is None:
            self.fault(f"{name}: did not open ({self.open_layers()})")
            return
        self.shot(f"{name}")
        start = self.focused()
        stops = [self.describe(start)]
        if self.layer_of(start) != layer:
            self.fault(f"{name}: opened with the keyboard outside it on {stops[0]}")
        # Tab round: back to the first stop within max_stops presses, never on the page.
        for _ in range(max_stops):
            self.key("Tab", wait=0.25)
            now = self.focused()
            if self.layer_of(now) != layer:
                self.fault(f"{name}: Tab took the keyboard out to {self.describe(now)}")
                break
            if now == start:
                break
            stops.append(self.describe(now))
        else:
            self.fault(f"{name}: Tab did not come round in {max_stops} presses")
        self.note(f"{name}: Tab stops {' -> '.join(stops)}")
        back = []
        for _ in range(len(stops)):
            self.key("shift+Tab", wait=0.25)
            now = self.focused()
            if self.layer_of(now) != layer:
                self.fault(f"{name}: Shift+Tab took the keyboard out to {self.describe(now)}")
                break
            back.append(self.describe(now))
        if back and back[-1] != stops[0]:
            self.fault(f"{name}: Shift+Tab did not come round: {back}")
        # Keys the page would take: none may act behind the dialog.
        for probe in ("F5", "ctrl+f"):
            self.key(probe, wait=0.4)
            if self.layer_of(self.focused()) != layer or self.dialog_layer() != layer:
                self.fault(f"{name}: {probe} reached the page ({self.describe(self.focused())})")
        self.key("Escape", wait=0.6)
        if self.dialog_layer() is not None:
            self.fault(f"{name}: Esc from its first control did not close it")
            self.key("Escape", wait=0.6)
            return
        # Esc from every other control.
        for position in range(1, len(stops)):
            opener()
            time.sleep(0.8)
            if self.dialog_layer() is None:
                self.fault(f"{name}: did not open again")
                return
            for _ in range(position):
                self.key("Tab", wait=0.2)
            where = self.describe(self.focused())
            self.key("Escape", wait=0.6)
            if self.dialog_layer() is not None:
                self.fault(f"{name}: Esc on {where} did not close it")
                self.key("Escape", wait=0.6)
        self.note(f"{name}: Esc closed it from each of its {len(stops)} controls")
        if enter:
            prepare, holds, what = enter
            opener()
            time.sleep(0.8)
            prepare()
            self.shot(f"{name}_before_enter")
            self.key("Return", wait=0.5)
            # Saving is awaited: the dialog closes once the store has written.
            for _ in range(10):
                if self.dialog_layer() is None:
                    break
                time.sleep(0.5)
            if self.dialog_layer() is not None:
                self.fault(f"{name}: Enter did not confirm")
                self.shot(f"{name}_after_enter")
                self.key("Escape", wait=0.6)
            elif not holds():
                self.fault(f"{name}: Enter closed it but {what} does not hold")
            else:
                self.note(f"{name}: Enter confirmed: {what}")
        focus = self.focused()
        if self.layer_of(focus) != self.page_layer:
            self.fault(f"{name}: after closing, the keyboard is on {self.describe(focus)}")
        else:
            self.note(f"{name}: the keyboard went back to {self.describe(focus)}")

    def check_file_dialog(self, name, button):
        """A backup's file dialog is a window of its own: Esc closes it, and the keyboard comes
        back to the button that opened it."""
        self.press(button)
        time.sleep(1.5)
        self.shot(name)
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid), "--name", "."],
                                 capture_output=True, text=True).stdout.split()
        self.note(f"{name}: {len(windows)} visible windows of the program while its file dialog is open")
        self.key("Escape", wait=1)
        after = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid), "--name", "."],
                               capture_output=True, text=True).stdout.split()
        if len(after) >= len(windows) and len(windows) > 1:
            self.fault(f"{name}: Esc did not close the file dialog")
            return
        focus = self.focused()
        if self.describe(focus) != f"[push button] {button!r}":
            self.fault(f"{name}: after the file dialog the keyboard is on {self.describe(focus)}")
        else:
            self.note(f"{name}: Esc closed the file dialog, the keyboard is back on {button!r}")

    # --- the walks ---------------------------------------------------------------------------
    def go_to_tab(self, name):
        self.press(name)
        time.sleep(1)

    def focus_row(self, name):
        """The keyboard on a saved device's row: into the list, then Down until it is there."""
        tree = self.find("Grupos e dispositivos salvos")
        if tree is None:
            self.fault("no list of saved devices")
            return False
        tree.queryComponent().grabFocus()
        time.sleep(0.3)
        self.key("Home", wait=0.2)
        for _ in range(20):
            if name in self.describe(self.focused()):
                return True
            self.key("Down", wait=0.2)
        self.fault(f"no row {name!r} reached with Down")
        return False

    def activate(self):
        # The window manager may leave the new window without the keyboard; a user clicks it.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zira Device Discovery$",
                        "windowactivate", "--sync", "windowfocus", "--sync"], check=False)
        time.sleep(0.5)

    def walk(self):
        self.activate()
        self.page_layer = self.open_layers()[0]
        self.shot("start")
        # The discovery tab: a scan, the found row's details and its "Adicionar" dialog.
        self.key("F5", wait=4)
        self.shot("scanned")
        self.key("ctrl+f")
        self.key("Down")

        def details():
            self.key("ctrl+f")
            self.key("Down")
            self.key("Return", wait=0.8)

        self.check_dialog("details", details)

        def add_found():
            self.key("ctrl+f")
            self.key("Down")
            self.key("Menu")
            self.key("Down", "Down", "Return")

        # The found device is saved already (the seed has its address): "Salvar" and Enter are
        # refused with a banner, which the screenshots show; the Enter check is elsewhere.
        self.check_dialog("add_found", add_found)
        self.check_dialog("diagnosis", lambda: self.press("Diagnóstico da busca"))

        # "Meus Dispositivos".
        self.go_to_tab("Meus Dispositivos")
        self.shot("my_devices")
        self.check_dialog("new_group", lambda: self.press("Novo Grupo"), enter=(
            lambda: self.type("Deposito"), lambda: self.find("Deposito", hidden=True) is not None, "the group Deposito is listed"))
        self.check_dialog("manual_add", lambda: self.press("Adicionar Dispositivo"), enter=(
            lambda: (self.type("Medidor Novo"), self.key("Tab"), self.type("127.0.0.2")),
            lambda: self.find("Medidor Novo", hidden=True) is not None, "the device Medidor Novo is listed"))

        def edit():
            self.focus_row("PDU Rack 1")
            self.key("F2", wait=0.8)

        self.check_dialog("edit", edit, enter=(
            lambda: (self.key("ctrl+a"), self.type("PDU Rack Um")),
            lambda: self.find("PDU Rack Um", hidden=True) is not None, "the device is renamed"))

        def delete():
            self.focus_row("Medidor Portaria")
            self.key("Delete", wait=0.8)

        self.check_dialog("delete", delete)

        def row_menu(row, entry_downs):
            def opener():
                self.focus_row(row)
                self.key("Return", wait=0.6)
                self.key(*(["Down"] * entry_downs), "Return", wait=0.8)
            return opener

        # A device's menu: "Editar", "Mover para", "Histórico", "Remover"; a group's: its name,
        # export, deletion.
        for label, row, downs in (("move", "Inversor Telhado", 2), ("history", "Inversor Telhado", 3),
                                  ("group_edit", "Portaria", 1), ("group_export", "Portaria", 2),
                                  ("group_delete", "Portaria", 3)):
            self.check_dialog(label, row_menu(row, downs))

        self.check_dialog("discard", lambda: self.press("Descartar"))
        for name, button in (("import", "Importar Backup"), ("export", "Exportar Backup")):
            self.check_file_dialog(name, button)
        return self.faults

    def sizes(self):
        """The window and its tallest dialogs on this screen: screenshots, and whether each fits."""
        self.activate()
        self.page_layer = self.open_layers()[0]
        frame = self.frame()
        window = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.note(f"window {window.width}x{window.height} at {window.x},{window.y}")
        self.shot("discovery")
        self.key("F5", wait=4)
        self.shot("discovery_scanned")

        def fits(name):
            layer = self.dialog_layer()
            if layer is None:
                self.fault(f"{name}: did not open")
                return
            card = self.frame().getChildAtIndex(layer).getChildAtIndex(0)
            box = card.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.note(f"{name}: {box.width}x{box.height} at {box.x},{box.y} in the window's "
                      f"{window.width}x{window.height} at {window.x},{window.y}")
            if box.y < window.y or box.y + box.height > window.y + window.height:
                self.fault(f"{name}: taller than the window, cut at top or bottom")
            self.shot(name)
            self.key("Escape", wait=0.6)

        self.key("ctrl+f")
        self.key("Down")
        self.key("Return", wait=0.8)
        fits("details")
        self.press("Diagnóstico da busca")
        fits("diagnosis")
        self.go_to_tab("Meus Dispositivos")
        self.shot("my_devices")
        self.press("Adicionar Dispositivo")
        time.sleep(0.8)
        fits("manual_add")
        if self.focus_row("Inversor Telhado"):
            self.key("Return", wait=0.6)
            self.key("Down", "Down", "Down", "Return", wait=1.5)
            fits("history")
        return self.faults

    def listing(self):
        """What a screen reader finds on each tab, by tools/atspi_tree.py, into the output folder."""
        self.activate()
        self.key("F5", wait=4)
        tool = f"{sys.path[0]}/atspi_tree.py"
        for tab, expected in (("Encontrar Dispositivos", ["Inversor-Telhado"]),
                              ("Meus Dispositivos", ["Inversor Telhado", "Usina Solar"])):
            self.go_to_tab(tab)
            time.sleep(1.5)
            args = ["/usr/bin/python3", tool, "--pid", str(self.pid), "--rows", "6"]
            for name in expected + list(PAGE_TABS):
                args += ["--expect", name]
            result = subprocess.run(args, capture_output=True, text=True)
            path = f"{self.out}/{self.prefix}_atspi_{'discovery' if tab == PAGE_TABS[0] else 'my_devices'}.txt"
            with open(path, "w", encoding="utf-8") as out:
                out.write(result.stdout + result.stderr)
            print(f"listing {path} ({'complete' if result.returncode == 0 else 'something missing'})")
            if result.returncode != 0:
                self.fault(f"{tab}: the listing missed something, see {path}")
        return self.faults

    def my_devices(self):
        self.activate()
        self.go_to_tab("Meus Dispositivos")
        return self.faults

    def tree(self):
        def visit(node, depth):
            print(f"{'  ' * depth}{self.describe(node)} idx={node.getIndexInParent()}")
            return False
        self.walk_tree(self.app, visit)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--mode", default="walk")
    parser.add_argument("--out", required=True)
    parser.add_argument("--prefix", default="walk")
    args = parser.parse_args()
    walker = Walker(args.pid, args.out, args.prefix)
    if args.mode == "hold":  # leaves the program running for a look by hand
        time.sleep(600)
        return 0
    if args.mode == "tree":
        walker.tree()
        return 0
    faults = getattr(walker, args.mode)()
    print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
