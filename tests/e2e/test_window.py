"""The window of the real program across starts: the splitter comes back at
the pixel its stored ratio gives and never creeps; a maximised start
without a window manager covers the screen's work area; a run leaves
nothing behind in the home directory but what it was asked to write."""

import http.server
import os
import signal
import threading

from e2e_support import (SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_CX, WINDOW_CY, WINDOW_X, WINDOW_Y,
                         E2ETestCase, block_page, main, placement_profile, read_ini, wait_for,
                         write_ini)

LEFT = (0xd0, 0x60, 0x30)
RIGHT = (0x30, 0x60, 0xd0)
PAGE = (0x44, 0x88, 0x66)


def listing(*roots):
    """Every file and directory below roots, as paths relative to each root."""
    seen = set()
    for root in roots:
        for base, dirs, files in os.walk(root):
            for name in dirs + files:
                seen.add(os.path.relpath(os.path.join(base, name), os.path.dirname(root)))
    return seen


class Window(E2ETestCase):

    def close_by_signal(self):
        s = self.session
        os.kill(s.proc.pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)

    def pane_widths(self):
        s = self.session
        left = s.wait_box(LEFT)
        right = s.wait_box(RIGHT)
        # Wait until the layout has settled: two captures alike.
        def settled():
            a = (s.find_box(LEFT), s.find_box(RIGHT))
            b = (s.find_box(LEFT), s.find_box(RIGHT))
            return a if a == b and None not in a else None
        left, right = wait_for(settled, what="the panes to settle")
        return left[2] - left[0], right[2] - right[0]

    def run_ratio(self, stored, starts=3):
        s = self.session
        left = s.write("links.htm", block_page("Links", [], background=LEFT))
        right = s.write("rechts.htm", block_page("Rechts", [], background=RIGHT))
        profile = s.path("profile-%s.ini" % stored)
        sections = placement_profile()
        sections[0][1].append(("Teiler", stored))
        write_ini(profile, sections)
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 1)])])
        ratios = []
        widths = []
        for _ in range(starts):
            s.start(["INI=" + profile, "PARAM=" + settings, left, right])
            w0, w1 = self.pane_widths()
            widths.append((w0, w1))
            before = read_ini(profile)["explorer"]["teiler"]
            # The left column is the pixel the stored ratio gives for the
            # width of both columns.
            expected = int(float(before) * (w0 + w1) / 100 + 0.5)
            self.assertEqual(w0, expected,
                             "left pane %d px of %d for ratio %s" % (w0, w0 + w1, before))
            self.close_by_signal()
            ratios.append(read_ini(profile)["explorer"]["teiler"])
            self.assertEqual(ratios[-1], "%0.2f" % (w0 * 100.0 / (w0 + w1)))
        # An unchanged window stores the same ratio at every close.
        self.assertEqual(len(set(ratios)), 1, "ratio drifts: %r (widths %r)" % (ratios, widths))
        self.assertEqual(len(set(widths)), 1, "pane widths change: %r" % widths)

    def test_splitter_does_not_creep(self):
        for stored in ("60.00", "37.50"):
            with self.subTest(ratio=stored):
                self.run_ratio(stored)

    def test_maximised_start_without_window_manager_covers_work_area(self):
        s = self.session
        page = s.write("seite.htm", block_page("Vollbild", [], background=PAGE))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0), ("Vollbild", 1)])])
        s.start(["INI=" + profile, "PARAM=" + settings, page])

        def geometry():
            out = s.xdotool("getwindowgeometry", "--shell", s.window, check=False)
            values = dict(line.split("=", 1) for line in out.split() if "=" in line)
            return (int(values.get("X", -1)), int(values.get("Y", -1)),
                    int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0)))
        try:
            wait_for(lambda: geometry() == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
                     what="the window to cover the screen")
        except AssertionError:
            self.fail("window geometry %r, screen %dx%d" % (geometry(), SCREEN_WIDTH,
                                                              SCREEN_HEIGHT))
        # The page fills the window below the bars, as wide as the screen.
        box = s.wait_box(PAGE)
        self.assertEqual((box[0], box[2]), (0, SCREEN_WIDTH))
        self.close_by_signal()
        # Stored: maximised, and the normal rectangle it had before.
        explorer = read_ini(profile)["explorer"]
        self.assertEqual(explorer.get("maximize"), "1")
        self.assertEqual((explorer.get("x"), explorer.get("y"), explorer.get("cx"),
                          explorer.get("cy")),
                         (str(WINDOW_X), str(WINDOW_Y), str(WINDOW_CX), str(WINDOW_CY)))

    def test_icons_need_no_svg_renderer(self):
        s = self.session
        page = s.write("seite.htm", block_page("Symbole", [], background=PAGE))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung", 1)])]))
        s.start(["INI=" + profile, page, page])
        s.wait_box(PAGE)
        with open("/proc/%d/maps" % s.proc.pid, encoding="utf-8") as f:
            maps = f.read()
        # The toolbar images and the window icon are drawn (their own
        # pixels, not a theme's fallback) without an SVG renderer.
        self.assertNotIn("librsvg", maps)
        self.assertNotIn("libpixbufloader-svg", maps)
        self.close_by_signal()


    def test_run_leaves_no_trace_in_home(self):
        s = self.session
        # A page from a web server that sets a cookie, local storage, an
        # indexed database and cacheable, HSTS-marked responses: none of it
        # may be kept below the home directory.
        served = s.dir("served")
        with open(os.path.join(served, "index.htm"), "w", encoding="utf-8") as f:
            f.write(block_page("Web-Seite", [], background=PAGE, script=(
                "document.cookie='besuch=1; max-age=86400';"
                "localStorage.setItem('spur','1');"
                "indexedDB.open('spur',1);")))

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=served, **kwargs)

            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "max-age=3600")
                self.send_header("Strict-Transport-Security", "max-age=3600")
                super().end_headers()

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.shutdown)
        url = "http://127.0.0.1:%d/index.htm" % server.server_address[1]

        profile = s.path("profile.ini")
        write_ini(profile, placement_profile())
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0), ("MitAdressenZeile", 1)])])
        roots = [s.home, s.config_home, s.data_home, s.cache_home]
        before = listing(*roots)
        s.start(["INI=" + profile, "PARAM=" + settings, url])
        s.wait_title("Web-Seite")
        s.wait_box(PAGE)
        self.close_by_signal()
        after = listing(*roots)
        self.assertEqual(sorted(after - before), [], "files left in the home directories")


if __name__ == "__main__":
    main()
