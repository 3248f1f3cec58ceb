"""Harness for the end-to-end tests: runs the real brevola program on its own
virtual X server and drives it with real mouse and keyboard input.

Every test gets a fresh X server (Xvfb on a free display, no window
manager), a session bus of its own, a temporary directory that serves as
HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and
TMPDIR, and pages written into that directory. Pages mark their parts with
solid background colours; the harness finds those parts in screenshots by
their colour, so clicks land on known elements whatever the bars around the
panes measure. Texts of dialogs can be read through AT-SPI when the program
is started with accessible=True. Everything started is ended with the test.

Environment:
  BREVOLA_BIN        the brevola program (required)
  BREVOLA_LOG_TOOL   the brevola-log program (for the log test)
  BREVOLA_E2E_ARTIFACTS  directory for screenshots of failed checks
                     (default: ./e2e-artifacts)
"""

import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
MAIN_CLASS = "BREVOLA::MAIN"
APP_TITLE = "Brevola"
# Window placement given to every run through the profile file, so the
# window lies at a known place on the screen (there is no window manager).
WINDOW_X = 0
WINDOW_Y = 0
WINDOW_CX = 1000
WINDOW_CY = 700

START_TIMEOUT = 60.0
STEP_TIMEOUT = 20.0


# Prints "role<TAB>name" of every accessible object of the process whose id
# is the first argument; exit status 3 when AT-SPI is not available.
ATSPI_DUMP = r"""
import sys
try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError):
    sys.exit(3)
pid = int(sys.argv[1])

def walk(node, depth):
    if node is None or depth > 60:
        return
    try:
        role, name = node.get_role_name(), node.get_name() or ""
    except Exception:
        return
    print("%s\t%s" % (role, name.replace("\n", " ")))
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1)

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is not None and app.get_process_id() == pid:
            walk(app, 0)
    except Exception:
        pass
"""


def _end_process_group(proc):
    """Ends a process we started in a group of its own, with its children:
    TERM first, KILL when it does not go within ten seconds."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait(timeout=5)


class E2EError(AssertionError):
    """A check of the running program failed."""


def brevola_binary():
    path = os.environ.get("BREVOLA_BIN", "")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("BREVOLA_BIN does not name the brevola program")
    return path


def log_tool():
    path = os.environ.get("BREVOLA_LOG_TOOL", "")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("BREVOLA_LOG_TOOL does not name brevola-log")
    return path


def require_tools(*names):
    for name in names:
        if shutil.which(name) is None:
            raise unittest.SkipTest(name + " is not installed")


def artifacts_dir():
    path = os.environ.get("BREVOLA_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))
    os.makedirs(path, exist_ok=True)
    return path


def wait_for(predicate, timeout=STEP_TIMEOUT, interval=0.1, what="condition"):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise E2EError("timed out waiting for " + what)
        time.sleep(interval)


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


# --- INI files -------------------------------------------------------------

def write_ini(path, sections):
    """Writes sections given as [(name, [(key, value), ...]), ...]."""
    lines = []
    for name, keys in sections:
        lines.append("[%s]" % name)
        for key, value in keys:
            lines.append("%s=%s" % (key, value))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def read_ini(path):
    """Reads an INI file into {section lower-case: {key lower-case: value}};
    the first section and key of a name count."""
    result = {}
    if not os.path.exists(path):
        return result
    current = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f.read().splitlines():
            line = raw.strip()
            if line.startswith("["):
                end = line.rfind("]")
                if end < 0:
                    continue
                name = line[1:end].strip().lower()
                if name in result:
                    current = None
                else:
                    current = result.setdefault(name, {})
                continue
            if current is None or line.startswith(";") or "=" not in line:
                continue
            key, value = line.split("=", 1)
            current.setdefault(key.strip().lower(), value.strip())
    return result


def placement_profile(extra=()):
    """Profile sections that put the window at the known place."""
    sections = [("Explorer", [("X", WINDOW_X), ("Y", WINDOW_Y),
                              ("CX", WINDOW_CX), ("CY", WINDOW_CY)])]
    sections.extend(extra)
    return sections


# --- Pages -----------------------------------------------------------------

def block_page(title, blocks, background=(255, 255, 255), script=""):
    """A page of absolutely positioned blocks. Each block is
    (href or None, colour, left, top, width, height) in CSS pixels; a block
    with an address is a link covering the whole block."""
    parts = ["<!DOCTYPE html><html><head><meta charset=\"utf-8\">"]
    if title is not None:
        parts.append("<title>%s</title>" % title)
    parts.append("<style>html,body{margin:0;padding:0;height:100%%;"
                 "background:%s;overflow:hidden}"
                 "a,div.b{position:absolute;display:block;text-decoration:none}"
                 "</style></head><body>" % hex_colour(background))
    for i, (href, colour, left, top, width, height) in enumerate(blocks):
        style = "left:%dpx;top:%dpx;width:%dpx;height:%dpx;background:%s" % (
            left, top, width, height, hex_colour(colour))
        if href is None:
            parts.append("<div class=\"b\" id=\"b%d\" style=\"%s\"></div>" % (i, style))
        else:
            parts.append("<a id=\"b%d\" href=\"%s\" style=\"%s\"></a>" % (i, href, style))
    if script:
        parts.append("<script>%s</script>" % script)
    parts.append("</body></html>\n")
    return "".join(parts)


def file_uri(path):
    from urllib.parse import quote
    return "file://" + quote(os.path.abspath(path))


# --- Screen ----------------------------------------------------------------

class QuietRequestHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the files of a directory without logging each request."""

    def log_message(self, *args):
        pass


class WebServer:
    """A web server on 127.0.0.1 at a free port, serving one directory with
    handler (a SimpleHTTPRequestHandler class), or without a directory
    whatever handler (any request handler class) answers."""

    def __init__(self, directory=None, handler=QuietRequestHandler):
        serve = handler
        if directory is not None:
            serve = lambda *a, **k: handler(*a, directory=directory, **k)  # noqa: E731
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), serve)
        self.server.daemon_threads = True
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)


class Screen:
    """Root-window captures of one X display."""

    def __init__(self, display):
        self.display = display

    def capture(self):
        """The whole screen as raw RGB bytes, row by row."""
        out = subprocess.run(
            ["import", "-display", self.display, "-window", "root", "-depth", "8", "rgb:-"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30, check=False).stdout
        if len(out) != SCREEN_WIDTH * SCREEN_HEIGHT * 3:
            return None
        return out

    def save_png(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       check=False)

    @staticmethod
    def find_box(data, colour, min_size=8):
        """Bounding box (left, top, right, bottom; right and bottom exclusive)
        of the pixels of exactly this colour, or None when there are fewer
        than min_size rows holding a run of min_size such pixels."""
        if data is None:
            return None
        pattern = bytes(colour) * min_size
        stride = SCREEN_WIDTH * 3
        left = right = top = bottom = None
        for y in range(SCREEN_HEIGHT):
            row = data[y * stride:(y + 1) * stride]
            i = row.find(pattern)
            while i != -1 and i % 3:
                i = row.find(pattern, i + 1)
            if i == -1:
                continue
            j = row.rfind(pattern)
            while j != -1 and j % 3:
                j = row.rfind(pattern, 0, j + len(pattern) - 1)
            x0 = i // 3
            x1 = (j + len(pattern)) // 3
            left = x0 if left is None else min(left, x0)
            right = x1 if right is None else max(right, x1)
            top = y if top is None else top
            bottom = y + 1
        if top is None or bottom - top < min_size:
            return None
        return (left, top, right, bottom)


def centre(box):
    return ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)


# --- The session -----------------------------------------------------------

class Session:
    """One X server, one temporary home, at most one running brevola."""

    def __init__(self, test_name):
        self.test_name = test_name
        self.work = tempfile.mkdtemp(prefix="brevola-e2e-")
        self.home = self.dir("home")
        self.config_home = self.dir("config")
        self.data_home = self.dir("data")
        self.cache_home = self.dir("cache")
        self.tmp = self.dir("tmp")
        self.runtime = self.dir("runtime")
        os.chmod(self.runtime, 0o700)
        self.xvfb = None
        self.display = None
        self.bus = None
        self.bus_address = None
        self.proc = None
        self.output_path = os.path.join(self.work, "brevola-output.txt")
        self._output = None
        self.window = None
        self.screen = None

    def dir(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, text, mode=None):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        if mode is not None:
            os.chmod(path, mode)
        return path

    # X server

    def start_x(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 30
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise E2EError("Xvfb did not report a display")
        self.display = ":" + number.decode().strip()
        self.screen = Screen(self.display)

    def env(self):
        env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                     "U3_APP_DATA_PATH", "APPDATA", "XDG_DATA_DIRS"):
            env.pop(name, None)
        if self.bus_address is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update({
            "DISPLAY": self.display,
            "GDK_BACKEND": "x11",
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": self.tmp,
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        return env

    def xdotool(self, *args, check=True, timeout=30):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout, check=False, text=True)
        if check and result.returncode != 0:
            raise E2EError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                       result.stderr.strip()))
        return result.stdout

    # The program

    def start_bus(self):
        """A session bus of this session's own (ended with the session), so
        the program never reaches or autolaunches another one."""
        if shutil.which("dbus-daemon") is None:
            return
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    start_new_session=True, env=self.env())
        address = self.bus.stdout.readline().decode().strip()
        if not address:
            raise E2EError("dbus-daemon did not report its address")
        self.bus_address = address

    def start(self, args, extra_env=None, accessible=False, drop_env=()):
        """Starts brevola with args; with accessible, its widgets can be
        read through AT-SPI (accessible_names); drop_env names variables
        the program must not get."""
        if self.display is None:
            self.start_x()
        if self.bus is None:
            self.start_bus()
        env = self.env()
        if accessible:
            env.pop("NO_AT_BRIDGE", None)
        if extra_env:
            env.update(extra_env)
        for name in drop_env:
            env.pop(name, None)
        if self._output is not None:
            self._output.close()
        self._output = open(self.output_path, "wb")
        self.proc = subprocess.Popen([brevola_binary()] + list(args), env=env, cwd=self.work,
                                     stdout=self._output, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        self.window = self.wait_main_window()
        return self.window

    def accessible_names(self):
        """(role, name) of every accessible object of the running program,
        read through AT-SPI; None when AT-SPI cannot be used here."""
        if self.bus_address is None:
            return None
        result = subprocess.run(["/usr/bin/python3", "-c", ATSPI_DUMP, str(self.proc.pid)],
                                env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=60, check=False)
        if result.returncode == 3:
            return None
        if result.returncode != 0:
            raise E2EError("AT-SPI query failed: " + result.stderr.decode("utf-8", "replace"))
        names = []
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            role, _, name = line.partition("\t")
            names.append((role, name))
        return names

    def visible_windows(self, *criteria):
        out = self.xdotool("search", "--onlyvisible", *criteria, check=False)
        return [w for w in out.split() if w.strip()]

    def wait_main_window(self, timeout=START_TIMEOUT):
        def find():
            if self.proc is not None and self.proc.poll() is not None:
                raise E2EError("brevola ended at start with status %s" % self.proc.returncode)
            windows = self.visible_windows("--class", "^%s$" % MAIN_CLASS)
            return windows[0] if windows else None
        return wait_for(find, timeout=timeout, what="the main window of class " + MAIN_CLASS)

    def title(self, window=None):
        return self.xdotool("getwindowname", window or self.window, check=False).rstrip("\n")

    def wait_title(self, expected, timeout=STEP_TIMEOUT):
        seen = []

        def check():
            seen[:] = [self.title()]
            return seen[0] == expected
        try:
            wait_for(check, timeout=timeout, what="title %r" % expected)
        except E2EError:
            raise E2EError("window title is %r, expected %r" % (seen[0] if seen else None,
                                                                expected)) from None

    def focus(self, window=None):
        self.xdotool("windowfocus", "--sync", window or self.window, check=False)

    def find_box(self, colour, min_size=8):
        return Screen.find_box(self.screen.capture(), colour, min_size)

    def wait_box(self, colour, timeout=STEP_TIMEOUT, min_size=8):
        return wait_for(lambda: self.find_box(colour, min_size), timeout=timeout,
                        what="a block of colour %s on the screen" % hex_colour(colour))

    def wait_no_box(self, colour, timeout=STEP_TIMEOUT):
        wait_for(lambda: self.find_box(colour) is None, timeout=timeout,
                 what="colour %s to disappear" % hex_colour(colour))

    def move(self, x, y):
        # (--sync would wait for a motion that never comes when the pointer
        # is already there.)
        self.xdotool("mousemove", x, y, "sleep", "0.05")

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "sleep", "0.05", "click", button)

    def click_box(self, colour):
        box = self.wait_box(colour)
        x, y = centre(box)
        self.click(x, y)
        return box

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def wait_exit(self, timeout=STEP_TIMEOUT):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2EError("brevola did not end") from None

    def output(self):
        if self._output is not None:
            self._output.flush()
        try:
            with open(self.output_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def screenshot(self, label):
        if self.screen is None:
            return None
        safe = "".join(c if c.isalnum() or c in "-_." else "_" for c in label)
        path = os.path.join(artifacts_dir(), safe + ".png")
        self.screen.save_png(path)
        return path

    # Cleanup

    def stop_program(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        self.proc = None
        if self._output is not None:
            self._output.close()
            self._output = None

    def close(self):
        self.stop_program()
        if self.bus is not None:
            # The bus and the services it started (the accessibility bus).
            _end_process_group(self.bus)
            self.bus.stdout.close()
            self.bus = None
        if self.xvfb is not None:
            _end_process_group(self.xvfb)
            self.xvfb = None
        shutil.rmtree(self.work, ignore_errors=True)


class E2ETestCase(unittest.TestCase):
    """Gives each test a Session; on a failure or error saves a screenshot
    and prints the program's output before everything is torn down."""

    def setUp(self):
        brevola_binary()
        require_tools("Xvfb", "xdotool", "import")
        self.session = Session(self.id())
        self.addCleanup(self.session.close)

    def run(self, result=None):
        # Screenshot while the X server still runs: wrap the test method.
        method = getattr(self, self._testMethodName)

        def wrapped():
            try:
                method()
            except BaseException:
                session = getattr(self, "session", None)
                if session is not None:
                    path = session.screenshot(self.id())
                    if path:
                        print("\nscreenshot: " + path)
                    print("--- brevola output:\n" + session.output())
                    for name in ("profile.ini", "settings.ini"):
                        p = session.path(name)
                        if os.path.exists(p):
                            with open(p, encoding="utf-8", errors="replace") as f:
                                print("--- %s:\n%s" % (name, f.read()))
                raise
        setattr(self, self._testMethodName, wrapped)
        return super().run(result)


# Exit status of a run in which a test was skipped: ctest reports the whole
# script as skipped (SKIP_RETURN_CODE), never as passed.
SKIPPED_EXIT = 77


def main():
    """Runs the tests of the calling script. Exit status 0 when all ran and
    passed, 1 on a failure, SKIPPED_EXIT when none failed but one or more
    were skipped (their reasons are printed)."""
    program = unittest.main(verbosity=2, exit=False)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        for test, reason in result.skipped:
            print("SKIPPED %s: %s" % (test.id(), reason), file=sys.stderr)
        sys.exit(SKIPPED_EXIT)
    sys.exit(0)


# --- Helper programs -------------------------------------------------------

def marker_script(session, name, marker):
    """A shell script that writes its arguments, one a line, to the file
    marker (through a temporary file, so the marker appears whole)."""
    return session.write(name, "#!/bin/sh\n"
                         "printf '%%s\\n' \"$@\" > '%s.part'\n"
                         "mv '%s.part' '%s'\n" % (marker, marker, marker), mode=0o755)


def read_marker(path, timeout=STEP_TIMEOUT):
    """Waits for the marker file and returns its lines."""
    wait_for(lambda: os.path.exists(path), timeout=timeout, what="the marker file " + path)
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()
