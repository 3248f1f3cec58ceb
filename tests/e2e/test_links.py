"""Links clicked in the real program: "prog:" starts the defined program and
the pane keeps its page, a listed document opens with the desktop's default
application, "app:ok" closes the window and the close stores the window
state and the address history in the profile file."""

import os

from e2e_support import (E2ETestCase, WINDOW_CX, WINDOW_CY, WINDOW_X, WINDOW_Y, centre,
                         block_page, file_uri, main, marker_script, placement_profile,
                         read_ini, read_marker, write_ini)

PROG_COLOUR = (0x12, 0x34, 0x56)
CLOSE_COLOUR = (0x56, 0x34, 0x12)
DOC_COLOUR = (0x20, 0x80, 0x40)
LEFT_BACKGROUND = (0xee, 0xdd, 0xcc)
RIGHT_BACKGROUND = (0xcc, 0xdd, 0xee)
TYPED_ADDRESS = "http://example.invalid/e2e-adresse.htm"


class ProgLinkAndClose(E2ETestCase):

    def run_layout(self, two_panes, close_link):
        s = self.session
        marker = s.path("marker.txt")
        script = marker_script(s, "bin/marker.sh", marker)
        page = s.write("links.htm", block_page(
            "Linkseite", [("prog:Marker", PROG_COLOUR, 0, 0, 400, 200),
                          (close_link, CLOSE_COLOUR, 0, 260, 400, 200)],
            background=LEFT_BACKGROUND))
        right = s.write("rechts.htm", block_page("Rechte Seite", [], background=RIGHT_BACKGROUND))
        profile = s.path("profile.ini")
        # A stored ratio of 30 %, which the close must store again.
        sections = placement_profile()
        sections[0][1].append(("Teiler", 30))
        write_ini(profile, sections)
        settings = s.path("settings.ini")
        write_ini(settings, [
            ("Allgemein", [("Darstellung", 1 if two_panes else 0), ("MitAdressenZeile", 1)]),
            ("prog:Marker", [("Programm", script), ("Parameter", 'eins "zwei drei"')]),
        ])
        args = ["INI=" + profile, "PARAM=" + settings, page]
        if two_panes:
            args.append(right)
        s.start(args)
        s.focus()
        prog_box = s.wait_box(PROG_COLOUR)
        if two_panes:
            right_box = s.wait_box(RIGHT_BACKGROUND)
            self.assertGreater(right_box[0], prog_box[2], "right pane is not right of the left")
        else:
            s.wait_title("Linkseite")

        # The click starts the defined program with its parameters. (With
        # two panes the left one is active from the start, so the window
        # shows what it showed when it became active; the click does not
        # activate it again.)
        title = s.title()
        s.click(*centre(prog_box))
        self.assertEqual(read_marker(marker), ["eins", "zwei drei"])
        self.assertEqual(s.title(), title)
        # The pane still shows the page with the link.
        self.assertEqual(s.find_box(PROG_COLOUR), prog_box)

        # An address typed into the address bar and taken with Enter.
        s.click(600, prog_box[1] - 22)
        s.type_text(TYPED_ADDRESS)
        s.key("Return")

        s.click(*centre(s.wait_box(CLOSE_COLOUR)))
        self.assertEqual(s.wait_exit(), 0)

        stored = read_ini(profile)
        explorer = stored.get("explorer", {})
        self.assertEqual(explorer.get("x"), str(WINDOW_X))
        self.assertEqual(explorer.get("y"), str(WINDOW_Y))
        self.assertEqual(explorer.get("cx"), str(WINDOW_CX))
        self.assertEqual(explorer.get("cy"), str(WINDOW_CY))
        self.assertEqual(explorer.get("maximize"), "0")
        if two_panes:
            ratio = explorer.get("teiler", "")
            self.assertRegex(ratio, r"^\d+\.\d\d$")
            self.assertAlmostEqual(float(ratio), 30.0, delta=0.5)
        else:
            self.assertEqual(explorer.get("teiler"), "30", "one pane must not touch the ratio")
        addresses = stored.get("adressen", {})
        self.assertEqual(addresses.get("count"), "1")
        self.assertEqual(addresses.get("0"), TYPED_ADDRESS)

    def test_one_pane(self):
        self.run_layout(two_panes=False, close_link="app:ok")

    def test_two_panes(self):
        # The command is recognised in any letter case.
        self.run_layout(two_panes=True, close_link="App:OK")


class ProgLinkForms(E2ETestCase):
    """Link forms as WebKit reports them: percent-encoded names, links that
    ask for a new window, listed programs with '#' arguments."""

    def start_page(self, blocks, settings_sections):
        s = self.session
        page = s.write("formen.htm", block_page("Formen", blocks, background=LEFT_BACKGROUND))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0)])] + settings_sections)
        s.start(["INI=" + profile, "PARAM=" + settings, page])
        s.wait_title("Formen")

    def test_name_with_umlaut_and_blank(self):
        s = self.session
        marker = s.path("marker.txt")
        script = marker_script(s, "bin/marker.sh", marker)
        self.start_page([("prog:Büro Nachricht", PROG_COLOUR, 0, 0, 400, 200)],
                        [("prog:Büro Nachricht", [("Programm", script),
                                                  ("Parameter", "grüße")])])
        box = s.click_box(PROG_COLOUR)
        self.assertEqual(read_marker(marker), ["grüße"])
        self.assertEqual(s.title(), "Formen")
        self.assertEqual(s.find_box(PROG_COLOUR), box)

    def test_link_asking_for_a_new_window(self):
        s = self.session
        marker = s.path("marker.txt")
        script = marker_script(s, "bin/marker.sh", marker)
        page = block_page("Formen", [("prog:Neu", PROG_COLOUR, 0, 0, 400, 200)],
                          background=LEFT_BACKGROUND)
        page = page.replace('<a id="b0"', '<a id="b0" target="_blank"')
        self.assertIn('target="_blank"', page)
        s.write("formen.htm", page)
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0)]),
                             ("prog:Neu", [("Programm", script), ("Parameter", "neu")])])
        s.start(["INI=" + profile, "PARAM=" + settings, s.path("formen.htm")])
        s.wait_title("Formen")
        box = s.click_box(PROG_COLOUR)
        self.assertEqual(read_marker(marker), ["neu"])
        self.assertEqual(s.title(), "Formen")
        self.assertEqual(s.find_box(PROG_COLOUR), box)
        # No second top-level window.
        self.assertEqual(len(s.visible_windows("--class", "BREVOLA")), 1)

    def test_listed_program_gets_hash_arguments(self):
        s = self.session
        marker = s.path("marker.txt")
        tool = marker_script(s, "bin/werkzeug.sh", marker)
        self.start_page([(file_uri(tool) + "#eins#zwei", PROG_COLOUR, 0, 0, 400, 200)],
                        [("Ext", [("Ext", ".pdf|sh")])])
        box = s.click_box(PROG_COLOUR)
        self.assertEqual(read_marker(marker), ["eins", "zwei"])
        self.assertEqual(s.title(), "Formen")
        self.assertEqual(s.find_box(PROG_COLOUR), box)


class ListedDocument(E2ETestCase):

    def test_opens_with_default_application(self):
        s = self.session
        marker = s.path("opened.txt")
        opener = marker_script(s, "bin/opener.sh", marker)
        s.write("data/applications/brevola-e2e-opener.desktop",
                "[Desktop Entry]\nType=Application\nName=E2E Opener\n"
                "Exec=%s %%f\nMimeType=text/plain;\nNoDisplay=true\nTerminal=false\n" % opener)
        s.write("config/mimeapps.list",
                "[Default Applications]\ntext/plain=brevola-e2e-opener.desktop\n")
        document = s.write("docs/notiz.txt", "Eine Notiz.\n")
        page = s.write("doc.htm", block_page(
            "Dokumentseite", [(file_uri(document), DOC_COLOUR, 0, 0, 400, 200)],
            background=LEFT_BACKGROUND))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0)]),
                             ("Ext", [("Ext", "pdf|.TXT")])])
        s.start(["INI=" + profile, "PARAM=" + settings, page])
        s.wait_title("Dokumentseite")
        box = s.wait_box(DOC_COLOUR)
        s.click(*centre(box))
        self.assertEqual(read_marker(marker), [os.path.realpath(document)])
        # The document did not load into the pane.
        self.assertEqual(s.title(), "Dokumentseite")
        self.assertEqual(s.find_box(DOC_COLOUR), box)

    def test_unlisted_document_loads_in_the_pane(self):
        s = self.session
        document = s.write("docs/seite.htm", block_page("Geladen", [], background=DOC_COLOUR))
        page = s.write("doc.htm", block_page(
            "Dokumentseite", [(file_uri(document), CLOSE_COLOUR, 0, 0, 400, 200)],
            background=LEFT_BACKGROUND))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0)]), ("Ext", [("Ext", ".txt")])])
        s.start(["INI=" + profile, "PARAM=" + settings, page])
        s.wait_title("Dokumentseite")
        s.click_box(CLOSE_COLOUR)
        s.wait_title("Geladen")
        s.wait_box(DOC_COLOUR)


if __name__ == "__main__":
    main()
