"""Borderless mode of the real program and its way out: left Ctrl held and a
double-click clear the switch in the profile file, a message box says that
the next start is normal, and the program closes once it is dismissed."""

from e2e_support import (APP_TITLE, E2ETestCase, block_page, centre, main, placement_profile,
                         read_ini, wait_for, write_ini)

PAGE = (0x5a, 0x7b, 0x9c)
RESET_NOTE = "Bein nächsten Aufruf wird das Programms wieder normal gestartet."


class Borderless(E2ETestCase):

    def start_borderless(self, accessible=False):
        s = self.session
        page = s.write("randlos.htm", block_page("Randlos-Seite", [], background=PAGE))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung", 0),
                                                             ("Randlos", 1)])]))
        s.start(["INI=" + profile, page], accessible=accessible)
        s.wait_title("Randlos-Seite")
        box = s.wait_box(PAGE)
        return profile, box

    def dialogs(self):
        s = self.session
        return [w for w in s.visible_windows("--name", "^%s$" % APP_TITLE) if w != s.window]

    def test_no_bars_and_ctrl_double_click_resets(self):
        s = self.session
        profile, box = self.start_borderless(accessible=True)
        # No caption, menu or bars: the page fills the window.
        self.assertEqual((box[0], box[1]), (0, 0))

        s.focus()
        x, y = centre(box)
        s.move(x, y)
        s.xdotool("keydown", "Control_L", "sleep", "0.1",
                  "click", "--repeat", "2", "--delay", "80", "1",
                  "sleep", "0.1", "keyup", "Control_L")
        dialog = wait_for(lambda: self.dialogs() and self.dialogs()[0],
                          what="the message box titled " + APP_TITLE)
        # The switch is cleared while the box is shown; the program still runs.
        self.assertEqual(read_ini(profile)["allgemein"].get("randlos"), "0")
        self.assertIsNone(s.proc.poll())
        # Its text, read through AT-SPI (part of the test's packages).
        self.assertIsNotNone(s.accessible_names(), "AT-SPI is not available")

        def note_shown():
            names = s.accessible_names()
            return names if ("label", RESET_NOTE) in names else None
        try:
            names = wait_for(note_shown, what="the note in the message box")
        except AssertionError:
            self.fail("message box texts: %r" % s.accessible_names())
        self.assertIn(("dialog", APP_TITLE), names)
        self.assertIn(("push button", "OK"), names)

        s.focus(dialog)
        s.key("Return")
        self.assertEqual(s.wait_exit(), 0)
        stored = read_ini(profile)
        self.assertEqual(stored["allgemein"].get("randlos"), "0")
        self.assertEqual(stored["allgemein"].get("darstellung"), "0")
        self.assertEqual(stored["explorer"].get("cx"), "1000")

    def test_double_click_without_ctrl_does_nothing(self):
        s = self.session
        profile, box = self.start_borderless()
        s.focus()
        x, y = centre(box)
        s.xdotool("mousemove", x, y, "sleep", "0.1", "click", "--repeat", "2", "--delay", "80", "1")
        # Right Ctrl is not the gesture either.
        s.xdotool("keydown", "Control_R", "sleep", "0.1",
                  "click", "--repeat", "2", "--delay", "80", "1",
                  "sleep", "0.1", "keyup", "Control_R")
        # The program answers the next request, so both clicks are behind it.
        s.wait_title("Randlos-Seite")
        s.xdotool("sleep", "1")
        self.assertEqual(self.dialogs(), [])
        self.assertIsNone(s.proc.poll())
        self.assertEqual(read_ini(profile)["allgemein"].get("randlos"), "1")


if __name__ == "__main__":
    main()
