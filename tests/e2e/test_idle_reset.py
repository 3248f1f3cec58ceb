"""The idle reset of a kiosk in the real program: after "Leerlauf" seconds
without input the pane is back at its home page with an empty history,
Back (the command and the page's history.back()) goes nowhere, cookies and
local storage are gone, open dialogs and message boxes close, the address
bar's edit text is empty while its list stays, and the log holds one record
of the reset. Input defers it; without the setting nothing happens."""

import os
import subprocess
import time

from e2e_support import (APP_TITLE, WebServer, E2ETestCase, STEP_TIMEOUT, block_page, centre, file_uri,
                         log_tool, main, placement_profile, wait_for, write_ini)

IDLE = 2
# Generous bound for a reset that is due: the idle time and then some.
RESET_TIMEOUT = IDLE + STEP_TIMEOUT
RECORD = "*** Leerlauf: Startseiten wiederhergestellt ***"
KEY = "5e1d2c3b4a"
ABOUT_CAPTION = "Info über Brevola"

HOME = (0x2a, 0x6e, 0x3c)
SECOND = (0x6e, 0x3c, 0x2a)
LINK = (0x3c, 0x2a, 0x6e)
LENGTH = (0x5a, 0x5a, 0x14)
JS_BACK = (0x14, 0x5a, 0x5a)
PROG = (0x5a, 0x14, 0x5a)
RIGHT_HOME = (0x46, 0x46, 0x78)
MARKED = (0x78, 0x46, 0x46)


def event_texts(tool, log, key):
    """The text field of every record of the log, read with brevola-log."""
    decoded = subprocess.run([tool, log, key], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=30, check=False)
    if decoded.returncode != 0:
        raise AssertionError("brevola-log: " + decoded.stderr.decode("utf-8", "replace"))
    texts = []
    for line in decoded.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split('";"')
        texts.append('";"'.join(fields[3:])[:-1] if len(fields) >= 4 else line)
    return texts


# Reads or focuses the edit field of the address bar (the text object of
# the combo box) through AT-SPI: argument 1 the process id, argument 2
# "text" (prints the field's text) or "focus".
ADDRESS_FIELD = r"""
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
pid, what = int(sys.argv[1]), sys.argv[2]

def find(node, role, depth=0):
    if node is None or depth > 60:
        return None
    if node.get_role_name() == role:
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), role, depth + 1)
        if found is not None:
            return found
    return None

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None or app.get_process_id() != pid:
        continue
    field = find(find(app, "combo box"), "text")
    if field is None:
        sys.exit(4)
    if what == "focus":
        sys.exit(0 if Atspi.Component.grab_focus(field) else 5)
    sys.stdout.write(Atspi.Text.get_text(field, 0, -1))
    sys.exit(0)
sys.exit(4)
"""


class IdleReset(E2ETestCase):

    def start(self, general=(("Leerlauf", IDLE),), extra_settings=(), accessible=False):
        """One pane with the home page: a link to the second page, a block
        that shows the history's length in the title and one that calls
        history.back(). Logged."""
        s = self.session
        second = s.write("zwei.htm", block_page("Zweite Seite", [], background=SECOND))
        self.home = s.write("start.htm", block_page(
            "Startseite", [(file_uri(second), LINK, 0, 0, 300, 150),
                           (None, LENGTH, 0, 200, 300, 100),
                           (None, JS_BACK, 0, 350, 300, 100)],
            background=HOME,
            script="document.getElementById('b1').onclick = function() {"
                   " document.title = 'Verlauf ' + history.length; };"
                   "document.getElementById('b2').onclick = function() { history.back(); };"))
        self.second = second
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0)] + list(general))] +
                  list(extra_settings))
        self.log = s.path("protokoll.bin")
        s.start(["INI=" + profile, "PARAM=" + settings, "LOG=%s|%s" % (self.log, KEY), self.home],
                accessible=accessible)
        s.wait_title("Startseite")
        s.focus()

    def records(self):
        return event_texts(log_tool(), self.log, KEY)

    def menu_back(self):
        """The command "Zurück" of the menu "Datei": its first entry that
        can be chosen, as "HTML-Seite anzeigen" cannot without an address
        bar."""
        s = self.session
        s.focus()
        s.key("F10")
        s.key("Down")
        s.key("Return")

    def length_in_title(self):
        s = self.session
        s.click(*centre(s.wait_box(LENGTH)))
        wait_for(lambda: s.title().startswith("Verlauf "), what="the history length")
        return int(s.title().split()[1])

    def test_idle_pane_goes_home_with_empty_history(self):
        s = self.session
        self.start()
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Zweite Seite")
        # Back works before the reset and leaves a history of two pages.
        self.menu_back()
        s.wait_title("Startseite")
        self.assertEqual(self.length_in_title(), 2)
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Zweite Seite")

        # No more input: home again, with a history of one page.
        s.wait_title("Startseite", timeout=RESET_TIMEOUT)
        self.assertEqual(self.length_in_title(), 1)
        # Neither the page's history.back() nor the command goes anywhere;
        # the link after them is the next navigation of the log.
        s.click(*centre(s.wait_box(JS_BACK)))
        self.menu_back()
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Zweite Seite")
        home, second = file_uri(self.home), file_uri(self.second)
        self.assertEqual(self.records(), [
            "*** Programmstart ***", home, second, home, second, RECORD, home, second])
        self.assertIsNone(s.proc.poll())

    def test_pane_resting_at_home_is_left_alone(self):
        s = self.session
        self.start()
        # Input, but the pane stays home: the reset drops data, no reload.
        s.click(*centre(s.wait_box(LENGTH)))
        s.wait_title("Verlauf 1")
        wait_for(lambda: RECORD in self.records(), timeout=RESET_TIMEOUT,
                 what="the record of the reset")
        # The page was not loaded again: its title is still the one its
        # script set.
        self.assertEqual(s.title(), "Verlauf 1")
        self.assertEqual(self.records(), ["*** Programmstart ***", file_uri(self.home), RECORD])

    def test_two_panes_each_go_home_or_rest(self):
        s = self.session
        second = s.write("zwei.htm", block_page("Zweite Seite", [], background=SECOND))
        left = s.write("links.htm", block_page(
            "Links", [(file_uri(second), LINK, 0, 0, 200, 150)], background=HOME))
        # The right pane keeps its home page; a click colours a block there.
        right = s.write("rechts.htm", block_page(
            "Rechts", [(None, LENGTH, 0, 0, 200, 150)], background=RIGHT_HOME,
            script="document.getElementById('b0').onclick = function() {"
                   " this.style.background = 'rgb(%d, %d, %d)'; };" % MARKED))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 1), ("Leerlauf", IDLE)])])
        self.log = s.path("protokoll.bin")
        s.start(["INI=" + profile, "PARAM=" + settings, "LOG=%s|%s" % (self.log, KEY),
                 left, right])
        s.focus()
        s.click(*centre(s.wait_box(LINK)))
        s.wait_box(SECOND)
        s.click(*centre(s.wait_box(LENGTH)))
        s.wait_box(MARKED)
        wait_for(lambda: RECORD in self.records(), timeout=RESET_TIMEOUT,
                 what="the record of the reset")
        s.wait_box(LINK)
        s.wait_no_box(SECOND)
        # The right pane was not loaded again.
        s.wait_box(MARKED)
        records = self.records()
        # The two start pages load side by side, in either order.
        self.assertEqual(records[0], "*** Programmstart ***")
        self.assertEqual(sorted(records[1:3]), sorted([file_uri(left), file_uri(right)]))
        self.assertEqual(records[3:], [file_uri(second), RECORD, file_uri(left)])

    def test_input_defers_the_reset(self):
        s = self.session
        # A longer idle time, so that a busy machine's pauses between two
        # inputs stay far below it.
        idle = IDLE + 1
        self.start(general=(("Leerlauf", idle),))
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Zweite Seite")
        box = s.wait_box(SECOND)
        # Two idle times of pointer motion, then two of key presses, an
        # input every quarter of a second.
        for moves in range(2 * idle * 4):
            s.move(box[0] + 400 + (moves % 2) * 40, box[1] + 300)
            time.sleep(0.25)
        for presses in range(2 * idle * 4):
            s.key("Shift_L")
            time.sleep(0.25)
        self.assertEqual(s.title(), "Zweite Seite")
        self.assertNotIn(RECORD, self.records())
        # Input stops: the reset comes.
        s.wait_title("Startseite", timeout=RESET_TIMEOUT)
        self.assertEqual(self.records().count(RECORD), 1)

    def test_cookies_and_storage_are_dropped(self):
        s = self.session
        www = s.dir("www")
        s.write("www/start.html", block_page("Web-Start", [("keks.html", LINK, 0, 0, 300, 150)],
                                             background=HOME))
        # Shows in its title what an earlier visit left, then leaves both.
        s.write("www/keks.html", block_page(
            None, [("start.html", LINK, 0, 0, 300, 150)], background=SECOND,
            script="var k = document.cookie.indexOf('besuch=1') >= 0 ? 'K1' : 'K0';"
                   "var l = localStorage.getItem('besuch') === '1' ? 'S1' : 'S0';"
                   "var t = sessionStorage.getItem('besuch') === '1' ? 'T1' : 'T0';"
                   "document.title = 'Besuch ' + k + ' ' + l + ' ' + t;"
                   "document.cookie = 'besuch=1; max-age=3600; path=/';"
                   "localStorage.setItem('besuch', '1');"
                   "sessionStorage.setItem('besuch', '1');"))
        server = WebServer(www)
        self.addCleanup(server.close)
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0), ("Leerlauf", IDLE)])])
        s.start(["INI=" + profile, "PARAM=" + settings, server.origin + "/start.html"])
        s.wait_title("Web-Start")
        s.focus()
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Besuch K0 S0 T0")
        # Kept from one page to the next ...
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Web-Start")
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Besuch K1 S1 T1")
        # ... and gone after the reset.
        s.wait_title("Web-Start", timeout=RESET_TIMEOUT)
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Besuch K0 S0 T0")

    def about_windows(self):
        return self.session.visible_windows("--name", "^%s$" % ABOUT_CAPTION)

    def message_boxes(self):
        s = self.session
        return [w for w in s.visible_windows("--name", "^%s$" % APP_TITLE) if w != s.window]

    def test_open_about_box_closes(self):
        s = self.session
        self.start()
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Zweite Seite")
        # F10 opens the first menu, Left wraps to the last one ("?").
        s.key("F10")
        s.key("Left")
        s.key("Down")
        s.key("Return")
        wait_for(self.about_windows, what="the about box")
        wait_for(lambda: not self.about_windows(), timeout=RESET_TIMEOUT,
                 what="the about box to close")
        s.wait_title("Startseite")
        self.assertIsNone(s.proc.poll())
        self.assertEqual(self.records().count(RECORD), 1)

    def test_message_box_of_a_program_start_closes(self):
        s = self.session
        self.start(extra_settings=[("prog:Fehlt", [("Programm", s.path("gibt-es-nicht"))])])
        # A program link on the second page: the start fails on its worker
        # thread, which waits while its message box is open.
        s.write("zwei.htm", block_page("Zweite Seite", [("prog:Fehlt", PROG, 0, 0, 300, 150)],
                                       background=SECOND))
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Zweite Seite")
        s.click(*centre(s.wait_box(PROG)))
        wait_for(self.message_boxes, what="the message box")
        wait_for(lambda: not self.message_boxes(), timeout=RESET_TIMEOUT,
                 what="the message box to close")
        s.wait_title("Startseite")
        # The worker went on: the same failure shows its box again.
        s.click(*centre(s.wait_box(LINK)))
        s.wait_title("Zweite Seite")
        s.click(*centre(s.wait_box(PROG)))
        box = wait_for(lambda: self.message_boxes() and self.message_boxes()[0],
                       what="the message box again")
        s.focus(box)
        s.key("Return")
        wait_for(lambda: not self.message_boxes(), what="the message box to close")
        self.assertIsNone(s.proc.poll())

    def address_field(self, what):
        s = self.session
        result = subprocess.run(["/usr/bin/python3", "-c", ADDRESS_FIELD, str(s.proc.pid), what],
                                env=s.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=60, check=False)
        if result.returncode != 0:
            raise AssertionError("address field through AT-SPI (%d): %s" % (
                result.returncode, result.stderr.decode("utf-8", "replace")))
        return result.stdout.decode("utf-8")

    def test_address_bar_edit_text_is_cleared_and_its_list_kept(self):
        s = self.session
        self.start(general=(("Leerlauf", IDLE), ("MitAdressenZeile", 1)), accessible=True)
        self.assertIsNotNone(s.accessible_names(), "AT-SPI is not available")
        self.address_field("focus")
        s.type_text("eins.htm")
        s.key("Return")
        # The entry just added stays in the field; the next text replaces it.
        s.key("ctrl+a")
        s.type_text("zwei.htm")
        wait_for(lambda: self.address_field("text") == "zwei.htm", what="the typed address")
        wait_for(lambda: RECORD in self.records(), timeout=RESET_TIMEOUT,
                 what="the record of the reset")
        wait_for(lambda: self.address_field("text") == "", what="an empty address field")
        # The list is kept: its one entry is stored at the close.
        os.kill(s.proc.pid, 15)
        self.assertEqual(s.wait_exit(), 0)
        with open(s.path("profile.ini"), encoding="utf-8") as f:
            stored = f.read()
        self.assertIn("Count=1", stored)
        self.assertIn("0=eins.htm\n", stored)
        self.assertNotIn("zwei.htm", stored)

    def test_no_reset_without_the_setting(self):
        s = self.session
        cases = [((), ""),
                 ((("Leerlauf", 0),), ""),
                 ((("Leerlauf", -5),),
                  'brevola: [Allgemein] Leerlauf: "-5" is negative; the idle reset is off\n')]
        for general, warning in cases:
            with self.subTest(general=general):
                self.start(general=general)
                s.click(*centre(s.wait_box(LINK)))
                s.wait_title("Zweite Seite")
                # Twice the idle time of the other tests.
                time.sleep(2 * IDLE + 1)
                self.assertEqual(s.title(), "Zweite Seite")
                self.assertNotIn(RECORD, self.records())
                s.stop_program()
                if warning:
                    self.assertIn(warning, s.output())
                else:
                    self.assertNotIn("Leerlauf", s.output())
                os.remove(self.log)


if __name__ == "__main__":
    main()
