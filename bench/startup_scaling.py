"""Scaling probe for bench/startup_scaling.sh (runs on the X server named by
DISPLAY, with the helpers of bench/startup_probe.py).

Brevola (one pane, address bar on) is started on the same local page with
  - an address history of 10 / 1,000 / 10,000 / 100,000 entries in its
    profile file ("Adressen": Count=N, keys 0..N-1), the settings file
    holding only "Allgemein" with MitAdressenZeile=1;
  - a settings file of 10 / 10,000 / 100,000 sections ("Allgemein" with
    MitAdressenZeile=1, then program sections "prog:P1", ... with four keys
    each) and a history of 10 entries: once as written long before, once
    touched right before the exec (the case of someone who has just edited
    it).
The profile file is copied fresh from its original before every run, with
its modification time an hour back (the run's close rewrites it).

For every run: start to paint (exec until the page's colour covers the
pane) and close (SIGTERM to Brevola, which closes normally and saves its
profile, the address history included, until its process tree has exited).
The cases take turns in every round (one unmeasured run first). A run that
does not paint or close within LIMIT seconds ends its case: it is reported
as "> LIMIT s" and not run again. After every close the profile must still
hold at least the N entries it started with; a shortfall is reported.

  startup_scaling.py WORKDIR BREVOLA PAGE RUNS LIMIT
Prints a Markdown table (medians) on standard output; progress on stderr.
"""

import os
import shutil
import statistics
import sys

import startup_probe as probe

HOUR_AGO_OFFSET = 3600


def write_profile(path, entries):
    with open(path, "w") as f:
        f.write("[Allgemein]\nDarstellung=0\n[Explorer]\nX=0\nY=0\nCX=800\nCY=600\n")
        f.write("[Adressen]\nCount=%d\n" % entries)
        for i in range(entries):
            f.write("%d=file:///srv/kiosk/seiten/seite-%06d.htm\n" % (i, i))


def write_settings(path, sections):
    with open(path, "w") as f:
        f.write("[Allgemein]\nMitAdressenZeile=1\n")
        for i in range(1, sections):
            f.write("[prog:P%d]\nProgramm=/bin/true\nParameter=-n %d\n"
                    "Arbeitsverzeichnis=%%PathTemp%%\nFlags=0\n" % (i, i))


def make_old(path):
    """Sets the file's times an hour back: written long before."""
    then = os.stat(path).st_mtime - HOUR_AGO_OFFSET
    os.utime(path, (then, then))


def history_count(path):
    """Count of the first "Adressen" section of an INI file, or None."""
    section = None
    seen = False
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                text = line.strip()
                if text.startswith("[") and "]" in text:
                    if seen:
                        return None  # left the first "Adressen" without a Count
                    section = text[1:text.rfind("]")].strip().lower()
                    seen = section == "adressen"
                elif seen and "=" in text:
                    key, value = text.split("=", 1)
                    if key.strip().lower() == "count":
                        return int(value.strip() or "0")
    except (OSError, ValueError):
        return None
    return None


class Case:
    def __init__(self, label, profile, settings, entries, touch):
        self.label = label
        self.original = profile      # the profile file as generated
        self.settings = settings
        self.entries = entries
        self.touch = touch           # settings file touched right before exec
        self.paint = []
        self.close = []
        self.over = None             # "paint" or "close" when a run took too long
        self.ended = None            # exit status of a run that ended before its paint
        self.lost = []               # history counts after close that fell short


def main():
    workdir, brevola, page = sys.argv[1], sys.argv[2], sys.argv[3]
    runs, limit = int(sys.argv[4]), float(sys.argv[5])
    files = os.path.join(workdir, "scaling")
    os.makedirs(files, exist_ok=True)

    profiles, settings = {}, {}
    for entries in (10, 1000, 10000, 100000):
        profiles[entries] = os.path.join(files, "history-%d.ini" % entries)
        write_profile(profiles[entries], entries)
    settings[1] = os.path.join(files, "settings-bar.ini")
    write_settings(settings[1], 1)
    make_old(settings[1])
    for sections in (10, 10000, 100000):
        for touched in (False, True):
            path = os.path.join(files, "settings-%d%s.ini" % (sections, "-touched" if touched else ""))
            write_settings(path, sections)
            make_old(path)
            settings[(sections, touched)] = path

    cases = []
    for entries in (10, 1000, 10000, 100000):
        cases.append(Case("address history, %s entries" % format(entries, ","),
                          profiles[entries], settings[1], entries, False))
    for sections in (10, 10000, 100000):
        for touched in (False, True):
            label = "settings file, %s sections" % format(sections, ",")
            if touched:
                label += ", written just before the start"
            cases.append(Case(label, profiles[10], settings[(sections, touched)], 10, touched))

    screen = probe.Screen()
    env = probe.private_environment(workdir)
    probe.become_subreaper()
    run_profile = os.path.join(files, "profile.ini")

    def run(case):
        shutil.copyfile(case.original, run_profile)
        make_old(run_profile)
        argv = [brevola, "INI=" + run_profile, "PARAM=" + case.settings, page]
        before = (lambda: os.utime(case.settings, None)) if case.touch else None
        return probe.run_once(screen, argv, 1, env, paint_timeout=limit,
                              close_timeout=limit, before_exec=before)

    run(cases[0])
    for r in range(runs):
        for case in cases:
            if case.over is not None:
                continue
            result = run(case)
            if result["paint"] is None and result.get("ended") is not None:
                case.ended = result["ended"]
                case.over = "paint"
            elif result["paint"] is None:
                case.over = "paint"
            elif result["close"] is None:
                case.paint.append(result["paint"])
                case.over = "close"
            else:
                case.paint.append(result["paint"])
                case.close.append(result["close"])
                count = history_count(run_profile)
                if count is None or count < case.entries:
                    case.lost.append(count)
            sys.stderr.write("round %d of %d, %s: %s\n" % (r + 1, runs, case.label, result))

    def cell(values, over):
        if over:
            return "> %.0f s" % limit
        if over is None:
            return "–"  # not measured
        if not values:
            return "–"
        value = statistics.median(values)
        return "%.0f ms" % (value * 1000) if value < 10 else "%.1f s" % value

    print("| Brevola, one pane, address bar on | Start to paint | Close (SIGTERM to exit) | Runs |")
    print("|---|---:|---:|---:|")
    for case in cases:
        paint = cell(case.paint, case.over == "paint" and case.ended is None)
        if case.ended is not None:
            paint = "ended (%d)" % case.ended
        close = cell(case.close, None if case.over == "paint" else case.over == "close")
        print("| %s | %s | %s | %d |" % (case.label, paint, close, len(case.paint)))
    print()
    print("Medians; a run that took longer than %.0f s ended its case." % limit)
    for case in cases:
        if case.lost:
            print("%s: after close the profile held %s history entries instead of %d."
                  % (case.label, ", ".join(str(c) for c in case.lost), case.entries))


if __name__ == "__main__":
    main()
