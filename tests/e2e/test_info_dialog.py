"""The page information dialog "Informationen" of the real program: opened
with the mouse from the menus of both layouts, its text read through AT-SPI
and compared with the text built here from the files themselves (their
dates and sizes), for plain pages, an inline frame, framesets of local
files, links and images on and off, an empty pane, a web page with its
response's dates, pages whose scripts try to see or answer the reading, and
a frame whose script never ends.

The dialog marks its text busy (AT-SPI state BUSY) while it reads the page;
a text is compared once it is no longer busy."""

import email.utils
import http.server
import json
import os
import signal
import struct
import subprocess
import time
import zlib

from e2e_support import (E2ETestCase, WebServer, block_page, centre, file_uri, main,
                         placement_profile, wait_for, write_ini)

CAPTION = "Informationen"
TEXT_NAME = "Informationstext"
MENU_ITEM = "Informationen..."

# Prints, as JSON, every accessible object of the process whose id is the
# first argument: role, name, the name of its top-level window and of its
# parent, the states the tests look at, its place on the screen and, for
# texts, the text.
ATSPI_QUERY = r"""
import json
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

pid = int(sys.argv[1])
dialog = sys.argv[2]
found = []

def visit(node, depth, window, parent, in_menus=False):
    if node is None or depth > 40:
        return
    try:
        role, name = node.get_role_name(), node.get_name() or ""
        if depth == 1:
            window = name
        entry = {"role": role, "name": name, "window": window, "parent": parent}
        if depth > 0:
            states = node.get_state_set()
            for key, state in (("showing", Atspi.StateType.SHOWING),
                               ("checked", Atspi.StateType.CHECKED),
                               ("busy", Atspi.StateType.BUSY)):
                entry[key] = bool(states.contains(state))
            r = node.get_extents(Atspi.CoordType.SCREEN)
            entry["rect"] = [r.x, r.y, r.width, r.height]
        if role == "text":
            text = node.get_text_iface()
            entry["text"] = text.get_text(0, text.get_character_count()) if text else None
        # Of the other windows only the menus are visited: the panes would
        # ask their web process, which does not answer while a script of
        # its page runs.
        in_menus = in_menus or role == "menu bar"
        leaf = window != dialog and depth >= 3 and not in_menus
        count = 0 if leaf else node.get_child_count()
    except Exception:
        return
    found.append(entry)
    for i in range(count):
        visit(node.get_child_at_index(i), depth + 1, window, name, in_menus)

# Calls to a process that does not answer (the web process of a page whose
# script is busy) give up soon; the program itself comes first and answers.
Atspi.set_timeout(1000, 0)
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is None or app.get_process_id() != pid:
            continue
    except Exception:
        continue
    Atspi.set_timeout(10000, 0)
    visit(app, 0, "", "")
    break
print(json.dumps(found))
"""


# --- The expected text ---------------------------------------------------------

def day_first(seconds):
    return time.strftime("%d.%m.%Y", time.localtime(seconds))


def day_first_time(seconds):
    return time.strftime("%d.%m.%Y %H:%M:%S", time.localtime(seconds))


def fit(text, size):
    """text as it fits a buffer of size bytes with its NUL, cut before the
    first character that does not fit whole."""
    data = text.encode("utf-8")
    if len(data) <= size - 1:
        return text
    return data[:size - 1].decode("utf-8", "ignore")


def image_text(src, size, width, height):
    return "%s [Größe=%s Byte, Breite=%d, Höhe=%d]" % (src, size, width, height)


def file_record(path, title, name="", links=(), images=()):
    """The record of a local page: dates and size from the file."""
    status = os.stat(path)
    return {"name": name, "url": file_uri(path), "title": fit(title, 1000),
            "modified": day_first(status.st_mtime), "updated": day_first(status.st_ctime),
            "last": day_first_time(status.st_mtime), "size": str(status.st_size),
            "links": list(links), "images": list(images)}


def file_image(path, width, height):
    return image_text(file_uri(path), str(os.path.getsize(path)), width, height)


def expected_text(records, links=False, images=False):
    """The dialog's text for records, with the lines ended as the dialog
    shows them (LF)."""
    lines = []
    for number, record in enumerate(records, 1):
        if number > 1:
            lines.append("")
        indent = ""
        if record["name"]:
            lines.append("%d. Frame" % number)
            indent = "  "
        for label, key in (("Name", "name"), ("Seite", "url"), ("Titel", "title"),
                           ("Modifikations-Datum", "modified"), ("Update-Datum", "updated"),
                           ("Zuletzt geändert", "last")):
            lines.append("%s%s = %s" % (indent, label, record[key]))
        lines.append("%sFilegröße = %s Byte" % (indent, record["size"]))
        if links and record["links"]:
            lines.append("*** Links ***")
            lines.extend("  " + link for link in record["links"])
        if images and record["images"]:
            lines.append("*** Bilder ***")
            lines.extend("  " + image for image in record["images"])
    return "".join(line + "\r\n" for line in lines).replace("\r\n", "\n")


def png(width, height):
    """A small PNG image of one colour."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x00" + b"\x30\x60\x90" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def coloured(title, colour, body="", script="", head=""):
    """A page of one background colour, so its place on the screen can be found."""
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title>%s"
            "<style>html,body{margin:0;height:100%%;background:#%02x%02x%02x}</style></head>"
            "<body>%s%s</body></html>\n"
            % (title, head, colour[0], colour[1], colour[2], body,
               "<script>%s</script>" % script if script else ""))


def frameset(title, layout, frames, onload=""):
    """A frameset page; frames are (name or None, address), layout the
    frameset's cols attribute."""
    parts = ["<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head>"
             "<frameset cols=\"%s\"%s>" % (title, layout,
                                          " onload=\"%s\"" % onload if onload else "")]
    for name, src in frames:
        parts.append("<frame%s src=\"%s\">" % (" name=\"%s\"" % name if name else "", src))
    parts.append("</frameset></html>\n")
    return "".join(parts)


# --- A web server that answers with known headers ------------------------------

WEB_PAGE = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vom Server</title>"
            "</head><body style=\"background:#2c7a4b\">"
            "<a href=\"/weiter.htm\">weiter</a></body></html>\n").encode("utf-8")
WEB_LAST_MODIFIED = "Wed, 03 Mar 2010 14:05:09 GMT"


class _WebHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(WEB_PAGE)))
        self.send_header("Last-Modified", WEB_LAST_MODIFIED)
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(WEB_PAGE)

    def log_message(self, *args):
        pass


# --- The tests ----------------------------------------------------------------

class InfoDialogBase(E2ETestCase):

    def start(self, pages, two_panes=False):
        s = self.session
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung",
                                                             1 if two_panes else 0)])]))
        s.start(["INI=" + profile] + list(pages), accessible=True)
        self.assertIsNotNone(s.accessible_names(), "AT-SPI is not available")

    def query(self):
        s = self.session
        result = subprocess.run(["/usr/bin/python3", "-c", ATSPI_QUERY, str(s.proc.pid), CAPTION],
                                env=s.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=60, check=False)
        if result.returncode != 0:
            raise AssertionError("AT-SPI query failed: " +
                                 result.stderr.decode("utf-8", "replace"))
        return json.loads(result.stdout.decode("utf-8"))

    def find(self, role, name, window=None, parent=None, nodes=None):
        for node in nodes if nodes is not None else self.query():
            if (node["role"] == role and node["name"] == name and node.get("showing") and
                    (window is None or node["window"] == window) and
                    (parent is None or node["parent"] == parent) and node.get("rect")):
                return node
        return None

    def click_node(self, node):
        x, y, width, height = node["rect"]
        self.session.click(x + width // 2, y + height // 2)

    def dialog_windows(self):
        return self.session.visible_windows("--name", "^%s$" % CAPTION)

    def open_info(self, menu="Datei"):
        """Opens the dialog with the mouse: the menu, then its entry."""
        s = self.session
        self.assertEqual(self.dialog_windows(), [])
        s.focus()
        title = wait_for(lambda: self.find("menu", menu), what="the menu " + menu)
        self.click_node(title)
        item = wait_for(lambda: self.find("menu item", MENU_ITEM, parent=menu),
                        what="the menu entry %s in %s" % (MENU_ITEM, menu))
        self.click_node(item)
        wait_for(lambda: self.find("dialog", CAPTION, window=CAPTION), what="the dialog")
        return wait_for(lambda: self.dialog_windows() and self.dialog_windows()[0],
                        what="the dialog window")

    def state(self):
        """(text object, {check box name: object}) of the open dialog."""
        nodes = self.query()
        text = self.find("text", TEXT_NAME, window=CAPTION, nodes=nodes)
        checks = {name: self.find("check box", name, window=CAPTION, nodes=nodes)
                  for name in ("Links", "Bilder")}
        return text, checks

    def read_text(self):
        """The dialog's text once it has been read."""
        def settled():
            text, _ = self.state()
            return text if text is not None and not text["busy"] else None
        return wait_for(settled, what="the information text to be read")["text"]

    def checks(self):
        _, checks = self.state()
        return {name: bool(node and node["checked"]) for name, node in checks.items()}

    def toggle(self, name):
        """Clicks a check box and waits until the click has been taken."""
        _, checks = self.state()
        before = checks[name]["checked"]
        self.click_node(checks[name])
        wait_for(lambda: self.state()[1][name]["checked"] != before,
                 what="the check box %s to change" % name)

    def close_with(self, key):
        s = self.session
        dialog = self.dialog_windows()[0]
        s.focus(dialog)
        s.key(key)
        wait_for(lambda: not self.dialog_windows(), what="the dialog to close")
        self.assertIsNone(s.proc.poll())

    def assert_text(self, expected):
        shown = self.read_text()
        self.assertEqual(shown, expected)


class OnePane(InfoDialogBase):

    def write_plain_page(self):
        s = self.session
        self.picture = s.path("bild.png")
        with open(self.picture, "wb") as f:
            f.write(png(3, 2))
        self.target = s.write("ziel.htm", coloured("Ziel", (1, 2, 3)))
        body = ("<p><a href=\"ziel.htm\">Ziel</a> <a href=\"\">leer</a> <a name=\"anker\">Anker</a>"
                " <a href=\"#oben\">oben</a> <a href=\"prog:Notiz\">Notiz</a></p>"
                "<img src=\"bild.png\" width=\"40\" height=\"20\"><img alt=\"ohne Adresse\">"
                "<img src=\"bild.png\" style=\"width:30px;height:12px\">"
                "<img src=\"fehlt.png\" width=\"5\" height=\"6\">"
                "<img src=\"bild.png\" width=\"40\" height=\"20\">"
                "<map name=\"karte\"><area shape=\"rect\" coords=\"0,0,5,5\" href=\"karte.htm\">"
                "</map><img src=\"bild.png\" usemap=\"#karte\" width=\"8\" height=\"9\">")
        self.page = s.write("seite.htm", coloured("Schöne Seite", (0x3a, 0x6e, 0xa5), body))
        # Modified long ago, its status changed now: the two dates differ.
        old = time.mktime((2010, 3, 7, 14, 5, 9, 0, 0, -1))
        os.utime(self.page, (old, old))
        page_uri = file_uri(self.page)
        links = [file_uri(self.target), page_uri + "#oben", "prog:Notiz",
                 file_uri(s.path("karte.htm"))]
        images = [file_image(self.picture, 40, 20), file_image(self.picture, 30, 12),
                  image_text(file_uri(s.path("fehlt.png")), "", 5, 6),
                  file_image(self.picture, 40, 20), file_image(self.picture, 8, 9)]
        return [file_record(self.page, "Schöne Seite", links=links, images=images)]

    def test_plain_page_links_and_images_on_and_off(self):
        s = self.session
        records = self.write_plain_page()
        self.start([self.page])
        s.wait_title("Schöne Seite")
        s.wait_box((0x3a, 0x6e, 0xa5))

        self.open_info()
        self.assertEqual(self.checks(), {"Links": False, "Bilder": False})
        plain = expected_text(records)
        self.assertIn("\nModifikations-Datum = 07.03.2010\n", plain)
        self.assertIn("\nZuletzt geändert = 07.03.2010 14:05:09\n", plain)
        self.assertNotIn("\nUpdate-Datum = 07.03.2010\n", plain)
        self.assert_text(plain)
        self.assertTrue(plain.startswith("Name = \nSeite = "), plain)

        self.toggle("Links")
        self.assert_text(expected_text(records, links=True))
        self.toggle("Bilder")
        self.assert_text(expected_text(records, links=True, images=True))
        self.toggle("Links")
        self.assert_text(expected_text(records, images=True))
        # Off again: the same text as at the opening.
        self.toggle("Bilder")
        self.assert_text(plain)
        self.toggle("Bilder")
        self.close_with("Escape")

        # Nothing is kept from one opening to the next; Enter ends it too.
        self.open_info()
        self.assertEqual(self.checks(), {"Links": False, "Bilder": False})
        self.assert_text(plain)
        # The check boxes answer their mnemonics.
        s.focus(self.dialog_windows()[0])
        s.key("alt+b")
        wait_for(lambda: self.checks()["Bilder"], what="Alt+B to check Bilder")
        self.assert_text(expected_text(records, images=True))
        self.close_with("Return")

    def test_text_reflects_the_page_at_each_reading(self):
        s = self.session
        # A click in the page renames its window and adds a link.
        page = s.write("wechsel.htm", coloured(
            "Wechsel", (0x4b, 0x2d, 0x7f),
            script="document.onmousedown = function () { window.name = 'umbenannt';"
                   " var a = document.createElement('a'); a.href = 'neu.htm';"
                   " document.body.appendChild(a); document.body.style.background = '#7f2d4b'; };"))
        self.start([page])
        s.wait_title("Wechsel")
        box = s.wait_box((0x4b, 0x2d, 0x7f))
        self.open_info()
        self.assert_text(expected_text([file_record(page, "Wechsel")], links=False))
        self.close_with("Escape")

        s.click(*centre(box))
        s.wait_box((0x7f, 0x2d, 0x4b))
        self.open_info()
        record = file_record(page, "Wechsel", name="umbenannt", links=[file_uri(s.path("neu.htm"))])
        self.assert_text(expected_text([record]))
        self.toggle("Links")
        self.assert_text(expected_text([record], links=True))
        self.close_with("Return")

    def test_page_with_one_inline_frame_describes_itself(self):
        s = self.session
        inner = s.write("innen.htm", coloured("Innen", (0x11, 0x88, 0x44),
                                              "<a href=\"ziel.htm\">z</a>"))
        # A title longer than its buffer: cut before the character that
        # would not fit whole.
        title = "Über " + "ä" * 600
        page = s.write("aussen.htm", coloured(
            title, (0x88, 0x44, 0x11),
            "<iframe name=\"innen\" src=\"innen.htm\" style=\"width:200px;height:100px\"></iframe>"
            "<a href=\"ziel.htm\">Ziel</a>"))
        self.start([page])
        s.wait_box((0x11, 0x88, 0x44))
        record = file_record(page, title, links=[file_uri(s.path("ziel.htm"))])
        self.assertEqual(len(record["title"].encode("utf-8")), 5 + 1 + 2 * 496)
        self.open_info()
        self.toggle("Links")
        self.assert_text(expected_text([record], links=True))
        self.close_with("Escape")

    def test_frames_the_page_wrote_into(self):
        # Inline frames that never loaded a document of their own: the
        # page's script gave them their titles and a link.
        s = self.session
        page = s.write("geschrieben.htm", coloured(
            "Geschrieben", (0x44, 0x11, 0x88),
            "<iframe name=\"a\"></iframe><iframe name=\"b\"></iframe>",
            script="frames[0].document.title = 'A';"
                   "frames[0].document.body.innerHTML = '<a href=\"http://ziel.invalid/\">z</a>';"
                   "frames[1].document.title = 'B';"))
        self.start([page])
        s.wait_box((0x44, 0x11, 0x88))
        self.open_info()
        self.toggle("Links")
        text = self.read_text()
        self.assertIn("1. Frame\n  Name = a\n  Seite = about:blank\n  Titel = A\n", text)
        self.assertIn("2. Frame\n  Name = b\n  Seite = about:blank\n  Titel = B\n", text)
        self.assertIn("http://ziel.invalid/", text)
        self.close_with("Escape")

    def test_frameset_of_three_named_frames(self):
        s = self.session
        colours = [(0xa0, 0x30, 0x30), (0x30, 0xa0, 0x30), (0x30, 0x30, 0xa0)]
        picture = s.path("bild.png")
        with open(picture, "wb") as f:
            f.write(png(4, 4))
        frames = [
            s.write("eins.htm", coloured("Eins", colours[0], "<a href=\"zwei.htm\">2</a>")),
            s.write("zwei.htm", coloured("Zwei", colours[1])),
            s.write("drei.htm", coloured("Drei", colours[2],
                                         "<img src=\"bild.png\" width=\"4\" height=\"4\">")),
        ]
        top = s.write("rahmen.htm", frameset("Rahmenseite", "33%,33%,*",
                                             [("links", "eins.htm"), ("mitte", "zwei.htm"),
                                              ("rechts", "drei.htm")]))
        self.start([top])
        s.wait_title("Rahmenseite")
        for colour in colours:
            s.wait_box(colour)
        records = [file_record(frames[0], "Eins", name="links", links=[file_uri(frames[1])]),
                   file_record(frames[1], "Zwei", name="mitte"),
                   file_record(frames[2], "Drei", name="rechts",
                               images=[file_image(picture, 4, 4)])]
        self.open_info()
        text = self.read_text()
        self.assertEqual(text, expected_text(records))
        # The top document's own address and title are in no record.
        self.assertNotIn("Rahmenseite", text)
        self.assertNotIn(file_uri(top) + "\n", text)
        self.toggle("Links")
        self.toggle("Bilder")
        self.assert_text(expected_text(records, links=True, images=True))
        self.close_with("Escape")

    def test_frameset_with_unnamed_second_frame_and_nested_frameset(self):
        s = self.session
        colours = [(0xc0, 0x50, 0x10), (0x10, 0xc0, 0x50), (0x50, 0x10, 0xc0), (0x90, 0x90, 0x10)]
        first = s.write("a.htm", coloured("A", colours[0]))
        second = s.write("b.htm", coloured("B", colours[1]))
        s.write("c1.htm", coloured("C1", colours[2], "<a href=\"a.htm\">a</a>"))
        s.write("c2.htm", coloured("C2", colours[3]))
        # The third frame is a frameset itself: described by its own
        # document, its frames are not visited.
        nested = s.write("c.htm", frameset("Innerer Satz", "50%,*",
                                           [("oben", "c1.htm"), ("unten", "c2.htm")]))
        top = s.write("satz.htm", frameset("Satz", "30%,30%,*",
                                           [("erster", "a.htm"), (None, "b.htm"),
                                            ("dritter", "c.htm")]))
        self.start([top])
        s.wait_title("Satz")
        for colour in colours:
            s.wait_box(colour)
        records = [file_record(first, "A", name="erster"),
                   file_record(second, "B"),
                   file_record(nested, "Innerer Satz", name="dritter")]
        self.open_info()
        text = self.read_text()
        self.assertEqual(text, expected_text(records))
        self.assertIn("\n\nName = \nSeite = %s\n" % file_uri(second), text)
        self.assertIn("\n\n3. Frame\n  Name = dritter\n", text)
        self.toggle("Links")
        self.assert_text(expected_text(records, links=True))
        self.close_with("Escape")

    def test_page_scripts_neither_see_nor_answer_the_reading(self):
        s = self.session
        # Each frame's own script watches every message and looks for the
        # reader's channel; what it sees shows in its title, and the first
        # message it sees turns it to another colour.
        seen_colour = (0xee, 0xdd, 0x11)
        watcher = ("var seen = [];"
                   "function mark(what) { seen.push(what); document.title = seen.join(' ');"
                   " document.body.style.background = '#eedd11'; }"
                   "addEventListener('message', function () { mark('gesehen'); }, true);"
                   "window.onmessage = function () { mark('onmessage'); };"
                   "if (window.webkit && window.webkit.messageHandlers &&"
                   "    window.webkit.messageHandlers.brevolaPageWalk) mark('Kanal');")
        colours = [(0x66, 0x22, 0x99), (0x22, 0x99, 0x66)]
        frames = [s.write("f%d.htm" % i, coloured("Rahmen %d" % i, colours[i], script=watcher))
                  for i in range(2)]
        # Once loaded, the top page asks the first frame in the reader's
        # form, with the position of the second: no frame answers such a
        # request, and the frame's own scripts see it.
        top = s.write("beobachtet.htm", frameset(
            "Beobachtet", "50%,*", [("a", "f0.htm"), ("b", "f1.htm")],
            onload="frames[0].postMessage({brevolaPageWalk: 'falsch', index: 1}, '*')"))
        self.start([top])
        s.wait_title("Beobachtet")
        s.wait_box(seen_colour)
        s.wait_box(colours[1])
        self.open_info()
        first = self.read_text()
        self.toggle("Links")
        second = self.read_text()
        self.close_with("Escape")
        self.open_info()
        third = self.read_text()
        self.close_with("Escape")

        # The top page's own request reached the first frame's scripts.
        records = [file_record(frames[0], "gesehen onmessage", name="a"),
                   file_record(frames[1], "Rahmen 1", name="b")]
        for text in (first, second, third):
            self.assertEqual(text, expected_text(records))


class TwoPanes(InfoDialogBase):

    def test_left_and_right_pane_from_their_menus(self):
        s = self.session
        colours = [(0xd0, 0x20, 0x70), (0x20, 0x70, 0xd0), (0x70, 0xd0, 0x20)]
        left_frames = [s.write("l1.htm", coloured("L1", colours[0])),
                       s.write("l2.htm", coloured("L2", colours[1]))]
        left = s.write("links.htm", frameset("Linke Seite", "50%,*",
                                             [("oben", "l1.htm"), ("unten", "l2.htm")]))
        right = s.write("rechts.htm", coloured("Rechte Seite", colours[2],
                                                "<a href=\"links.htm\">links</a>"))
        self.start([left, right], two_panes=True)
        for colour in colours:
            s.wait_box(colour)

        self.open_info("Linkes Fenster")
        self.assert_text(expected_text([file_record(left_frames[0], "L1", name="oben"),
                                        file_record(left_frames[1], "L2", name="unten")]))
        self.close_with("Escape")

        self.open_info("Rechtes Fenster")
        right_record = file_record(right, "Rechte Seite", links=[file_uri(left)])
        self.assert_text(expected_text([right_record]))
        self.toggle("Links")
        self.assert_text(expected_text([right_record], links=True))
        self.close_with("Return")

    def test_empty_pane_gives_an_empty_text(self):
        s = self.session
        colour = (0x45, 0x45, 0x90)
        left = s.write("nur-links.htm", coloured("Nur links", colour))
        # One start page: the right pane never loads anything.
        self.start([left], two_panes=True)
        s.wait_box(colour)
        self.open_info("Rechtes Fenster")
        self.assertEqual(self.read_text(), "")
        self.toggle("Links")
        self.assertEqual(self.read_text(), "")
        self.close_with("Escape")
        # The left pane is described as ever.
        self.open_info("Linkes Fenster")
        self.assert_text(expected_text([file_record(left, "Nur links")]))
        self.close_with("Escape")


class WebPage(InfoDialogBase):

    def setUp(self):
        super().setUp()
        self.server = WebServer(handler=_WebHandler)
        self.addCleanup(self.server.close)

    def test_dates_and_size_from_the_response(self):
        s = self.session
        url = self.server.origin + "/seite.htm"
        loaded_on = {day_first(time.time())}
        self.start([url])
        s.wait_title("Vom Server")
        s.wait_box((0x2c, 0x7a, 0x4b))
        self.open_info()
        text = self.read_text()
        loaded_on.add(day_first(time.time()))
        modified = email.utils.parsedate_to_datetime(WEB_LAST_MODIFIED).timestamp()
        expected = [expected_text([{
            "name": "", "url": url, "title": "Vom Server", "modified": day_first(modified),
            "updated": day, "last": day_first_time(modified), "size": str(len(WEB_PAGE)),
            "links": [], "images": []}]) for day in sorted(loaded_on)]
        self.assertIn(text, expected)
        self.close_with("Escape")


class BusyFrame(InfoDialogBase):

    def test_frame_whose_script_never_ends(self):
        s = self.session
        calm, busy = (0x1e, 0x5a, 0x3c), (0x5a, 0x1e, 0x3c)
        s.write("ruhig.htm", coloured("Ruhig", calm))
        # A press of the mouse button starts a script that never ends.
        s.write("endlos.htm", coloured("Endlos", busy,
                                       script="document.onmousedown = function () {"
                                              " for (;;) {} };"))
        top = s.write("beschaeftigt.htm", frameset("Beschäftigt", "50%,*",
                                                   [("ruhig", "ruhig.htm"),
                                                    ("endlos", "endlos.htm")]))
        self.start([top])
        s.wait_title("Beschäftigt")
        s.wait_box(calm)
        box = s.wait_box(busy)

        # Read while the page still answers: both frames.
        self.open_info()
        self.assertTrue(self.read_text().startswith("1. Frame\n  Name = ruhig\n"))
        self.close_with("Escape")

        s.click(*centre(box))
        self.open_info()
        # The reading gives up: an empty text, and the dialog still answers.
        self.assertEqual(self.read_text(), "")
        self.toggle("Bilder")
        self.assertEqual(self.read_text(), "")
        self.close_with("Escape")
        # So does the window: its menu opens the dialog again.
        self.open_info()
        self.assertEqual(self.read_text(), "")
        self.close_with("Return")

        # The window closes while a reading still waits for the page.
        self.open_info()
        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    main()
