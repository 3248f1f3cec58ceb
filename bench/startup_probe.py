"""Start-up probe for bench/startup.sh (runs on the X server named by DISPLAY).

Every program is started on the same local page and measured in rounds; in
each round the programs take turns (round-robin, the first of the round
moving on by one each round), so a change of the machine's load hits all of
them alike. One unmeasured run of each comes first, for warm caches.

A round holds, for every program, one timed run and then, for every
program, one memory run:
  timed run   the program is started; when its page is painted it gets
              SIGTERM (the program itself, not its helpers) and the probe
              waits until the whole process tree has exited.
                start to paint    from the exec to the paint
                close             from the SIGTERM until the last process
                                  of the tree (UI, web and network
                                  processes and whatever else the program
                                  started) has exited
                start and close   the sum of both
  memory run  the same, with the sums of PSS, RSS and USS (private
              pages) over the process tree sampled every 50 ms from the
              exec until 2 s after the paint; the largest sum of the run
              is its peak. PSS depends on what else maps the same
              libraries (another WebKit program running meanwhile lowers
              it), USS does not.
Sampling does not slow the timed runs this way.

"Painted" is the same for every program: the page's background colour
covers the pane (both panes for the two-pane layout) in a capture of the
root window, polled every 10 ms.

Reported per program: the median of each measure, and against the floor
program (the first one) the median of the per-round ratios (the program's
value of a round divided by the floor's value of the same round). The
result is a Markdown table on standard output.

  startup_probe.py WORKDIR RUNS NAME=COMMAND... [NAME=COMMAND...]
Each COMMAND is a JSON array: the argument vector; the JSON object form
{"panes": 2, "argv": [...]} asks for the page in two panes. The first
program is the floor the others are compared with.

The functions here are also used by bench/startup_scaling.py.
"""

import ctypes
import json
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

PAGE_COLOUR = (0x1e, 0x90, 0xa0)
GRID = 20            # sample every GRID pixels of the screen
MIN_SAMPLES = 100    # a painted pane covers at least this many samples
PAINT_TIMEOUT = 60.0
CLOSE_TIMEOUT = 30.0
TAIL = 2.0           # memory sampling goes on this long after the paint
MEMORY_INTERVAL = 0.05
EXIT_POLL = 0.005    # how often the probe looks whether the tree has exited


class Screen:
    """The root window of the X server of DISPLAY."""

    def __init__(self):
        Gdk.init([])
        self.root = Gdk.get_default_root_window()
        self.width = self.root.get_width()
        self.height = self.root.get_height()

    def colour_hits(self):
        """Screen positions (x) of the grid samples that show the page colour."""
        pixbuf = Gdk.pixbuf_get_from_window(self.root, 0, 0, self.width, self.height)
        if pixbuf is None:
            return []
        data = pixbuf.get_pixels()
        stride = pixbuf.get_rowstride()
        channels = pixbuf.get_n_channels()
        target = bytes(PAGE_COLOUR)
        hits = []
        for y in range(GRID // 2, self.height, GRID):
            row = y * stride
            for x in range(GRID // 2, self.width, GRID):
                i = row + x * channels
                if data[i:i + 3] == target:
                    hits.append(x)
        return hits


def painted(hits, panes):
    if panes == 1:
        return len(hits) >= MIN_SAMPLES
    # Two panes: the colour on both sides of the middle of the painted area.
    if len(hits) < 2 * MIN_SAMPLES:
        return False
    middle = (min(hits) + max(hits)) / 2
    left = sum(1 for x in hits if x < middle)
    return left >= MIN_SAMPLES and len(hits) - left >= MIN_SAMPLES


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, or None."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return None
    # The command name may hold blanks and parentheses; it ends at the last ')'.
    return stat[stat.rfind(b")") + 2:].split()


def descendants(pid):
    """pid and all its descendants, as a dict pid -> start time."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        rest = stat_fields(int(entry))
        if rest is not None:
            children.setdefault(int(rest[1]), []).append((int(entry), rest[19]))
    first = stat_fields(pid)
    result = {pid: first[19] if first is not None else None}
    todo = [pid]
    while todo:
        for child, started in children.get(todo.pop(), []):
            result[child] = started
            todo.append(child)
    return result


def become_subreaper():
    """Helpers whose parent ends become children of this process (not of
    init, which may never collect them), so reap_orphans can collect them."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def reap_orphans():
    """Collects ended children; call only while no program is running."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def alive(pid, started):
    """Whether the process pid that started at started still runs (a zombie
    has exited)."""
    rest = stat_fields(pid)
    if rest is None or rest[0] == b"Z":
        return False
    return started is None or rest[19] == started


def memory_of(pids):
    """(PSS, RSS, USS) sums in kB. PSS charges a shared page to every process
    that maps it in equal parts, so it also falls while other programs (of
    other users too) map the same libraries; USS, the private pages alone,
    does not."""
    pss = rss = uss = 0
    for p in pids:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss, uss


def launch(argv, env):
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def wait_for_paint(screen, proc, panes, start, timeout):
    """Seconds from start to the paint; None when the program ended or the
    page was not painted within timeout."""
    while time.monotonic() - start < timeout:
        if proc.poll() is not None:
            return None
        if painted(screen.colour_hits(), panes):
            return time.monotonic() - start
        time.sleep(0.01)
    return None


def kill_tree(proc, tree):
    for pid, started in tree.items():
        if pid != proc.pid and alive(pid, started):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def close(proc, timeout):
    """Sends SIGTERM to the program and waits until its process tree (as it
    was at the SIGTERM) has exited. Returns the seconds from the SIGTERM to
    the exit of the last process, or None after timeout, when the tree is
    killed instead."""
    tree = descendants(proc.pid)
    start = time.monotonic()
    if proc.poll() is None:
        os.kill(proc.pid, signal.SIGTERM)
    others = {p: s for p, s in tree.items() if p != proc.pid}
    while True:
        if proc.poll() is not None:
            others = {p: s for p, s in others.items() if alive(p, s)}
            if not others:
                return time.monotonic() - start
        if time.monotonic() - start > timeout:
            kill_tree(proc, tree)
            return None
        time.sleep(EXIT_POLL)


def stop(proc):
    """Ends a program whose measurement failed, helpers included."""
    kill_tree(proc, descendants(proc.pid))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.killpg(proc.pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.05)


PHASES = ("gtk_init", "web_view", "load_started", "main_loop")
PHASE_TITLES = ("GTK ready", "first web view", "load started", "main loop", "painted")


def phase_environment(env, marks, phase_file):
    """env with the phase marks (bench/phase_marks.c) preloaded, writing to
    phase_file."""
    env = dict(env)
    env["LD_PRELOAD"] = marks + (" " + env["LD_PRELOAD"] if env.get("LD_PRELOAD") else "")
    env["BENCH_PHASE_FILE"] = phase_file
    return env


def read_phases(phase_file, start):
    """The marks in phase_file as seconds after start."""
    phases = {}
    try:
        with open(phase_file) as f:
            for line in f:
                name, _, value = line.partition(" ")
                if name in PHASES and name not in phases:
                    phases[name] = float(value) - start
    except OSError:
        pass
    return phases


def run_once(screen, argv, panes, env, sample_memory=False,
             paint_timeout=PAINT_TIMEOUT, close_timeout=CLOSE_TIMEOUT, before_exec=None,
             phase_marks=None, phase_file=None):
    """One start, paint and close. Returns a dict with "paint" and "close"
    (seconds; None when it did not happen in time), "ended" (the exit
    status of a program that ended before its paint), when memory is
    sampled, "pss", "rss" and "uss" (peak kB), and with phase_marks (the
    preload library) "phases" (mark name -> seconds after the exec)."""
    reap_orphans()
    samples = []
    done = threading.Event()
    if before_exec is not None:
        before_exec()
    if phase_marks is not None:
        env = phase_environment(env, phase_marks, phase_file)
        if os.path.exists(phase_file):
            os.unlink(phase_file)
    start = time.monotonic()
    proc = launch(argv, env)

    def sampler():
        while not done.is_set():
            samples.append(memory_of(descendants(proc.pid)))
            done.wait(MEMORY_INTERVAL)

    thread = None
    if sample_memory:
        thread = threading.Thread(target=sampler)
        thread.start()
    result = {"paint": None, "close": None}
    try:
        result["paint"] = wait_for_paint(screen, proc, panes, start, paint_timeout)
        if result["paint"] is not None and sample_memory:
            time.sleep(TAIL)
    finally:
        done.set()
        if thread is not None:
            thread.join()
    if result["paint"] is None:
        if proc.poll() is not None:
            result["ended"] = proc.returncode
        stop(proc)
    else:
        result["close"] = close(proc, close_timeout)
    if phase_marks is not None:
        result["phases"] = read_phases(phase_file, start)
    if sample_memory and samples:
        result["pss"] = max(s[0] for s in samples)
        result["rss"] = max(s[1] for s in samples)
        result["uss"] = max(s[2] for s in samples)
    return result


def private_environment(workdir):
    """The environment of the programs: home, configuration, caches and
    temporary files inside workdir."""
    env = dict(os.environ)
    env.update({"HOME": os.path.join(workdir, "home"),
                "XDG_CONFIG_HOME": os.path.join(workdir, "config"),
                "XDG_CACHE_HOME": os.path.join(workdir, "cache"),
                "XDG_DATA_HOME": os.path.join(workdir, "data"),
                "TMPDIR": os.path.join(workdir, "tmp")})
    for key in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR"):
        os.makedirs(env[key], exist_ok=True)
    return env


def parse_configs(specs):
    configs = []
    for spec in specs:
        name, command = spec.split("=", 1)
        parsed = json.loads(command)
        if isinstance(parsed, dict):
            configs.append((name, parsed["argv"], parsed.get("panes", 1)))
        else:
            configs.append((name, parsed, 1))
    return configs


def median_or_none(values):
    return statistics.median(values) if values else None


def paired_ratio(rounds, name, floor, key):
    """Median over the rounds of value(name) / value(floor)."""
    ratios = []
    for r in rounds:
        a, b = r.get(name, {}).get(key), r.get(floor, {}).get(key)
        if a is not None and b:
            ratios.append(a / b)
    return median_or_none(ratios)


def main():
    workdir, runs = sys.argv[1], int(sys.argv[2])
    configs = parse_configs(sys.argv[3:])
    # The phase marks are taken in the timed runs (the memory runs go
    # without them), when the library is named.
    marks = os.environ.get("BENCH_PHASE_MARKS") or None
    phase_file = os.path.join(workdir, "phases.txt")
    floor = configs[0][0]
    screen = Screen()
    env = private_environment(workdir)
    become_subreaper()

    for name, argv, panes in configs:
        run_once(screen, argv, panes, env)
    rounds = []
    for r in range(runs):
        order = configs[r % len(configs):] + configs[:r % len(configs)]
        values = {name: {} for name, _, _ in configs}
        for name, argv, panes in order:
            result = run_once(screen, argv, panes, env, phase_marks=marks, phase_file=phase_file)
            values[name]["paint"] = result["paint"]
            values[name]["phases"] = result.get("phases", {})
            values[name]["close"] = result["close"]
            if result["paint"] is not None and result["close"] is not None:
                values[name]["cycle"] = result["paint"] + result["close"]
        for name, argv, panes in order:
            result = run_once(screen, argv, panes, env, sample_memory=True)
            if result["paint"] is not None:
                for key in ("pss", "rss", "uss"):
                    values[name][key] = result.get(key)
        rounds.append(values)
        sys.stderr.write("round %d of %d: %s\n" % (r + 1, runs, json.dumps(values)))

    keys = ("paint", "cycle", "close", "pss")
    print("| Program | Start to paint | × floor | Start and close | × floor "
          "| Close (SIGTERM to exit) | × floor | Peak PSS | × floor |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    problems = []
    for name, _, _ in configs:
        cells = []
        for key in keys:
            values = [r[name][key] for r in rounds if r[name].get(key) is not None]
            if len(values) < runs:
                problems.append("%s: %s in %d of %d rounds" % (name, key, len(values), runs))
            value = median_or_none(values)
            if value is None:
                cells.append("–")
            elif key == "pss":
                cells.append("%.1f MB" % (value / 1024))
            else:
                cells.append("%.0f ms" % (value * 1000))
            ratio = paired_ratio(rounds, name, floor, key)
            cells.append("–" if ratio is None else "%.2f×" % ratio)
        print("| %s | %s |" % (name, " | ".join(cells)))
    print()
    print("Medians of %d rounds; × floor is the median of the per-round ratios to %s." %
          (runs, floor))
    for key, title in (("rss", "Peak RSS"), ("uss", "Peak private memory (USS)")):
        cells = []
        for name, _, _ in configs:
            value = median_or_none([r[name][key] for r in rounds if r[name].get(key) is not None])
            ratio = paired_ratio(rounds, name, floor, key)
            cells.append("%s %s (%s)" % (name, "–" if value is None else "%.1f MB" % (value / 1024),
                                         "–" if ratio is None else "%.2f×" % ratio))
        print("%s: %s." % (title, ", ".join(cells)))
    if marks is not None:
        print_phases(rounds, configs, floor)
    for problem in problems:
        sys.stderr.write("measured only: %s\n" % problem)


def print_phases(rounds, configs, floor):
    """The phase table: per program the median time of each step after the
    exec and, against the floor, the median of the per-round differences."""
    def phase(r, name, key):
        if key == "painted":
            return r[name].get("paint")
        return r[name].get("phases", {}).get(key)

    print()
    print("Start-up steps, from the exec (medians; in brackets the median of the per-round "
          "differences to %s):" % floor)
    print()
    print("| Program | " + " | ".join(PHASE_TITLES) + " |")
    print("|---|" + "---:|" * len(PHASE_TITLES))
    for name, _, _ in configs:
        cells = []
        for key in PHASES + ("painted",):
            values = [v for v in (phase(r, name, key) for r in rounds) if v is not None]
            if not values:
                cells.append("–")
                continue
            cell = "%.0f ms" % (statistics.median(values) * 1000)
            if name != floor:
                diffs = [phase(r, name, key) - phase(r, floor, key) for r in rounds
                         if phase(r, name, key) is not None and phase(r, floor, key) is not None]
                if diffs:
                    cell += " (%+.0f)" % (statistics.median(diffs) * 1000)
            cells.append(cell)
        print("| %s | %s |" % (name, " | ".join(cells)))


if __name__ == "__main__":
    main()
