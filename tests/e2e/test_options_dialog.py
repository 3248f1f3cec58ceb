"""The options sheet "Einstellungen" of the real program, opened through its
menu entry and its toolbar button in both layouts and worked with the
keyboard and the mouse: what its pages show of the profile file, what OK
and "Übernehmen" store there (only pages that were shown), that
"Übernehmen" is enabled only after a change, that "Abbrechen" stores
nothing, that a changed extension list is used from the next click on a
document link on while the window settings wait for the next start, and
that a profile that cannot be written is reported without losing what the
user set."""

import os
import signal
import stat

import dialog_support as ds
from e2e_support import (E2ETestCase, block_page, centre, file_uri, main, marker_script,
                         placement_profile, read_ini, read_marker, wait_for, write_ini)

PAGE = (0x3e, 0x6d, 0x9a)
RIGHT = (0x9a, 0x6d, 0x3e)
DOC_LINK = (0x20, 0x80, 0x40)
CAPTION = "Einstellungen"
GENERAL = "Allgemein"
EXTENSIONS = "Dateierweiterungen"
ONE_PANE = "Fenster mit einem Anzeigebereich"
TWO_PANES = "Fenster mit zwei Anzeigebereiche"
GROUP = "Fensterdarstellung (wirksam erst nach einem Programmneustart)"
FULL_SCREEN = "Als Vollbild"
BORDERLESS = "Randlos (Zurücksetzen mit Strg+Doppelklick)"
NOTE = ("Für die unten angegebenen Dateierweiterungen wird das verknüpfte Programm "
        "aufgerufen.\nDie Dateierweiterungen können mit oder ohne Punkt angegeben.\n"
        "Zum Beispiel: .dot oder xls")
APPLY = "Übernehmen"
ADD = "Hinzufügen"
DELETE = "Löschen"
FAILURE = "Die Einstellungen konnten nicht gespeichert werden."


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def raw_section(path, section):
    """The key lines of section in the file, as written."""
    lines, inside = [], False
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                inside = line.strip().lower() == "[%s]" % section.lower()
            elif inside and line.strip():
                lines.append(line)
    return lines


class OptionsSheet(E2ETestCase):

    def setUp(self):
        super().setUp()
        # Checked after the test, while its output is still there.
        self.addCleanup(ds.assert_no_toolkit_complaints, self)

    def start(self, layout, extra=(), blocks=(), pages=1):
        """Starts with "Darstellung" = layout in the profile (0 one pane,
        anything else two) and no settings file, so every value comes from
        the profile."""
        s = self.session
        page = s.write("seite.htm", block_page("Seite", list(blocks), background=PAGE))
        args = [page]
        if pages == 2:
            args.append(s.write("rechts.htm", block_page("Rechts", [], background=RIGHT)))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung", layout)])] +
                                             list(extra)))
        s.start(["INI=" + profile] + args, accessible=True)
        s.wait_box(PAGE)
        self.assertEqual(self.pane_count(), 1 if layout == 0 else 2)
        return profile

    def pane_count(self):
        return len(ds.find(ds.objects(self.session), "document web"))

    # The sheet as the user sees it

    def items(self):
        return ds.dialog_objects(self.session, CAPTION)

    def one(self, role, name, items=None):
        hits = ds.find(self.items() if items is None else items, role, name)
        self.assertEqual(len(hits), 1, "%s %r: %r" % (role, name, hits))
        return hits[0]

    @staticmethod
    def enabled(items, name):
        """Whether the one shown button name is enabled; None when there is
        not exactly one."""
        hits = ds.find(items, "push button", name)
        return hits[0].sensitive if len(hits) == 1 else None

    def general(self):
        """(selected layout buttons, checked boxes, Apply enabled)."""
        items = self.items()
        radios = [o.name for o in ds.find(items, "radio button") if "checked" in o.states]
        checks = [o.name for o in ds.find(items, "check box") if "checked" in o.states]
        return radios, checks, self.enabled(items, APPLY)

    def extensions(self):
        """(entries, selected entries, the edit's text, "Hinzufügen" enabled,
        "Löschen" enabled, Apply enabled)."""
        items = self.items()
        cells = [o for o in items if o.role == "table cell" and o.showing]
        texts = ds.find(items, "text")
        return ([o.name for o in cells], [o.name for o in cells if "selected" in o.states],
                texts[0].text if len(texts) == 1 else None, self.enabled(items, ADD),
                self.enabled(items, DELETE), self.enabled(items, APPLY))

    def wait_state(self, read, expected, what):
        seen = []

        def check():
            seen[:] = [read()]
            return seen[0] == expected
        try:
            wait_for(check, what=what)
        except AssertionError:
            self.fail("%s is %r, expected %r" % (what, seen[0] if seen else None, expected))

    def wait_general(self, radios, checks, apply_enabled):
        self.wait_state(self.general, (radios, checks, apply_enabled), "the page " + GENERAL)

    def wait_extensions(self, entries, selected, edit, add, delete, apply_enabled):
        self.wait_state(self.extensions, (entries, selected, edit, add, delete, apply_enabled),
                        "the page " + EXTENSIONS)

    # Input

    def open(self, how):
        s = self.session
        if how == "menu":
            ds.open_by_menu(s, "Datei", "Einstellungen ...")
        else:
            buttons = [b for b in ds.toolbar_buttons(s) if b.description == CAPTION]
            self.assertEqual(len(buttons), 1, "one toolbar button %r" % CAPTION)
            ds.click_object(s, buttons[0])
        ds.wait_dialog(s, CAPTION)
        # The page that shows first is "Allgemein", with its texts.
        items = self.items()
        tabs = ds.find(items, "page tab", showing=False)
        self.assertEqual([t.name for t in tabs], [GENERAL, EXTENSIONS])
        self.assertEqual(sorted(o.name for o in ds.find(items, "radio button")),
                         sorted([ONE_PANE, TWO_PANES]))
        self.assertEqual(sorted(o.name for o in ds.find(items, "check box")),
                         sorted([BORDERLESS, FULL_SCREEN]))
        self.one("label", GROUP, items)
        self.assertEqual(sorted(o.name for o in ds.find(items, "push button")),
                         sorted(["Abbrechen", "OK", APPLY]))

    def click(self, role, name):
        ds.click_object(self.session, self.one(role, name))

    def show_tab(self, name):
        self.click("page tab", name)
        ds.wait_object(self.session, "page tab", name, inside=CAPTION)
        if name == EXTENSIONS:
            self.one("label", NOTE)
            self.one("label", "Dateierweiterung")

    def focus_sheet(self):
        ds.focus_dialog(self.session, CAPTION)

    def tab_to(self, role, name):
        """Moves the keyboard focus with Tab to the control role/name."""
        for _ in range(20):
            hits = [o for o in ds.find(self.items(), role, name) if "focused" in o.states]
            if hits:
                return
            self.session.key("Tab")
        self.fail("Tab does not reach %s %r" % (role, name))

    def close_sheet_and_wait(self):
        ds.wait_no_dialog(self.session, CAPTION)

    # Tests

    def test_one_pane_menu_keyboard_apply_then_cancel(self):
        s = self.session
        profile = self.start(layout=0)
        self.open("menu")
        self.wait_general([ONE_PANE], [], False)

        self.focus_sheet()
        self.tab_to("check box", FULL_SCREEN)
        s.key("space")
        self.wait_general([ONE_PANE], [FULL_SCREEN], True)
        # "Übernehmen" stores the page at once and is disabled again; the
        # extension list is not touched (its page was never shown).
        self.tab_to("push button", APPLY)
        s.key("space")
        self.wait_general([ONE_PANE], [FULL_SCREEN], False)
        stored = read_ini(profile)
        self.assertEqual(stored["allgemein"],
                         {"darstellung": "0", "randlos": "0", "vollbild": "1"})
        self.assertNotIn("ext", stored)

        # Ctrl+PageDown inside the page shows the extension list: empty,
        # both buttons disabled.
        self.tab_to("check box", BORDERLESS)
        s.key("ctrl+Next")
        self.wait_extensions([], [], "", False, False, False)
        self.one("label", NOTE)
        self.tab_to("text", None)
        s.type_text("xls")
        self.wait_extensions([], [], "xls", True, False, False)
        s.key("Tab")
        s.key("space")
        # Added as typed, selected; the edit keeps its text.
        self.wait_extensions(["xls"], ["xls"], "xls", True, True, True)
        s.key("shift+Tab")
        s.key("ctrl+a")
        s.type_text(".PDF")
        s.key("Tab")
        s.key("space")
        self.wait_extensions([".PDF", "xls"], [".PDF"], ".PDF", True, True, True)

        # Escape cancels: what was applied stays, nothing else is stored.
        before = read_text(profile)
        s.key("Escape")
        self.close_sheet_and_wait()
        self.assertEqual(read_text(profile), before)

    def test_one_pane_toolbar_mouse_extension_list_used_at_next_click(self):
        s = self.session
        marker = s.path("opened.txt")
        opener = marker_script(s, "bin/opener.sh", marker)
        s.write("data/applications/brevola-e2e-opener.desktop",
                "[Desktop Entry]\nType=Application\nName=E2E Opener\n"
                "Exec=%s %%f\nMimeType=text/plain;\nNoDisplay=true\nTerminal=false\n" % opener)
        s.write("config/mimeapps.list",
                "[Default Applications]\ntext/plain=brevola-e2e-opener.desktop\n")
        document = s.write("docs/notiz.txt", "Eine Notiz.\n")
        profile = self.start(layout=0, blocks=[(file_uri(document), DOC_LINK, 0, 0, 300, 150)])

        self.open("toolbar")
        self.wait_general([ONE_PANE], [], False)
        self.show_tab(EXTENSIONS)
        self.wait_extensions([], [], "", False, False, False)
        self.click("text", None)
        s.type_text("txt")
        self.click("push button", ADD)
        self.wait_extensions(["txt"], ["txt"], "txt", True, True, True)
        self.click("push button", "OK")
        self.close_sheet_and_wait()
        # Both pages were shown: both are stored, the entry as typed.
        stored = read_ini(profile)
        self.assertEqual(stored["allgemein"],
                         {"darstellung": "0", "randlos": "0", "vollbild": "0"})
        self.assertEqual(raw_section(profile, "Ext"), ["Ext=txt"])

        # The next click on a .txt link opens the document with its
        # application; the pane keeps its page.
        s.focus()
        box = s.wait_box(DOC_LINK)
        s.click(*centre(box))
        self.assertEqual(read_marker(marker), [os.path.realpath(document)])
        self.assertEqual(s.find_box(DOC_LINK), box)

        # Reopened, the entry shows with its dot. "Löschen" empties the
        # list; OK stores the key with an empty value.
        self.open("menu")
        self.show_tab(EXTENSIONS)
        self.wait_extensions([".txt"], [".txt"], "", False, True, False)
        self.click("push button", DELETE)
        self.wait_extensions([], [], "", False, False, True)
        self.click("push button", "OK")
        self.close_sheet_and_wait()
        self.assertEqual(raw_section(profile, "Ext"), ["Ext="])

        # From the next click on the document is not listed any more: it
        # loads into the pane.
        s.focus()
        s.click(*centre(box))
        s.wait_no_box(PAGE)
        self.assertEqual(read_marker(marker), [os.path.realpath(document)])

    def test_two_panes_no_layout_selected_and_layout_at_next_start(self):
        s = self.session
        # A stored layout that is neither 0 nor 1 starts two panes and
        # selects neither button.
        profile = self.start(layout=7, pages=2)
        self.open("menu")
        self.wait_general([], [], False)
        # The group still takes the focus (on its first button, which stays
        # unselected); Enter there is OK, and with no button chosen the
        # group stores -1.
        self.focus_sheet()
        self.tab_to("radio button", ONE_PANE)
        self.wait_general([], [], False)
        s.key("Return")
        self.close_sheet_and_wait()
        self.assertEqual(read_ini(profile)["allgemein"],
                         {"darstellung": "-1", "randlos": "0", "vollbild": "0"})
        self.assertNotIn("ext", read_ini(profile))

        self.open("toolbar")
        self.wait_general([], [], False)
        self.click("radio button", ONE_PANE)
        self.wait_general([ONE_PANE], [], True)
        self.click("push button", "OK")
        self.close_sheet_and_wait()
        self.assertEqual(read_ini(profile)["allgemein"]["darstellung"], "0")
        # The window keeps its layout until the next start.
        self.assertEqual(self.pane_count(), 2)

        # Shown again: the stored choice; the keyboard moves it back, and
        # "Abbrechen" stores nothing.
        self.open("menu")
        self.wait_general([ONE_PANE], [], False)
        self.focus_sheet()
        self.tab_to("radio button", ONE_PANE)
        s.key("Down")
        self.wait_general([TWO_PANES], [], True)
        self.click("push button", "Abbrechen")
        self.close_sheet_and_wait()
        self.assertEqual(read_ini(profile)["allgemein"]["darstellung"], "0")

        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)
        s.start(["INI=" + profile, s.path("seite.htm"), s.path("rechts.htm")], accessible=True)
        s.wait_box(PAGE)
        self.assertEqual(self.pane_count(), 1)

    def test_profile_that_cannot_be_written(self):
        s = self.session
        profile = self.start(layout=1, pages=2)
        before = read_text(profile)
        os.chmod(profile, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.open("toolbar")
        self.click("check box", BORDERLESS)
        self.wait_general([TWO_PANES], [BORDERLESS], True)

        def failure_box():
            for box in ds.find(ds.objects(s), "dialog", "Brevola"):
                labels = [o.name for o in ds.below(ds.objects(s), box) if o.role == "label"]
                if any(text.startswith(FAILURE) and profile in text for text in labels):
                    return box
            return None

        # "Übernehmen": the user is told, the change stays, Apply stays
        # enabled; standard error names the file.
        self.click("push button", APPLY)
        wait_for(failure_box, what="the message that the settings are not stored")
        self.assertIn("profile file %s is not written" % profile, s.output())
        ds.focus_dialog(s, "Brevola")
        s.key("Return")
        wait_for(lambda: not failure_box(), what="the message to close")
        self.wait_general([TWO_PANES], [BORDERLESS], True)

        # OK: the same message, and the sheet stays open with the change.
        self.click("push button", "OK")
        wait_for(failure_box, what="the message after OK")
        # A close from outside now ends the message and the sheet, and the
        # program closes normally.
        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(read_text(profile), before)


if __name__ == "__main__":
    main()
