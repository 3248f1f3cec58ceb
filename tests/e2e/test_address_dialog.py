"""The dialog "Adressenverwaltung" of the real program, opened through its
menu entry and its toolbar button in both layouts and worked with the
keyboard and the mouse: entries selected with Shift and Ctrl are removed
after the question "Möchten Sie die ausgewählten Einträge entfernen.
(Anzahl=n)" is answered with "Ja"; "Nein" keeps them; OK hands the rest to
the address bar, whose first entry becomes the selected one; Cancel and
Escape change nothing; a close from outside ends dialog and question."""

import os
import signal

import dialog_support as ds
from e2e_support import (E2ETestCase, block_page, main, placement_profile, read_ini, wait_for,
                         write_ini)

PAGE = (0x6a, 0x8c, 0x4e)
CAPTION = "Adressenverwaltung"
QUESTION_CAPTION = "Brevola"
DELETE = "Löschen ..."
QUESTION = "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=%d)"
WEB = "http://beispiel.invalid/d.htm"
# Stored in this order; the bar and the dialog sort them without regard to
# the case of the letters.
STORED = ["b.htm", "A.htm", WEB, "c.htm"]
SORTED = ["A.htm", "b.htm", "c.htm", WEB]


class AddressDialog(E2ETestCase):

    def setUp(self):
        super().setUp()
        # Checked after the test, while its output is still there.
        self.addCleanup(ds.assert_no_toolkit_complaints, self)

    def start(self, two_panes, addresses=STORED):
        s = self.session
        page = s.write("seite.htm", block_page("Seite", [], background=PAGE))
        profile = s.path("profile.ini")
        stored = [("Count", len(addresses))] + [(str(i), a) for i, a in enumerate(addresses)]
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung",
                                                              1 if two_panes else 0)]),
                                              ("Adressen", stored)]))
        # No settings file: the address bar is shown, the layout comes
        # from the profile (0 one pane, 1 two panes).
        s.start(["INI=" + profile, page], accessible=True)
        s.wait_box(PAGE)
        self.assertEqual(self.pane_count(), 2 if two_panes else 1)
        return profile

    def pane_count(self):
        return len(ds.find(ds.objects(self.session), "document web"))

    # What the user sees

    def bar(self):
        """The address bar's list and its selected entry."""
        items = ds.objects(self.session)
        combos = ds.find(items, "combo box")
        self.assertEqual(len(combos), 1, "one address bar expected")
        cells = [o for o in ds.below(items, combos[0]) if o.role == "table cell"]
        selected = [o.name for o in cells if "selected" in o.states]
        return [o.name for o in cells], selected

    def wait_bar(self, entries, selected):
        seen = []

        def check():
            seen[:] = [self.bar()]
            return seen[0] == (entries, selected)
        try:
            wait_for(check, what="the address bar's list")
        except AssertionError:
            self.fail("address bar shows %r, expected %r" % (seen[0], (entries, selected)))

    def rows(self):
        """The dialog's rows, which of them are selected, and whether
        "Löschen ..." is enabled."""
        items = ds.dialog_objects(self.session, CAPTION)
        cells = [o for o in items if o.role == "table cell"]
        buttons = ds.find(items, "push button", DELETE)
        self.assertEqual(len(buttons), 1, "no button %r in %r" % (DELETE, items))
        return ([o.name for o in cells], [o.name for o in cells if "selected" in o.states],
                buttons[0].sensitive)

    def wait_rows(self, entries, selected, delete_enabled):
        expected = (entries, selected, delete_enabled)
        seen = []

        def check():
            seen[:] = [self.rows()]
            return seen[0] == expected
        try:
            wait_for(check, what="the dialog's list")
        except AssertionError:
            self.fail("dialog shows %r, expected %r" % (seen[0], expected))

    def cell(self, name):
        cells = ds.find(ds.dialog_objects(self.session, CAPTION), "table cell", name)
        self.assertEqual(len(cells), 1, "row %r" % name)
        return cells[0]

    def button(self, caption, name):
        hits = ds.find(ds.dialog_objects(self.session, caption), "push button", name)
        self.assertEqual(len(hits), 1, "button %r in %r" % (name, caption))
        return hits[0]

    # Opening and answering

    def open(self, how):
        s = self.session
        if how == "menu":
            ds.open_by_menu(s, "Datei", "Adressenverwaltung ...")
        else:
            buttons = [b for b in ds.toolbar_buttons(s) if b.description == CAPTION]
            self.assertEqual(len(buttons), 1, "one toolbar button %r" % CAPTION)
            ds.click_object(s, buttons[0])
        ds.wait_dialog(s, CAPTION)

    def wait_question(self, count):
        s = self.session
        label, _ = ds.wait_object(s, "label", QUESTION % count, inside=QUESTION_CAPTION,
                                  what="the question with Anzahl=%d" % count)
        items = ds.dialog_objects(s, QUESTION_CAPTION)
        self.assertEqual(sorted(o.name for o in ds.find(items, "push button")), ["Ja", "Nein"])
        return label

    def wait_no_question(self):
        # The question shares its caption with the main window of the
        # two-pane layout: only the dialog counts.
        ds.wait_no_dialog(self.session, QUESTION_CAPTION)

    def ctrl_click(self, obj):
        x, y = obj.centre()
        self.session.xdotool("mousemove", x, y, "sleep", "0.05", "keydown", "Control_L",
                             "click", "1", "keyup", "Control_L")

    def shift_click(self, obj):
        x, y = obj.centre()
        self.session.xdotool("mousemove", x, y, "sleep", "0.05", "keydown", "Shift_L",
                             "click", "1", "keyup", "Shift_L")

    # Tests

    def test_one_pane_menu_and_toolbar_with_the_keyboard(self):
        s = self.session
        self.start(two_panes=False)
        self.wait_bar(SORTED, ["A.htm"])

        self.open("menu")
        # The list is a copy of the bar's, sorted; nothing is selected yet.
        self.wait_rows(SORTED, [], False)
        ds.focus_dialog(s, CAPTION)
        # The list has the focus, its cursor on the first entry: Space
        # selects it, Shift+Down extends the selection.
        s.key("space")
        self.wait_rows(SORTED, ["A.htm"], True)
        s.key("shift+Down")
        self.wait_rows(SORTED, ["A.htm", "b.htm"], True)
        s.key("Tab")
        s.key("Return")
        self.wait_question(2)
        # Escape answers "Nein": nothing changes, the selection stays.
        ds.focus_dialog(s, QUESTION_CAPTION)
        s.key("Escape")
        self.wait_no_question()
        self.wait_rows(SORTED, ["A.htm", "b.htm"], True)
        # Again, and Enter takes "Ja", the question's default.
        ds.focus_dialog(s, CAPTION)
        s.key("space")
        self.wait_question(2)
        ds.focus_dialog(s, QUESTION_CAPTION)
        s.key("Return")
        self.wait_no_question()
        self.wait_rows(["c.htm", WEB], [], False)
        # Escape cancels the dialog: the bar keeps every entry.
        ds.focus_dialog(s, CAPTION)
        s.key("Escape")
        ds.wait_no_dialog(s, CAPTION)
        self.wait_bar(SORTED, ["A.htm"])

        self.open("toolbar")
        self.wait_rows(SORTED, [], False)
        ds.focus_dialog(s, CAPTION)
        # End selects the last entry; Ctrl+Up moves on without selecting,
        # Ctrl+Space adds the entry there to the selection.
        s.key("End")
        self.wait_rows(SORTED, [WEB], True)
        s.key("ctrl+Up")
        s.key("ctrl+space")
        self.wait_rows(SORTED, ["c.htm", WEB], True)
        s.key("Tab")
        s.key("space")
        self.wait_question(2)
        ds.focus_dialog(s, QUESTION_CAPTION)
        s.key("Return")
        self.wait_no_question()
        self.wait_rows(["A.htm", "b.htm"], [], False)
        # Enter is OK: the bar gets the rest, its first entry selected.
        ds.focus_dialog(s, CAPTION)
        s.key("Return")
        ds.wait_no_dialog(s, CAPTION)
        self.wait_bar(["A.htm", "b.htm"], ["A.htm"])

    def test_two_panes_toolbar_and_menu_with_the_mouse(self):
        s = self.session
        profile = self.start(two_panes=True)
        # A selected entry other than the first, so OK visibly selects the
        # first one again: typed into the bar, Enter selects the entry.
        items = ds.objects(s)
        field = [o for o in ds.below(items, ds.find(items, "combo box")[0]) if o.role == "text"]
        ds.click_object(s, field[0])
        s.key("ctrl+a")
        s.type_text("C.HTM")
        s.key("Return")
        self.wait_bar(SORTED, ["c.htm"])

        self.open("toolbar")
        self.wait_rows(SORTED, [], False)
        ds.click_object(s, self.cell("b.htm"))
        self.wait_rows(SORTED, ["b.htm"], True)
        self.ctrl_click(self.cell(WEB))
        self.wait_rows(SORTED, ["b.htm", WEB], True)
        ds.click_object(s, self.button(CAPTION, DELETE))
        self.wait_question(2)
        ds.click_object(s, self.button(QUESTION_CAPTION, "Nein"))
        self.wait_no_question()
        self.wait_rows(SORTED, ["b.htm", WEB], True)
        ds.click_object(s, self.button(CAPTION, DELETE))
        self.wait_question(2)
        ds.click_object(s, self.button(QUESTION_CAPTION, "Ja"))
        self.wait_no_question()
        self.wait_rows(["A.htm", "c.htm"], [], False)
        ds.click_object(s, self.button(CAPTION, "OK"))
        ds.wait_no_dialog(s, CAPTION)
        self.wait_bar(["A.htm", "c.htm"], ["A.htm"])

        # Every entry removed (a range with Shift) and OK: the list is empty.
        self.open("menu")
        self.wait_rows(["A.htm", "c.htm"], [], False)
        ds.click_object(s, self.cell("A.htm"))
        self.shift_click(self.cell("c.htm"))
        self.wait_rows(["A.htm", "c.htm"], ["A.htm", "c.htm"], True)
        ds.click_object(s, self.button(CAPTION, DELETE))
        self.wait_question(2)
        ds.click_object(s, self.button(QUESTION_CAPTION, "Ja"))
        self.wait_no_question()
        self.wait_rows([], [], False)
        ds.click_object(s, self.button(CAPTION, "OK"))
        ds.wait_no_dialog(s, CAPTION)
        self.wait_bar([], [])

        # "Abbrechen" after removing: nothing changes (here: still empty,
        # and the close stores the empty list).
        self.open("toolbar")
        self.wait_rows([], [], False)
        ds.click_object(s, self.button(CAPTION, "Abbrechen"))
        ds.wait_no_dialog(s, CAPTION)
        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(read_ini(profile).get("adressen"), {"count": "0"})

    def test_typed_addresses_join_the_bar_in_order(self):
        s = self.session
        profile = self.start(two_panes=False)
        self.wait_bar(SORTED, ["A.htm"])

        def type_address(text):
            items = ds.objects(s)
            combo = ds.find(items, "combo box")[0]
            x, y, w, h = combo.box
            s.click(x + w // 3, y + h // 2)
            s.key("ctrl+a")
            s.type_text(text)
            s.key("Return")

        # A new address goes in where it belongs and is selected; a case
        # variant of a listed one selects that one and adds nothing.
        type_address("bb.htm")
        self.wait_bar(["A.htm", "b.htm", "bb.htm", "c.htm", WEB], ["bb.htm"])
        type_address("C.HTM")
        self.wait_bar(["A.htm", "b.htm", "bb.htm", "c.htm", WEB], ["c.htm"])
        type_address("0.htm")
        self.wait_bar(["0.htm", "A.htm", "b.htm", "bb.htm", "c.htm", WEB], ["0.htm"])
        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)
        stored = read_ini(profile).get("adressen", {})
        self.assertEqual([stored.get(str(i)) for i in range(6)],
                         ["0.htm", "A.htm", "b.htm", "bb.htm", "c.htm", WEB])

    def test_cancel_from_outside_ends_question_and_dialog(self):
        s = self.session
        profile = self.start(two_panes=False)
        self.open("toolbar")
        ds.click_object(s, self.cell("A.htm"))
        self.shift_click(self.cell(WEB))
        self.wait_rows(SORTED, SORTED, True)
        ds.click_object(s, self.button(CAPTION, DELETE))
        self.wait_question(4)
        # The close of a session: both boxes end as if cancelled (the
        # question as "Nein", the dialog without handing anything over),
        # then the program closes with the bar's list as it was, which the
        # profile holds already: it is left in the order it was stored in.
        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)
        stored = read_ini(profile).get("adressen", {})
        self.assertEqual(stored.get("count"), "4")
        self.assertEqual([stored.get(str(i)) for i in range(4)], STORED)


if __name__ == "__main__":
    main()
