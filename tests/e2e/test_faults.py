"""Faults around the real program: a FIFO or a directory where the log or
the profile should be, a profile on a full disk, two instances closing at
once on one profile, and the program killed while its close writes the
profile. It never hangs, never loses the profile, and always leaves either
the old or the new one."""

import os
import random
import signal
import stat
import subprocess
import time

from e2e_support import (E2ETestCase, block_page, main, marker_script, placement_profile,
                         read_ini, read_marker, wait_for, write_ini)

PAGE = (0x3a, 0x7a, 0x5a)


def history_section(entries):
    keys = [("Count", len(entries))]
    keys.extend((str(i), text) for i, text in enumerate(entries))
    return ("Adressen", keys)


def consistent_history(path):
    """The stored history as a list when Count and the keys 0..Count-1 agree,
    else None."""
    try:
        stored = read_ini(path).get("adressen", {})
        count = int(stored.get("count", "-1"))
    except (OSError, ValueError):
        return None
    if count < 0:
        return None
    entries = [stored.get(str(i)) for i in range(count)]
    if any(e is None for e in entries) or str(count) in stored:
        return None
    return entries


class Faults(E2ETestCase):

    def page(self):
        return self.session.write("seite.htm", block_page("Seite", [], background=PAGE))

    def settings_with_exit_marker(self):
        s = self.session
        marker = s.path("exit-marker.txt")
        script = marker_script(s, "bin/exit.sh", marker)
        settings = s.path("settings.ini")
        # The Exit list runs at the end: its file shows the program got there.
        write_ini(settings, [("Allgemein", [("Darstellung", 0), ("MitAdressenZeile", 1)]),
                             ("Exit", [("1", "Copy %s # %s" % (script, marker))])])
        return settings, marker

    def close_by_signal(self, proc=None):
        proc = proc or self.session.proc
        os.kill(proc.pid, signal.SIGTERM)
        try:
            return proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("brevola did not end within 30 s of SIGTERM")

    def test_fifo_or_directory_as_log_or_profile(self):
        s = self.session
        page = self.page()
        for kind in ("fifo", "directory"):
            for role in ("LOG", "INI"):
                with self.subTest(kind=kind, role=role):
                    path = s.path("%s-%s" % (kind, role.lower()))
                    if kind == "fifo":
                        os.mkfifo(path)
                    else:
                        os.mkdir(path)
                    settings, marker = self.settings_with_exit_marker()
                    profile = s.path("profile.ini")
                    write_ini(profile, placement_profile())
                    args = ["PARAM=" + settings, page]
                    args.insert(0, "LOG=%s|0102" % path if role == "LOG" else "INI=" + path)
                    if role == "LOG":
                        args.insert(0, "INI=" + profile)
                    s.start(args)
                    s.wait_box(PAGE)
                    self.assertEqual(self.close_by_signal(), 0)
                    # The Exit list ran: nothing hung on the FIFO.
                    self.assertTrue(os.path.exists(marker))
                    os.remove(marker)
                    # The FIFO or directory is still what it was.
                    mode = os.lstat(path).st_mode
                    self.assertTrue(stat.S_ISFIFO(mode) if kind == "fifo" else stat.S_ISDIR(mode))
                    if kind == "directory":
                        self.assertEqual(os.listdir(path), [])

    def test_full_disk_keeps_the_old_profile(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        s = self.session
        disk = s.dir("klein")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", disk], check=False)
        profile = os.path.join(disk, "profile.ini")
        write_ini(profile, placement_profile([history_section(["alt-%d" % i for i in range(3)])]))
        with open(profile, "rb") as f:
            old = f.read()
        # Fill the disk to the last byte.
        with open(os.path.join(disk, "fuell"), "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
            except OSError:
                pass
            try:
                while True:
                    f.write(b"\0")
            except OSError:
                pass
        # A history far larger than the old one must be stored at close.
        settings, marker = self.settings_with_exit_marker()
        page = self.page()
        s.start(["INI=" + profile, "PARAM=" + settings, page])
        box = s.wait_box(PAGE)
        s.click(box[0] + 600, box[1] - 22)
        s.key("ctrl+a")
        s.type_text("http://example.invalid/" + "x" * 200 + ".htm")
        s.key("Return")
        self.assertEqual(self.close_by_signal(), 0)
        with open(profile, "rb") as f:
            self.assertEqual(f.read(), old, "the old profile was damaged")
        self.assertIn("No space left on device", s.output())
        self.assertIn(profile, s.output())

    def test_two_instances_closing_at_once(self):
        s = self.session
        page = self.page()
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([history_section(["gemeinsam"])]))
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0), ("MitAdressenZeile", 1)])])
        # The first instance under the harness, a second one beside it on
        # the same display and profile.
        s.start(["INI=" + profile, "PARAM=" + settings, page])
        s.wait_box(PAGE)
        second = subprocess.Popen([os.environ["BREVOLA_BIN"], "INI=" + profile,
                                   "PARAM=" + settings, page], env=s.env(), cwd=s.work,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        self.addCleanup(lambda: second.poll() is None and second.kill())
        wait_for(lambda: len(s.visible_windows("--class", "^BREVOLA::MAIN$")) == 2,
                 what="the second window")
        # Each adds an address of its own; then both close at once.
        box = s.wait_box(PAGE)
        s.click(box[0] + 600, box[1] - 22)
        s.key("ctrl+a")
        s.type_text("http://erste.invalid/")
        s.key("Return")
        for proc in (s.proc, second):
            os.kill(proc.pid, signal.SIGTERM)
        self.assertEqual(s.proc.wait(timeout=30), 0)
        self.assertEqual(second.wait(timeout=30), 0)
        entries = consistent_history(profile)
        self.assertIsNotNone(entries, "the history in the profile is torn")
        # One of the two stored its whole state last: its own list.
        self.assertIn(entries, (["gemeinsam", "http://erste.invalid/"], ["gemeinsam"]))
        explorer = read_ini(profile)["explorer"]
        for key in ("x", "y", "cx", "cy", "maximize"):
            self.assertIn(key, explorer)

    def test_killed_during_the_close_leaves_old_or_new_profile(self):
        s = self.session
        page = self.page()
        settings = s.path("settings.ini")
        write_ini(settings, [("Allgemein", [("Darstellung", 0), ("MitAdressenZeile", 1)])])
        # A long history, so the close's write takes a while.
        old_entries = ["http://host.invalid/alt/%05d.htm" % i for i in range(20000)]
        profile = s.path("profile.ini")
        rng = random.Random(11)
        outcomes = {"old": 0, "new": 0}
        close_time = None
        for trial in range(12):
            write_ini(profile, placement_profile([history_section(old_entries)]))
            with open(profile, "rb") as f:
                old = f.read()
            s.start(["INI=" + profile, "PARAM=" + settings, page])
            box = s.wait_box(PAGE)
            s.click(box[0] + 600, box[1] - 22)
            s.key("ctrl+a")
            s.type_text("http://neu.invalid/%d" % trial)
            s.key("Return")
            began = time.monotonic()
            os.kill(s.proc.pid, signal.SIGTERM)
            if close_time is None:
                # The first close runs to its end: how long a close takes.
                self.assertEqual(s.proc.wait(timeout=60), 0)
                close_time = time.monotonic() - began
            else:
                # The others are killed at some moment of their close.
                time.sleep(rng.uniform(0.0, close_time))
                try:
                    os.killpg(s.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                s.proc.wait(timeout=30)
            with open(profile, "rb") as f:
                now = f.read()
            if now == old:
                outcomes["old"] += 1
                continue
            entries = consistent_history(profile)
            self.assertIsNotNone(entries, "trial %d: torn profile" % trial)
            self.assertEqual(len(entries), len(old_entries) + 1, "trial %d" % trial)
            self.assertTrue("http://neu.invalid/%d" % trial in entries,
                            "trial %d: the new address is missing" % trial)
            outcomes["new"] += 1
        print("kill -9 during a close of %.2f s: %r" % (close_time, outcomes))
        self.assertGreater(outcomes["new"], 0)


if __name__ == "__main__":
    main()
