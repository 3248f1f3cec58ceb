"""The print preview of the real program: "Druckvorschau ..." from the file
menu prints the pane's page to a PDF file and shows its pages in a window of
its own. The PDF renderer is loaded only then: a program that never shows a
preview has not mapped it."""

import glob
import os

import dialog_support as ds
from e2e_support import E2ETestCase, hex_colour, main, placement_profile, wait_for, write_ini

PAGE = (0x2a, 0x70, 0x4c)
RENDERER = "libpoppler"


def mapped_libraries(pid):
    with open("/proc/%d/maps" % pid, encoding="utf-8", errors="replace") as f:
        return {line.split()[-1] for line in f if "/" in line}


class PrintPreview(E2ETestCase):

    def setUp(self):
        super().setUp()
        self.addCleanup(ds.assert_no_toolkit_complaints, self)

    def test_preview_window_shows_the_pages_of_the_page(self):
        s = self.session
        # Three blocks, each printed on a page of its own.
        blocks = "".join("<div style=\"page-break-after:always\">Block %d</div>" % i
                         for i in range(3))
        page = s.write("seite.htm",
                       "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                       "<title>Druckseite</title><style>html{background:%s;height:100%%}"
                       "</style></head><body>%s</body></html>\n" % (hex_colour(PAGE), blocks))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung", 0)])]))
        s.start(["INI=" + profile, page], accessible=True)
        s.wait_box(PAGE)

        renderer = [p for p in mapped_libraries(s.proc.pid) if RENDERER in os.path.basename(p)]
        self.assertEqual(renderer, [], "the PDF renderer is loaded before any preview")

        ds.open_by_menu(s, "Datei", "Druckvorschau ...")
        ds.wait_object(s, "label", "3 Seiten", timeout=60.0,
                       what="the preview window with three pages")
        self.assertTrue(ds.find(ds.objects(s), "frame", "Druckvorschau"),
                        "no window \"Druckvorschau\"")
        self.assertTrue([p for p in mapped_libraries(s.proc.pid)
                         if RENDERER in os.path.basename(p)],
                        "the preview shows without the PDF renderer mapped")

        # The printed file is the preview's own: it is gone once the
        # preview shows.
        wait_for(lambda: not glob.glob(os.path.join(s.tmp, "brevola-vorschau-*")),
                 what="the preview's PDF file to be removed")


if __name__ == "__main__":
    main()
