"""Wayland sessions: under a Wayland compositor alone (weston, headless)
the real program runs natively, shows its page and starts a "prog:" link's
program; where an X server is reachable as well, it uses X11."""

import os
import shutil
import signal
import subprocess
import time

from e2e_support import (MAIN_CLASS, E2ETestCase, block_page, brevola_binary, main,
                         marker_script, read_marker, wait_for, write_ini)

PAGE = (0x22, 0x44, 0x66)


class Wayland(E2ETestCase):

    def start_compositor(self):
        if shutil.which("weston") is None:
            self.fail("weston is not installed (Debian package weston)")
        s = self.session
        runtime = s.runtime
        socket = "brevola-wayland-%d" % os.getpid()
        log = open(s.path("weston.log"), "wb")
        self.addCleanup(log.close)
        weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"],
            env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=log, stderr=subprocess.STDOUT,
            start_new_session=True)

        def stop():
            if weston.poll() is None:
                os.killpg(weston.pid, signal.SIGTERM)
                weston.wait(timeout=10)
        self.addCleanup(stop)
        wait_for(lambda: os.path.exists(os.path.join(runtime, socket)), timeout=30,
                 what="the Wayland socket of weston")
        return socket

    def settings_and_page(self):
        s = self.session
        marker = s.path("marker.txt")
        script = marker_script(s, "bin/marker.sh", marker)
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0)]),
                             ("prog:Marker", [("Programm", script), ("Parameter", "eins zwei")])])
        # The page starts the program by script once it has loaded: that it
        # ran shows the page was shown and its link taken.
        page = s.write("seite.htm", block_page(
            "Wayland-Seite", [], background=PAGE,
            script="setTimeout(function(){location.href='prog:Marker';},300);"))
        return settings, page, marker

    def test_only_wayland_runs_natively(self):
        s = self.session
        socket = self.start_compositor()
        settings, page, marker = self.settings_and_page()
        profile = s.path("profile.ini")
        env = s.env()
        for name in ("DISPLAY", "GDK_BACKEND"):
            env.pop(name, None)
        env["WAYLAND_DISPLAY"] = socket
        out = open(s.path("wayland-output.txt"), "wb")
        self.addCleanup(out.close)
        proc = subprocess.Popen([brevola_binary(), "INI=" + profile, "PARAM=" + settings, page],
                                env=env, cwd=s.work, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and os.killpg(proc.pid, signal.SIGKILL))
        try:
            self.assertEqual(read_marker(marker, timeout=60), ["eins", "zwei"])
        except AssertionError:
            with open(s.path("wayland-output.txt"), encoding="utf-8", errors="replace") as f:
                self.fail("no program started; output:\n" + f.read())
        # It runs on Wayland, not on an X server, and closes normally.
        with open("/proc/%d/maps" % proc.pid, encoding="utf-8") as f:
            self.assertIn("libwayland-client", f.read())
        os.kill(proc.pid, signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertTrue(os.path.exists(profile), "the close stored nothing")

    def test_x_server_is_preferred_when_reachable(self):
        s = self.session
        socket = self.start_compositor()
        settings, page, marker = self.settings_and_page()
        # Both a Wayland compositor and an X server: the window appears on
        # the X server, with its window class.
        s.start(["PARAM=" + settings, page],
                extra_env={"WAYLAND_DISPLAY": socket}, drop_env=("GDK_BACKEND",))
        self.assertTrue(s.visible_windows("--class", "^%s$" % MAIN_CLASS))
        self.assertEqual(read_marker(marker, timeout=60), ["eins", "zwei"])


if __name__ == "__main__":
    main()
