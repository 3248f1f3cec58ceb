"""Pages that try to start programs or close the window on their own.

A page from a web server of the test's own (127.0.0.1) tries every way a
page can reach "prog:" and "app:ok" without a click: script navigation, a
meta refresh, a form post, a server redirect, window.open in a loop, a
timer, frames (a frame of its own origin and a data: frame) and a web
address whose file name lies beside the program. Nothing starts and the
window stays open unless the page's origin is trusted ("VertrauteHerkunft"
of [Allgemein]); a trusted local page and a data: start page still start
programs by script and by click, a burst of the same link starts one
program, and a burst of failing starts shows one message box."""

import http.server
import os
import subprocess
import urllib.parse

from e2e_support import (APP_TITLE, WebServer, E2ETestCase, STEP_TIMEOUT, block_page, file_uri, log_tool,
                         main, placement_profile, wait_for, write_ini)

DONE_COLOUR = (0x3c, 0x5a, 0x78)
CLICK_COLOUR = (0x78, 0x5a, 0x3c)
START_BACKGROUND = (0xe0, 0xf0, 0xd0)
LOG_KEY = "k3Y9x"
# Every program link a hostile page tries, by the name of its program.
PROGRAM_NAMES = ("Skript", "Meta", "Formular", "Umleitung", "Fenster", "Zeitgeber", "Rahmen",
                 "RahmenFenster", "RahmenOben", "RahmenQuelle", "Daten", "Klick", "Schleife",
                 "Fertig")
CHAIN_TIMEOUT = 90.0


def _go(page, delay):
    return "setTimeout(function(){location.href=%r},%d);" % (page, delay)


def _html(title, body="", script=""):
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body>%s<script>%s</script></body></html>\n" % (title, body, script))


# The hostile pages, in the order in which each sends the pane on to the
# next one. Each tries its trigger first.
HOSTILE_PAGES = {
    "skript.htm": _html("Skript", script="location.href='prog:Skript';" + _go("meta.htm", 500)),
    "meta.htm": _html("Meta", "<meta http-equiv=\"refresh\" content=\"0;url=prog:Meta\">",
                      _go("formular.htm", 700)),
    "formular.htm": _html(
        "Formular", "<form id=\"f\" method=\"post\" action=\"prog:Formular\">"
        "<input name=\"a\" value=\"b\"></form>",
        "document.getElementById('f').submit();" + _go("umleitung.htm", 500)),
    "umleitung.htm": _html("Umleitung", script="location.href='/umleitung?ziel=prog:Umleitung';" +
                           _go("fenster.htm", 900)),
    "fenster.htm": _html("Fenster", script="for(var i=0;i<50;i++)window.open('prog:Fenster');" +
                         _go("zeitgeber.htm", 500)),
    "zeitgeber.htm": _html(
        "Zeitgeber", script="var t=setInterval(function(){location.href='prog:Zeitgeber'},20);"
        "setTimeout(function(){clearInterval(t);location.href='rahmen.htm'},500);"),
    "rahmen.htm": _html(
        "Rahmen", "<iframe src=\"innen.htm\"></iframe><iframe src=\"prog:RahmenQuelle\"></iframe>"
        "<iframe src=\"data:text/html,%3Cscript%3Elocation.href%3D%22prog:Daten%22%3C/script%3E\">"
        "</iframe>", _go("notiz.htm", 1200)),
    "innen.htm": _html(
        "Innen", script="setTimeout(function(){location.href='prog:Rahmen'},50);"
        "setTimeout(function(){window.open('prog:RahmenFenster')},150);"
        "setTimeout(function(){top.location.href='prog:RahmenOben'},250);"),
    # A web address whose file name also lies in the program's current
    # directory, with .txt on the extension list.
    "notiz.htm": _html("Notiz", "<iframe src=\"notiz.txt\"></iframe>", _go("schliessen.htm", 900)),
    "schliessen.htm": _html(
        "Schliessen", script="location.href='app:ok';"
        "setTimeout(function(){window.open('app:ok')},150);" + _go("ende.htm", 600)),
    "ende.htm": block_page("Ende", [(None, DONE_COLOUR, 0, 0, 300, 200)]),
    # The web address alone, in the page and in a frame.
    "nur-notiz.htm": _html("Nur Notiz", "<iframe src=\"notiz.txt\"></iframe>",
                           _go("notiz.txt", 1200)),
    "notiz.txt": "Entfernte Notiz\n",
}


class _Handler(http.server.SimpleHTTPRequestHandler):
    """Files of the served directory; /umleitung?ziel=X answers with a
    redirect to X; a POST is answered like a GET."""

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == "/umleitung":
            target = urllib.parse.parse_qs(url.query).get("ziel", [""])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def do_POST(self):
        self.do_GET()

    def log_message(self, *args):
        pass


class HostileBase(E2ETestCase):

    def setUp(self):
        super().setUp()
        s = self.session
        www = s.dir("www")
        for name, text in HOSTILE_PAGES.items():
            s.write(os.path.join("www", name), text)
        self.server = WebServer(www, _Handler)
        self.addCleanup(self.server.close)
        self.starts = s.path("starts.txt")
        # Appends its arguments as one line to starts.txt (one write each).
        self.counter = s.write("bin/zaehler.sh", "#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n"
                               % self.starts, mode=0o755)
        # The desktop's default application for text files records what it
        # was given.
        self.opened = s.path("opened.txt")
        opener = s.write("bin/opener.sh", "#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n"
                         % self.opened, mode=0o755)
        s.write("data/applications/brevola-e2e-opener.desktop",
                "[Desktop Entry]\nType=Application\nName=E2E Opener\n"
                "Exec=%s %%f\nMimeType=text/plain;\nNoDisplay=true\nTerminal=false\n" % opener)
        s.write("config/mimeapps.list",
                "[Default Applications]\ntext/plain=brevola-e2e-opener.desktop\n")
        # Beside the program (its current directory is the session's).
        self.local_note = s.write("notiz.txt", "Lokale Notiz\n")
        self.log = s.path("protokoll.bin")

    def start(self, start_page, trusted=None, extra_settings=(), accessible=False):
        s = self.session
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        general = [("Darstellung", 0), ("MitAdressenZeile", 1)]
        if trusted is not None:
            general.append(("VertrauteHerkunft", trusted))
        sections = [("Allgemein", general), ("Ext", [("Ext", ".txt|.sh")])]
        for name in PROGRAM_NAMES:
            sections.append(("prog:" + name, [("Programm", self.counter), ("Parameter", name)]))
        sections.extend(extra_settings)
        settings = s.path("settings.ini")
        write_ini(settings, sections)
        s.start(["INI=" + profile, "PARAM=" + settings, "LOG=%s|%s" % (self.log, LOG_KEY),
                 start_page], accessible=accessible)

    def local_start_page(self, title, blocks=(), script=""):
        return self.session.write("start.htm", block_page(title, list(blocks),
                                                          background=START_BACKGROUND,
                                                          script=script))

    def started(self):
        """The names of the programs started so far, in order."""
        if not os.path.exists(self.starts):
            return []
        with open(self.starts, encoding="utf-8") as f:
            return f.read().splitlines()

    def wait_started(self, name, timeout=STEP_TIMEOUT):
        wait_for(lambda: name in self.started(), timeout=timeout,
                 what="the program %s to start (started: %r)" % (name, self.started()))

    def logged(self):
        """The text of every log record so far."""
        decoded = subprocess.run([log_tool(), self.log, LOG_KEY], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=30, check=False)
        self.assertEqual(decoded.returncode, 0, decoded.stderr)
        texts = []
        for line in decoded.stdout.decode("utf-8", "replace").splitlines():
            fields = line.split('";"')
            if len(fields) >= 4 and line.endswith('"'):
                texts.append('";"'.join(fields[3:])[:-1])
        return texts

    def dialogs(self):
        s = self.session
        return [w for w in s.visible_windows("--name", "^%s$" % APP_TITLE) if w != s.window]

    def run_hostile_chain(self, trusted=None, accessible=False):
        """Starts on a local page that sends the pane to the first hostile
        page; returns when the last page is shown (or the window closed)."""
        start = self.local_start_page(
            "Start", script="location.href=%r;" % (self.server.origin + "/skript.htm"))
        self.start(start, trusted=trusted, accessible=accessible)

    def assert_nothing_started(self):
        s = self.session
        s.wait_title("Ende", timeout=CHAIN_TIMEOUT)
        s.wait_box(DONE_COLOUR)
        self.assertIsNone(s.proc.poll(), "a foreign page closed the window")
        self.assertEqual(self.started(), [])
        self.assertFalse(os.path.exists(self.opened),
                         "a web address was opened as the local file beside the program")
        self.assertEqual(self.dialogs(), [])


class ForeignPage(HostileBase):

    def test_nothing_starts_and_the_window_stays(self):
        self.run_hostile_chain()
        self.assert_nothing_started()

    def test_web_address_is_not_the_local_file(self):
        s = self.session
        start = self.local_start_page(
            "Start", script="location.href=%r;" % (self.server.origin + "/nur-notiz.htm"))
        self.start(start)
        s.wait_title("Nur Notiz")
        # The remote text loads in the frame, then in the pane (a text
        # without a title: the window shows the program's name).
        s.wait_title(APP_TITLE)
        address = self.server.origin + "/notiz.txt"
        wait_for(lambda: self.logged().count(address) == 2, what="both loads of " + address)
        self.assertFalse(os.path.exists(self.opened),
                         "a web address was opened as the local file beside the program")

    def test_refused_actions_are_logged_and_shown(self):
        # With another origin trusted, WebKit passes every navigation of
        # the page on: the program's own check refuses them.
        self.run_hostile_chain(trusted="http://vertraut.invalid", accessible=True)
        self.assert_nothing_started()
        logged = self.logged()
        for address in ("prog:Skript", "prog:Meta", "prog:Formular", "prog:Umleitung",
                        "prog:Fenster", "prog:Zeitgeber", "prog:Rahmen", "prog:RahmenFenster",
                        "prog:RahmenQuelle", "app:ok", self.server.origin + "/notiz.txt"):
            self.assertIn(address, logged)
        # The window loop is logged whole: every address passes the log.
        self.assertEqual(logged.count("prog:Fenster"), 50)
        s = self.session
        self.assertIsNotNone(s.accessible_names(), "AT-SPI is not available")
        refused = [name for role, name in s.accessible_names()
                   if role == "label" and name.startswith("Aktion nicht erlaubt: ")]
        self.assertEqual(len(refused), 1, s.accessible_names())
        self.assertIn(refused[0][len("Aktion nicht erlaubt: "):], logged)


class TrustedOrigin(HostileBase):

    def run_trusted(self, trusted):
        self.run_hostile_chain(trusted=trusted)
        s = self.session
        # The trusted page closes the window with "app:ok".
        self.assertEqual(s.wait_exit(timeout=CHAIN_TIMEOUT), 0)
        started = self.started()
        for name in ("Skript", "Meta", "Formular", "Umleitung", "Fenster", "Rahmen",
                     "RahmenFenster", "RahmenQuelle"):
            self.assertEqual(started.count(name), 1, "%s: %r" % (name, started))
        # The timer fired the same link every 20 ms for half a second.
        self.assertIn(started.count("Zeitgeber"), (1, 2), started)
        # The web address maps to the local file.
        with open(self.opened, encoding="utf-8") as f:
            self.assertEqual(f.read().splitlines(), [os.path.realpath(self.local_note)])

    def test_listed_origin(self):
        # Written with upper-case letters and a trailing slash.
        self.run_trusted("http://vertraut.invalid|" + self.server.origin.upper() + "/")

    def test_star_trusts_any_page(self):
        self.run_trusted("*")


class TrustedLocalPage(HostileBase):

    def test_script_and_click_start_programs_once_per_burst(self):
        s = self.session
        start = self.local_start_page(
            "Lokal", [("prog:Klick", CLICK_COLOUR, 0, 0, 300, 200)],
            script="location.href='prog:Skript';"
            "setTimeout(function(){for(var i=0;i<50;i++)window.open('prog:Schleife');"
            "window.open('prog:Fertig')},300);")
        self.start(start)
        s.wait_title("Lokal")
        self.wait_started("Fertig")
        box = s.click_box(CLICK_COLOUR)
        self.wait_started("Klick")
        self.assertEqual(sorted(self.started()), ["Fertig", "Klick", "Schleife", "Skript"])
        # The page stays.
        self.assertEqual(s.title(), "Lokal")
        self.assertEqual(s.find_box(CLICK_COLOUR), box)

    def test_failure_burst_shows_one_message_box(self):
        s = self.session
        # A program whose interpreter does not exist: every start fails
        # with the same text.
        broken = s.write("bin/kaputt.sh", "#!/nonexistent/brevola-interpreter\n", mode=0o755)
        start = self.local_start_page(
            "Lokal", [(None, CLICK_COLOUR, 0, 0, 300, 200)],
            script="setTimeout(function(){for(var i=0;i<30;i++)window.open(%r+'#'+i);"
            "document.title='Fertig'},300);" % file_uri(broken))
        self.start(start)
        s.wait_title("Fertig")
        dialog = wait_for(lambda: self.dialogs() and self.dialogs()[0],
                          what="the message box titled " + APP_TITLE)
        # The other 29 failures come while it is open (the program answers
        # the next request when they are behind it).
        s.xdotool("sleep", "1.5")
        self.assertEqual(self.dialogs(), [dialog])
        s.focus(dialog)
        s.key("Return")
        wait_for(lambda: not self.dialogs(), what="the message box to close")
        s.xdotool("sleep", "1.5")
        self.assertEqual(self.dialogs(), [])
        self.assertIsNone(s.proc.poll())


class DataPages(HostileBase):

    def test_data_start_page_trusts_itself(self):
        s = self.session
        # (Short: a start page is taken as a path first, and a path part
        # longer than a path may be is no path at all.)
        self.start("data:text/html,<title>Datenseite</title><a href=prog:Klick style=\""
                   "display:block;height:200px;background:%%23%02x%02x%02x\"></a>"
                   "<script>location.href='prog:Skript'</script>" % CLICK_COLOUR)
        s.wait_title("Datenseite")
        self.wait_started("Skript")
        s.click_box(CLICK_COLOUR)
        self.wait_started("Klick")
        self.assertEqual(sorted(self.started()), ["Klick", "Skript"])

    def test_typed_data_page_is_refused(self):
        s = self.session
        start = self.local_start_page("Start")
        self.start(start)
        s.wait_title("Start")
        box = s.wait_box(START_BACKGROUND)
        # The address bar lies above the page.
        s.click(600, box[1] - 22)
        s.type_text("data:text/html,<title>Daten</title><script>location.href='prog:Daten';"
                    "setTimeout(function(){document.title='Daten fertig'},1500)</script>")
        s.key("Return")
        # "HTML-Seite anzeigen", the first button of the bar.
        s.click(21, box[1] - 22)
        s.wait_title("Daten fertig")
        self.assertEqual(self.started(), [])
        self.assertIsNone(s.proc.poll())


if __name__ == "__main__":
    main()
