"""Helpers of the dialog tests: the accessible objects of the running program
with their place on the screen and their states (read through AT-SPI), and
the main window's menu entries and toolbar buttons found from them, so that
clicks land on what a user would click."""

import json
import subprocess

from e2e_support import E2EError, centre, wait_for

# Prints one JSON object a line for every accessible object of the process
# whose id is the first argument: role, name, description, states, screen
# extents, the index path from the application and, for objects with text,
# their text. Exit status 3 when AT-SPI is not available.
ATSPI_OBJECTS = r"""
import json, sys
try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError):
    sys.exit(3)
pid = int(sys.argv[1])
STATES = {"enabled": Atspi.StateType.ENABLED, "sensitive": Atspi.StateType.SENSITIVE,
          "showing": Atspi.StateType.SHOWING, "visible": Atspi.StateType.VISIBLE,
          "selected": Atspi.StateType.SELECTED, "checked": Atspi.StateType.CHECKED,
          "focused": Atspi.StateType.FOCUSED, "active": Atspi.StateType.ACTIVE}

def walk(node, path, depth):
    if node is None or depth > 60:
        return
    try:
        role, name = node.get_role_name(), node.get_name() or ""
        description = node.get_description() or ""
        states = node.get_state_set()
        flags = sorted(k for k, v in STATES.items() if states.contains(v))
    except Exception:
        return
    text = None
    try:
        if node.get_text_iface() is not None:
            text = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except Exception:
        pass
    box = None
    try:
        # (Only of what shows: GTK complains about cells of lists that are
        # not realized, such as the address bar's closed list.)
        if "showing" in flags and node.get_component_iface() is not None:
            ext = node.get_extents(Atspi.CoordType.SCREEN)
            box = [ext.x, ext.y, ext.width, ext.height]
    except Exception:
        pass
    print(json.dumps({"role": role, "name": name, "description": description,
                      "states": flags, "box": box, "path": path, "text": text}))
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        walk(node.get_child_at_index(i), path + [i], depth + 1)

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is not None and app.get_process_id() == pid:
            walk(app, [], 0)
    except Exception:
        pass
"""


class Accessible:
    """One accessible object as it was when read."""

    def __init__(self, data):
        self.role = data["role"]
        self.name = data["name"]
        self.description = data["description"]
        self.states = set(data["states"])
        self.box = data["box"]
        self.path = tuple(data["path"])
        self.text = data["text"]

    @property
    def sensitive(self):
        return "sensitive" in self.states

    @property
    def showing(self):
        return "showing" in self.states

    def centre(self):
        x, y, w, h = self.box
        return centre((x, y, x + w, y + h))

    def __repr__(self):
        return "<%s %r %s>" % (self.role, self.name, sorted(self.states))


def objects(session):
    """Every accessible object of the running program, in tree order."""
    if session.bus_address is None:
        raise E2EError("no session bus: AT-SPI cannot be used")
    result = subprocess.run(["/usr/bin/python3", "-c", ATSPI_OBJECTS, str(session.proc.pid)],
                            env=session.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=60, check=False)
    if result.returncode == 3:
        raise E2EError("AT-SPI is not available (python3-gi with Atspi 2.0)")
    if result.returncode != 0:
        raise E2EError("AT-SPI query failed: " + result.stderr.decode("utf-8", "replace"))
    return [Accessible(json.loads(line))
            for line in result.stdout.decode("utf-8").splitlines() if line.strip()]


def below(items, parent):
    """The objects of items inside parent (by their index path)."""
    n = len(parent.path)
    return [o for o in items if len(o.path) > n and o.path[:n] == parent.path]


def find(items, role, name=None, showing=True):
    found = [o for o in items if o.role == role and (name is None or o.name == name)
             and (not showing or o.showing)]
    return found


def wait_object(session, role, name, inside=None, what=None, timeout=20.0):
    """Waits until an object of role and name shows (inside a dialog of the
    caption inside, when given) and returns it with the objects read."""
    def look():
        items = objects(session)
        scope = items
        if inside is not None:
            dialogs = find(items, "dialog", inside)
            if not dialogs:
                return None
            scope = below(items, dialogs[0])
        hits = find(scope, role, name)
        return (hits[0], items) if hits else None
    return wait_for(look, timeout=timeout, what=what or "%s %r" % (role, name))


def dialog_objects(session, caption):
    """The objects inside the shown dialog of caption; [] when none shows."""
    items = objects(session)
    dialogs = find(items, "dialog", caption)
    if not dialogs:
        return []
    return below(items, dialogs[0])


def wait_dialog(session, caption, timeout=20.0):
    wait_for(lambda: dialog_objects(session, caption), timeout=timeout,
             what="the dialog %r" % caption)
    return dialog_objects(session, caption)


def wait_no_dialog(session, caption, timeout=20.0):
    wait_for(lambda: not find(objects(session), "dialog", caption), timeout=timeout,
             what="the dialog %r to close" % caption)


def click_object(session, obj):
    session.click(*obj.centre())


def open_by_menu(session, popup, entry):
    """Opens the menu popup of the main window's menu bar with the mouse and
    clicks its entry."""
    title, _ = wait_object(session, "menu", popup)
    click_object(session, title)
    item, _ = wait_object(session, "menu item", entry)
    click_object(session, item)


def toolbar_buttons(session):
    """The buttons of the main window's top tool bar, left to right, each as
    (Accessible of its push button, its tooltip text)."""
    items = objects(session)
    bars = [o for o in find(items, "tool bar") if o.box and o.box[2] > o.box[3]]
    if not bars:
        raise E2EError("no horizontal tool bar: %r" % find(items, "tool bar", showing=False))
    bar = min(bars, key=lambda o: (o.box[1], o.box[0]))
    buttons = [o for o in below(items, bar) if o.role in ("push button", "toggle button")
               and o.showing]
    buttons.sort(key=lambda o: o.box[0])
    return buttons


def dialog_window(session, caption):
    """The X window of the shown dialog of caption (not the main window)."""
    def look():
        windows = [w for w in session.visible_windows("--name", "^%s$" % caption)
                   if w != session.window]
        return windows[0] if windows else None
    return wait_for(look, what="the window of the dialog %r" % caption)


def focus_dialog(session, caption):
    """Gives the dialog of caption the keyboard focus (there is no window
    manager to do it) and returns its window."""
    window = dialog_window(session, caption)
    session.focus(window)
    return window


# GTK's own accessibility objects of notebook pages ask for the tab of a
# page the notebook has just removed while a dialog with pages is destroyed
# (only once AT-SPI has looked at them, as these tests do).
KNOWN_ACCESSIBILITY_COMPLAINTS = ("gtk_notebook_get_tab_label: assertion 'list != NULL'",)


def assert_no_toolkit_complaints(test):
    """Fails when the program's output holds a GTK, GDK or GLib CRITICAL
    (a toolkit call with a wrong argument or a destroyed widget)."""
    lines = [line for line in test.session.output().splitlines()
             if "CRITICAL **" in line
             and not any(known in line for known in KNOWN_ACCESSIBILITY_COMPLAINTS)]
    test.assertEqual(lines, [], "the toolkit complained")
