"""The scrambled log of a real run, read back with brevola-log: the start
record, every navigation (start page, clicked link, the closing "app:ok")
and the end record, in this order."""

import re
import subprocess

from e2e_support import (E2ETestCase, block_page, file_uri, log_tool, main,
                         placement_profile, write_ini)

START = (0x6a, 0x1b, 0x2c)
SECOND = (0x1b, 0x6a, 0x2c)
LINK = (0x70, 0x10, 0x90)
CLOSE = (0x10, 0x70, 0x90)
KEY = "a1B2c3D4e5"
STAMP = re.compile(r'^"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d";"')


def event_texts(output):
    """The fourth field of every decoded record line."""
    texts = []
    for line in output.splitlines():
        fields = line.split('";"')
        if len(fields) < 4 or not line.endswith('"') or not STAMP.match(line):
            raise AssertionError("not a record line: %r" % line)
        texts.append('";"'.join(fields[3:])[:-1])
    return texts


class Log(E2ETestCase):

    def test_records_start_navigations_and_end(self):
        tool = log_tool()
        s = self.session
        second = s.write("zwei.htm", block_page(
            "Zweite Seite", [("app:ok", CLOSE, 0, 0, 400, 200)], background=SECOND))
        start = s.write("start.htm", block_page(
            "Startseite", [(file_uri(second), LINK, 0, 0, 400, 200)], background=START))
        profile = s.path("profile.ini")
        write_ini(profile, placement_profile([("Allgemein", [("Darstellung", 0)])]))
        log = s.path("logs/protokoll.bin")
        s.dir("logs")
        s.start(["INI=" + profile, "LOG=%s|%s" % (log, KEY), start])
        s.wait_title("Startseite")
        s.click_box(LINK)
        s.wait_title("Zweite Seite")
        s.click_box(CLOSE)
        self.assertEqual(s.wait_exit(), 0)

        with open(log, "rb") as f:
            raw = f.read()
        self.assertNotIn(b"Programmstart", raw, "the log is not scrambled")
        decoded = subprocess.run([tool, log, KEY], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=30, check=False)
        self.assertEqual(decoded.returncode, 0, decoded.stderr)
        self.assertEqual(event_texts(decoded.stdout.decode("utf-8", "replace")), [
            "*** Programmstart ***",
            file_uri(start),
            file_uri(second),
            "app:ok",
            "*** Programmende ***",
        ])


if __name__ == "__main__":
    main()
