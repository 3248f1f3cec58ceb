"""The window title of the real program: with one pane it follows the page
title at once ("Brevola" for a page without one); with two panes it shows the
title of the pane that became active last, as that pane had it then."""

import time

from e2e_support import (APP_TITLE, E2ETestCase, block_page, file_uri, main,
                         placement_profile, write_ini)

FIRST = (0x31, 0x41, 0x59)
SECOND = (0x26, 0x53, 0x58)
THIRD = (0x97, 0x93, 0x23)
LEFT = (0xd0, 0xe0, 0xc0)
RIGHT = (0xc0, 0xd0, 0xe0)
BUTTON = (0x84, 0x62, 0x64)
BUTTON_DONE = (0x33, 0x83, 0x27)

# Clicking the button block changes the page title and then the block's
# colour, so the colour tells that the new title exists.
RETITLE_SCRIPT = (
    "document.getElementById('b0').addEventListener('click', function (e) {"
    "  document.title = 'Rechts neu';"
    "  e.target.style.background = '#%02x%02x%02x';"
    "});" % BUTTON_DONE)


class OnePaneTitle(E2ETestCase):

    def test_follows_page_title(self):
        s = self.session
        third = s.write("drei.htm", block_page("Dritte Seite", [], background=THIRD))
        untitled = s.write("zwei.htm", block_page(
            None, [(file_uri(third), (0, 0, 0x80), 0, 0, 400, 200)], background=SECOND))
        first = s.write("eins.htm", block_page(
            "Erste Seite", [(file_uri(untitled), (0x80, 0, 0), 0, 0, 400, 200)],
            background=FIRST))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung", 0)])]))
        s.start(["INI=" + profile, first])
        s.wait_title("Erste Seite")
        s.click_box((0x80, 0, 0))
        s.wait_box(SECOND)
        s.wait_title(APP_TITLE)
        s.click_box((0, 0, 0x80))
        s.wait_title("Dritte Seite")
        s.wait_box(THIRD)


class TwoPaneTitle(E2ETestCase):

    def test_shows_title_of_activated_pane(self):
        s = self.session
        left = s.write("links.htm", block_page("Linke Seite", [], background=LEFT))
        right = s.write("rechts.htm", block_page(
            "Rechte Seite", [(None, BUTTON, 0, 0, 300, 150)], background=RIGHT,
            script=RETITLE_SCRIPT))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        # No settings file and no "Darstellung": two panes.
        s.start(["INI=" + profile, left, right])
        left_box = s.wait_box(LEFT)
        right_box = s.wait_box(RIGHT)
        button_box = s.wait_box(BUTTON)
        right_spot = ((right_box[0] + right_box[2]) // 2, button_box[3] + 100)
        left_spot = ((left_box[0] + left_box[2]) // 2, (left_box[1] + left_box[3]) // 2)

        s.click(*right_spot)
        s.wait_title("Rechte Seite")
        s.click(*left_spot)
        s.wait_title("Linke Seite")
        s.click(*right_spot)
        s.wait_title("Rechte Seite")

        # The active pane changes its title: the window keeps the old one.
        s.click((button_box[0] + button_box[2]) // 2, (button_box[1] + button_box[3]) // 2)
        s.wait_box(BUTTON_DONE)
        time.sleep(0.5)
        self.assertEqual(s.title(), "Rechte Seite")

        # Activated again, the pane shows its new title.
        s.click(*left_spot)
        s.wait_title("Linke Seite")
        s.click(*right_spot)
        s.wait_title("Rechts neu")


if __name__ == "__main__":
    main()
