"""Closing the real program while a modal dialog is open: a close that does
not come from the user (SIGTERM) ends the dialog and closes normally; the
window's own close button does nothing behind the dialog; the borderless
reset gesture is not taken behind a dialog either."""

import ctypes
import ctypes.util
import os
import signal
import subprocess

from e2e_support import (APP_TITLE, E2ETestCase, block_page, centre, file_uri, log_tool, main,
                         placement_profile, read_ini, wait_for, write_ini)

PAGE = (0x3c, 0x5a, 0x78)
LINK = (0x78, 0x5a, 0x3c)
KEY = "k3Y9x7Q2w1"
ABOUT_CAPTION = "Info über Brevola"


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_window_close(display, window):
    """What a window manager sends for the close button of a window
    (WM_DELETE_WINDOW); returns False when libX11 cannot be loaded."""
    name = ctypes.util.find_library("X11")
    if name is None:
        return False
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        return False
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.l[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, int(window), 0, 0, ctypes.byref(event))
        x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)
    return True


class CloseWithDialog(E2ETestCase):

    def start_normal(self, extra_args=()):
        s = self.session
        page = s.write("start.htm", block_page("Startseite", [], background=PAGE))
        profile = s.path("profile.ini")
        write_ini(profile, [("Allgemein", [("Darstellung", 0)])])
        s.start(["INI=" + profile] + list(extra_args) + [page])
        s.wait_title("Startseite")
        s.wait_box(PAGE)
        return profile, page

    def about_windows(self):
        return self.session.visible_windows("--name", "^%s$" % ABOUT_CAPTION)

    def open_about(self):
        s = self.session
        s.focus()
        # F10 opens the first menu, Left wraps to the last one ("?"), whose
        # only entry is the about box.
        s.key("F10")
        s.key("Left")
        s.key("Down")
        s.key("Return")
        return wait_for(lambda: self.about_windows() and self.about_windows()[0],
                        what="the about box")

    def test_sigterm_ends_the_open_about_box_and_closes(self):
        s = self.session
        tool = log_tool()
        log = s.path("protokoll.bin")
        profile, page = self.start_normal(["LOG=%s|%s" % (log, KEY)])
        self.open_about()

        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)

        # The close ran: the window state is stored ...
        explorer = read_ini(profile).get("explorer", {})
        for key in ("x", "y", "cx", "cy", "maximize"):
            self.assertIn(key, explorer)
        # ... and the log ends with the end record.
        decoded = subprocess.run([tool, log, KEY], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=30, check=False)
        self.assertEqual(decoded.returncode, 0, decoded.stderr)
        lines = decoded.stdout.decode("utf-8", "replace").splitlines()
        self.assertTrue(lines[0].endswith('"*** Programmstart ***"'), lines)
        self.assertIn('"%s"' % file_uri(page), lines[1])
        self.assertTrue(lines[-1].endswith('"*** Programmende ***"'), lines)

    def test_close_button_does_nothing_behind_the_about_box(self):
        s = self.session
        self.start_normal()
        about = self.open_about()
        if not send_window_close(s.display, s.window):
            self.skipTest("libX11 cannot be loaded")
        # Handled in order: the close request before the key that ends the
        # box (OK has the focus).
        s.focus(about)
        s.key("Return")
        wait_for(lambda: not self.about_windows(), what="the about box to close")
        self.assertIsNone(s.proc.poll())
        self.assertEqual(s.visible_windows("--class", "^BREVOLA::MAIN$"), [s.window])

        # Without a dialog the same request closes the window.
        send_window_close(s.display, s.window)
        self.assertEqual(s.wait_exit(), 0)

    def test_reset_gesture_is_not_taken_behind_a_message_box(self):
        s = self.session
        page = s.write("randlos.htm", block_page(
            "Randlos-Seite", [("prog:Fehlt", LINK, 0, 0, 300, 150)], background=PAGE))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung", 0),
                                                             ("Randlos", 1)])]))
        settings = s.path("settings.ini")
        write_ini(settings, [("prog:Fehlt", [("Programm", s.path("gibt-es-nicht"))])])
        s.start(["INI=" + profile, "PARAM=" + settings, page])
        s.wait_title("Randlos-Seite")
        s.focus()
        s.click(*centre(s.wait_box(LINK)))

        def boxes():
            return [w for w in s.visible_windows("--name", "^%s$" % APP_TITLE) if w != s.window]
        box = wait_for(lambda: boxes() and boxes()[0], what="the message box")

        # Left Ctrl and a double-click on the page, away from the box.
        page_box = s.wait_box(PAGE)
        s.move(page_box[2] - 40, page_box[3] - 40)
        s.xdotool("keydown", "Control_L", "sleep", "0.1",
                  "click", "--repeat", "2", "--delay", "80", "1",
                  "sleep", "0.1", "keyup", "Control_L")
        s.focus(box)
        s.key("Return")
        wait_for(lambda: not boxes(), what="the message box to close")
        self.assertEqual(read_ini(profile)["allgemein"].get("randlos"), "1")
        self.assertIsNone(s.proc.poll())


if __name__ == "__main__":
    main()
