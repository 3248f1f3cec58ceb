"""Start-up probe for bench/startup.sh (runs on the X server named by DISPLAY).

For each configured program it measures, on the same local page:
  (a) start-up time: from the exec of the program to the moment its start
      page is painted, i.e. the page's background colour covers the pane
      (both panes for the two-pane layout) in a capture of the root window,
      polled every 10 ms; repeated N times, the median is reported;
  (b) peak memory: the sum of PSS (and of RSS) of the program and all its
      descendants (UI, WebKit web and network processes), sampled every
      50 ms from the exec until 2 s after the page is painted; the largest
      sum of a run, median over the memory runs.
Timing runs and memory runs are separate, so sampling does not slow the
timed runs.

  startup_probe.py WORKDIR RUNS MEMRUNS NAME=COMMAND... [NAME=COMMAND...]
Each COMMAND is a JSON array: the argument vector; "panes" in a JSON object
form {"panes": 2, "argv": [...]} asks for the page in two panes.
"""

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
TAIL = 2.0           # memory sampling goes on this long after the paint
MEMORY_INTERVAL = 0.05


def capture_samples(root, width, height):
    """Screen positions (x) of the grid samples that show the page colour."""
    pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, width, height)
    if pixbuf is None:
        return []
    data = pixbuf.get_pixels()
    stride = pixbuf.get_rowstride()
    channels = pixbuf.get_n_channels()
    target = bytes(PAGE_COLOUR)
    hits = []
    for y in range(GRID // 2, height, GRID):
        row = y * stride
        for x in range(GRID // 2, width, GRID):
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


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The fields after the command name (which may hold blanks).
        rest = stat[stat.rfind(b")") + 2:].split()
        children.setdefault(int(rest[1]), []).append(int(entry))
    result, todo = [], [pid]
    while todo:
        p = todo.pop()
        result.append(p)
        todo.extend(children.get(p, []))
    return result


def memory_of(pids):
    """(PSS, RSS) sums in kB."""
    pss = rss = 0
    for p in pids:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss


def stop(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()
    # WebKit's helpers end with their UI process; wait until they are gone.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.killpg(proc.pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.05)


def one_run(root, size, argv, panes, env, sample_memory):
    samples = []
    done = threading.Event()
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)

    def sampler():
        while not done.is_set():
            samples.append(memory_of(descendants(proc.pid)))
            done.wait(MEMORY_INTERVAL)

    thread = None
    if sample_memory:
        thread = threading.Thread(target=sampler)
        thread.start()
    elapsed = None
    try:
        while time.monotonic() - start < PAINT_TIMEOUT:
            if proc.poll() is not None:
                break
            if painted(capture_samples(root, *size), panes):
                elapsed = time.monotonic() - start
                break
            time.sleep(0.01)
        if sample_memory and elapsed is not None:
            time.sleep(TAIL)
    finally:
        done.set()
        if thread is not None:
            thread.join()
        stop(proc)
    peak = (max(s[0] for s in samples), max(s[1] for s in samples)) if samples else None
    return elapsed, peak


def main():
    workdir, runs, memruns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    configs = []
    for spec in sys.argv[4:]:
        name, command = spec.split("=", 1)
        parsed = json.loads(command)
        if isinstance(parsed, dict):
            configs.append((name, parsed["argv"], parsed.get("panes", 1)))
        else:
            configs.append((name, parsed, 1))

    Gdk.init([])
    root = Gdk.get_default_root_window()
    size = (root.get_width(), root.get_height())
    env = dict(os.environ)
    env.update({"HOME": os.path.join(workdir, "home"),
                "XDG_CONFIG_HOME": os.path.join(workdir, "config"),
                "XDG_CACHE_HOME": os.path.join(workdir, "cache"),
                "XDG_DATA_HOME": os.path.join(workdir, "data"),
                "TMPDIR": os.path.join(workdir, "tmp")})
    for key in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR"):
        os.makedirs(env[key], exist_ok=True)

    # One unmeasured run of each first, so every program starts with warm
    # caches; then the programs take turns, so a change of the machine's
    # load during the benchmark hits all of them alike.
    for name, argv, panes in configs:
        one_run(root, size, argv, panes, env, False)
    times = {name: [] for name, _, _ in configs}
    peaks = {name: [] for name, _, _ in configs}
    for _ in range(runs):
        for name, argv, panes in configs:
            elapsed, _ = one_run(root, size, argv, panes, env, False)
            if elapsed is not None:
                times[name].append(elapsed)
    for _ in range(memruns):
        for name, argv, panes in configs:
            elapsed, peak = one_run(root, size, argv, panes, env, True)
            if elapsed is not None and peak is not None:
                peaks[name].append(peak)
    rows = [(name, times[name], peaks[name]) for name, _, _ in configs]
    for name, runs_done, _ in rows:
        if len(runs_done) < runs:
            sys.stderr.write("%s: only %d of %d timed runs painted\n"
                             % (name, len(runs_done), runs))

    print("%-22s %6s %9s %9s %9s %11s %11s" % ("program", "runs", "median ms", "min ms",
                                                "max ms", "peak PSS MB", "peak RSS MB"))
    for name, times, peaks in rows:
        if times:
            timing = "%9.0f %9.0f %9.0f" % (statistics.median(times) * 1000,
                                            min(times) * 1000, max(times) * 1000)
        else:
            timing = "%9s %9s %9s" % ("-", "-", "-")
        if peaks:
            memory = "%11.1f %11.1f" % (statistics.median(p[0] for p in peaks) / 1024,
                                        statistics.median(p[1] for p in peaks) / 1024)
        else:
            memory = "%11s %11s" % ("-", "-")
        print("%-22s %6d %s %s" % (name, len(times), timing, memory))


if __name__ == "__main__":
    main()
