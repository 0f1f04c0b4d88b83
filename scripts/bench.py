#!/usr/bin/env python3
"""Measures every performance figure of the program against its baseline.

Run by scripts/bench, which builds the release preset first and starts this
under Xvfb (xvfb-run), so the window figures draw on a real X server. Every
figure and its baseline are measured in the same rounds: each round runs
every step once, so a slow spell of the machine touches figure and baseline
alike. The table shows medians over the rounds, the spread (min-max) and the
ratio of the medians.

--smoke measures every figure once at the smallest size that still takes its
path through the programs and judges no goal: CI runs it, so that a program,
option, benchmark or output line that moved or went away shows at once rather
than at the next full measurement. Before anything runs, every program and
benchmark the steps use is looked for, so such a change ends in one line
naming it rather than a traceback.
"""

import argparse
import dataclasses
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "release")
CONSOLE = os.path.join(BUILD, "console", "jjdemo-console")
BENCH = os.path.join(BUILD, "bench")
WINDOW = os.path.join(BENCH, "bench_window")
HANDOVER = os.path.join(BENCH, "bench_handover")
QT_HANDOVER = os.path.join(BENCH, "bench_qt_handover")
LOG = os.path.join(BENCH, "bench_log")
PEAK_RSS = os.path.join(BENCH, "peak_rss")

# Every Google Benchmark figure: the program, and the name of the benchmark
# in it that each key reads.
BENCHMARKS = {
    HANDOVER: {"cv": "BM_Baseline_CondVarRoundTrip/real_time",
               "post": "BM_PostToParkedThread/real_time",
               "sync_core": "BM_SynchronizeHandOver/real_time"},
    QT_HANDOVER: {"qt_blocking": "BM_Qt_BlockingQueuedConnection/process_time/real_time",
                  "sync_qt": "BM_Qt_Synchronize/process_time/real_time"},
    LOG: {"append_0": "BM_LogAppendLine/0/iterations:3000/real_time",
          "append_30k": "BM_LogAppendLine/30000/iterations:3000/real_time"},
}
PROGRAMS = [CONSOLE, WINDOW, PEAK_RSS, *BENCHMARKS]

# The steps of a round, by the names --only takes.
STEP_NAMES = ["handover", "log", "runs", "busy-runs", "throughput", "posted", "memory", "trace", "close", "startup"]


def pauses_floor_s(units, workers=5, fail_every=18, pause_ms=100):
    """The shortest a run can take: every failed request puts its unit back,
    so there are R requests with R = units + R // fail_every, spread evenly
    over the workers, and the busiest one pauses once between each two of
    its cycles."""
    requests = units
    while requests != units + requests // fail_every:
        requests = units + requests // fail_every
    return (-(-requests // workers) - 1) * pause_ms / 1000


@dataclasses.dataclass(frozen=True)
class Sizes:
    run_args: list            # coordinator numbers of the whole-run figures ([] = designed)
    floor_s: float            # their floor
    floor_name: str
    units_pause_0: int        # units of the pause-0 throughput run
    memory_runs: int          # runs before the memory figure is read
    memory_args: list
    trace_units: tuple        # units of the pause-0 runs measured with and without --trace
    posted_slow_units: int    # units of the posted run with a UI thread at 1 ms a line
    closes: int               # mid-run closes in all
    idle_ms: int
    startups: int             # start-ups per round
    gbench: tuple             # (min_time, repetitions) for the hand-overs and for the log
    goals: bool               # judge the goals


# The designed run: 105 requests over 5 workers are 21 cycles each, so every
# worker pauses 20 times for 100 ms.
FULL = Sizes(run_args=[], floor_s=20 * 0.100, floor_name="floor: 20 pauses of 100 ms",
             units_pause_0=10_000, memory_runs=10, memory_args=[], trace_units=(10_000, 100_000),
             posted_slow_units=1000,
             closes=10, idle_ms=5000,
             startups=2, gbench=((0.05, 5), (0.01, 3)), goals=True)
# Each size as small as still takes the figure's path: 20 units still meet
# one failure (the 18th request), a second run still reuses the first one's
# memory, one close, a short idle.
SMOKE_UNITS, SMOKE_PAUSE_MS = 20, 10
SMOKE_FLOOR_S = pauses_floor_s(SMOKE_UNITS, pause_ms=SMOKE_PAUSE_MS)
SMOKE = Sizes(run_args=["--units", str(SMOKE_UNITS), "--pause-ms", str(SMOKE_PAUSE_MS)],
              floor_s=SMOKE_FLOOR_S,
              floor_name=f"floor: {round(SMOKE_FLOOR_S * 1000 / SMOKE_PAUSE_MS)} pauses of {SMOKE_PAUSE_MS} ms",
              units_pause_0=200, memory_runs=2, memory_args=["--units", str(SMOKE_UNITS)],
              trace_units=(200, 2000), posted_slow_units=50, closes=1,
              idle_ms=200, startups=1, gbench=((0.001, 1), (0.001, 1)), goals=False)


def rel(path):
    return os.path.relpath(path, ROOT)


def check_programs():
    """Ends the script with one line when a program or benchmark the steps
    use is not there, before anything is measured."""
    missing = [rel(p) for p in PROGRAMS if not os.access(p, os.X_OK)]
    if missing:
        sys.exit(f"bench: missing program {', '.join(missing)} (does the release preset still build it there?)")
    for exe, names in BENCHMARKS.items():
        out, _, _ = spawn([exe, "--benchmark_list_tests=true"])
        listed = set(out.split())
        absent = [n for n in names.values() if n not in listed]
        if absent:
            sys.exit(f"bench: {rel(exe)} has no benchmark {', '.join(absent)}")


def spawn(cmd, env=None):
    """Runs cmd to its end; returns stdout, wall seconds and peak RSS in KiB."""
    with tempfile.TemporaryFile() as errors:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=errors, env=env)
        out = proc.stdout.read().decode()   # to the end: the process has closed its stdout
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        err = errors.read().decode(errors="replace")
    if proc.returncode != 0:
        sys.exit(f"bench: {' '.join(cmd)} failed ({proc.returncode}):\n{err}")
    return out, wall, usage.ru_maxrss


class KeyVals:
    """The key=value lines one run of a program printed."""

    def __init__(self, cmd, text):
        self.cmd = cmd
        self.values = {}
        for line in text.splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                self.values.setdefault(key, []).append(float(value))

    def __getitem__(self, key):
        if key not in self.values:
            sys.exit(f"bench: {rel(self.cmd[0])} printed no {key}= line ({' '.join(self.cmd[1:])})")
        return self.values[key]


def keyvals(cmd):
    out, _, rss = spawn(cmd)
    return KeyVals(cmd, out), rss


def gbench(exe, min_time, reps, env=None):
    """Runs a Google Benchmark program with its benchmarks' repetitions in a
    random interleaved order; returns each one's median real time per
    iteration (ns), by the keys of BENCHMARKS, and its median CPU time per
    iteration by the same key with ":cpu" appended."""
    out, _, _ = spawn([exe, "--benchmark_format=json", f"--benchmark_min_time={min_time}",
                       f"--benchmark_repetitions={reps}", "--benchmark_enable_random_interleaving=true",
                       "--benchmark_report_aggregates_only=true"], env)
    # One repetition has no aggregates, only its iteration row.
    row = "median" if reps > 1 else None
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != row:
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        times[b["run_name"]] = (b["real_time"] * scale, b["cpu_time"] * scale)
    result = {}
    for key, name in BENCHMARKS[exe].items():
        if name not in times:
            sys.exit(f"bench: {rel(exe)} reported no time for {name}")
        result[key], result[key + ":cpu"] = times[name]
    return result


def console_stats(args):
    cmd = [CONSOLE, "--stats"] + args
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench: {' '.join(cmd)} failed")
    runs = re.findall(r"run \d+: ([\d.]+) s, .*?([\d.]+) units/s", proc.stderr.read().decode())
    if not runs:
        sys.exit(f"bench: {' '.join(cmd)} printed no 'run N: ... s, ... units/s' line")
    return [float(s) for s, _ in runs], [float(u) for _, u in runs], usage.ru_maxrss


# Spins while the bench that started it lives: a bench killed mid-step
# (Ctrl+C, kill) must not leave two cores busy behind it.
SPIN = "import os, sys\nparent = int(sys.argv[1])\nwhile os.getppid() == parent:\n    for _ in range(100000): pass\n"


class Busy:
    """Two processes that spin, sharing the two cores with what is measured."""

    def __enter__(self):
        self.procs = [subprocess.Popen([sys.executable, "-c", SPIN, str(os.getpid())]) for _ in range(2)]
        time.sleep(0.2)
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
            p.wait()


class Figures:
    def __init__(self):
        self.samples = {}

    def add(self, key, value):
        self.samples.setdefault(key, []).append(value)

    def get(self, key):
        return self.samples.get(key, [])


def step_handover(f, rnd, z):
    (min_time, reps), _ = z.gbench
    for exe in (HANDOVER, QT_HANDOVER):
        for key, t in gbench(exe, min_time, reps).items():
            f.add(key, t)


def step_log(f, rnd, z):
    _, (min_time, reps) = z.gbench
    for key, t in gbench(LOG, min_time, reps).items():
        f.add(key, t)


def step_runs(f, rnd, z):
    # Console and window, each a fresh process, so each run starts from idle.
    secs, _, _ = console_stats(z.run_args)
    f.add("run_console", secs[0])
    kv, _ = keyvals([WINDOW, "--runs", "1", "--idle-ms", str(z.idle_ms)] + z.run_args)
    f.add("run_window", kv["run_s"][0])
    f.add("idle_window", kv["idle_cpu_ms"][0])
    kv, _ = keyvals([WINDOW, "--bare", "--idle-ms", str(z.idle_ms)])
    f.add("idle_bare", kv["idle_cpu_ms"][0])


def step_busy_runs(f, rnd, z):
    with Busy():
        secs, _, _ = console_stats(z.run_args)
        f.add("run_console_busy", secs[0])
        kv, _ = keyvals([WINDOW, "--runs", "1"] + z.run_args)
        f.add("run_window_busy", kv["run_s"][0])


def step_throughput(f, rnd, z):
    _, rates, _ = console_stats(["--pause-ms", "0", "--units", str(z.units_pause_0)])
    f.add("ups_console", rates[0])
    kv, _ = keyvals([WINDOW, "--runs", "1", "--pause-ms", "0", "--units", str(z.units_pause_0)])
    f.add("ups_window", z.units_pause_0 / kv["run_s"][0])


def step_posted(f, rnd, z):
    # The posted hand-over beside the blocking one: the same pause-free runs
    # as the throughput step, and the peak memory of a run whose UI thread
    # takes 1 ms a line, far slower than the workers, so the posted queue
    # stays full for the whole run.
    posted = ["--handover", "posted"]
    _, rates, _ = console_stats(["--pause-ms", "0", "--units", str(z.units_pause_0)] + posted)
    f.add("ups_console_posted", rates[0])
    kv, _ = keyvals([WINDOW, "--runs", "1", "--pause-ms", "0", "--units", str(z.units_pause_0)] + posted)
    f.add("ups_window_posted", z.units_pause_0 / kv["run_s"][0])
    slow = [CONSOLE, "--pause-ms", "0", "--ui-ms", "1", "--units", str(z.posted_slow_units)]
    f.add("mem_posted_slow", peak_kib(slow + posted)[0] / 1024)
    f.add("mem_blocking_slow", peak_kib(slow)[0] / 1024)


def step_memory(f, rnd, z):
    # The pause changes no line, so the runs go without it.
    _, _, rss = console_stats(["--runs", str(z.memory_runs), "--pause-ms", "0"] + z.memory_args)
    f.add("mem_console_n", rss / 1024)
    _, _, rss = console_stats(["--runs", "1", "--pause-ms", "0"] + z.memory_args)
    f.add("mem_console_1", rss / 1024)
    with tempfile.NamedTemporaryFile(suffix=".log") as log:
        _, rss = keyvals([WINDOW, "--runs", str(z.memory_runs), "--pause-ms", "0", "--dump-log", log.name]
                         + z.memory_args)
        f.add("mem_window", rss / 1024)
        _, rss = keyvals([WINDOW, "--bare", "--lines-from", log.name])
        f.add("mem_bare", rss / 1024)


def peak_kib(cmd):
    """Runs cmd to its end through peak_rss; returns its own peak RSS in KiB
    (a child that this process forks carries this process's peak in its
    ru_maxrss, past exec) and the whole command's wall seconds."""
    start = time.monotonic()
    proc = subprocess.run([PEAK_RSS] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit(f"bench: {' '.join(cmd)} failed ({proc.returncode})")
    found = re.findall(r"peak_rss_kib=(\d+)", proc.stderr.decode())
    if not found:
        sys.exit(f"bench: {rel(PEAK_RSS)} printed no peak_rss_kib= line")
    return float(found[-1]), wall


def step_trace_memory(f, rnd, z):
    # The same run with and without --trace, so the difference is the
    # trace's: its memory at each size; at the largest, the whole command's
    # time (the last batch written and the file closed included) and the
    # trace's size per unit, plain and compressed (.gz).
    for units in z.trace_units:
        args = [CONSOLE, "--pause-ms", "0", "--units", str(units)]
        plain, plain_s = peak_kib(args)
        with tempfile.TemporaryDirectory() as where:
            path = os.path.join(where, "run.json")
            traced, traced_s = peak_kib(args + ["--trace", path])
            if units == z.trace_units[-1]:
                _, zipped_s = peak_kib(args + ["--trace", path + ".gz"])
                f.add("trace_s", traced_s)
                f.add("trace_gz_s", zipped_s)
                f.add("trace_off_s", plain_s)
                f.add("trace_unit_bytes", os.path.getsize(path) / units)
                f.add("trace_unit_bytes_gz", os.path.getsize(path + ".gz") / units)
        f.add(f"mem_plain_{units}", plain / 1024)
        f.add(f"mem_trace_{units}", traced / 1024)
        f.add(f"mem_trace_extra_{units}", (traced - plain) / 1024)


def close_to_exit(args):
    cmd = [WINDOW] + args
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    _, status, _ = os.wait4(proc.pid, 0)
    exited = time.monotonic_ns()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("bench: bench_window " + " ".join(args) + " failed")
    closed = KeyVals(cmd, proc.stdout.read().decode())["close_ns"][0]
    return (exited - closed) / 1e6


def step_close(f, rnd, z, reps):
    per_round = -(-z.closes // reps)
    for i in range(per_round):
        n = rnd * per_round + i
        if n >= max(z.closes, reps):
            break
        # Somewhere in the middle of the run, a different moment each time.
        after = str(300 + (n * 137) % 1400)
        f.add("close_window", close_to_exit(["--close-after-ms", after]))
        f.add("close_bare", close_to_exit(["--bare", "--close-after-ms", after]))


def shown_after(args):
    start = time.monotonic_ns()
    kv, _ = keyvals([WINDOW, "--startup"] + args)
    return (kv["shown_ns"][0] - start) / 1e6


def step_startup(f, rnd, z):
    for _ in range(z.startups):
        f.add("start_window", shown_after([]))
        f.add("start_bare", shown_after(["--bare"]))


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def fmt(x, unit):
    if unit == "ns":
        return f"{x / 1000:.2f} µs" if x >= 1000 else f"{x:.0f} ns"
    if unit == "s":
        return f"{x:.3f} s"
    if unit == "ms":
        return f"{x:.1f} ms"
    if unit == "MiB":
        return f"{x:.1f} MiB"
    if unit == "u/s":
        return f"{x:,.0f} units/s"
    if unit == "B":
        return f"{x / 1000:.2f} KB" if x >= 1000 else f"{x:.0f} B"
    return f"{x:g}"


def spread(xs, unit):
    return f"{fmt(min(xs), unit)}–{fmt(max(xs), unit)}" if xs else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reps", type=int, help="rounds, at least 5 (default 5)")
    parser.add_argument("--markdown", action="store_true", help="print the table as markdown")
    parser.add_argument("--smoke", action="store_true",
                        help="every figure once at its smallest size, no goal judged (well under a minute)")
    parser.add_argument("--only", metavar="STEP", action="append", choices=STEP_NAMES,
                        help="measure only this step's figures (repeatable): " + ", ".join(STEP_NAMES))
    opts = parser.parse_args()
    if opts.smoke:
        if opts.reps is not None:
            parser.error("--smoke measures once; it takes no --reps")
        opts.reps = 1
    elif opts.reps is None:
        opts.reps = 5
    elif opts.reps < 5:
        parser.error("--reps must be at least 5")
    z = SMOKE if opts.smoke else FULL

    where_x = "Xvfb" if os.environ.get("DISPLAY") else "offscreen"
    if where_x == "offscreen":
        os.environ["QT_QPA_PLATFORM"] = "offscreen"
    check_programs()
    load_before = os.getloadavg()
    started = time.monotonic()
    f = Figures()
    steps = {"handover": step_handover, "log": step_log, "runs": step_runs, "busy-runs": step_busy_runs,
             "throughput": step_throughput, "posted": step_posted, "memory": step_memory, "trace": step_trace_memory,
             "close": lambda fig, rnd, z: step_close(fig, rnd, z, opts.reps), "startup": step_startup}
    assert list(steps) == STEP_NAMES
    if opts.only:
        steps = {name: step for name, step in steps.items() if name in opts.only}
    steps = list(steps.values())
    for rnd in range(opts.reps):
        print(f"round {rnd + 1}/{opts.reps} ({time.monotonic() - started:.0f} s)", file=sys.stderr)
        for step in steps:
            step(f, rnd, z)

    # (figure, key, unit, baseline, key, goal text, goal check on (value, baseline), where)
    rows = [
        ("post → run → answer (parked TSimpleThread)", "post", "ns",
         "condition-variable round trip", "cv", "≤ 1.10×", lambda v, b: v / b <= 1.10, "-"),
        ("Synchronize, core pump", "sync_core", "ns",
         "condition-variable round trip", "cv", "≤ 1.10×", lambda v, b: v / b <= 1.10, "-"),
        ("Synchronize through the Qt event loop", "sync_qt", "ns",
         "Qt BlockingQueuedConnection", "qt_blocking", "≤ 1.00×", lambda v, b: v / b <= 1.00, "no display"),
        ("Synchronize through the Qt event loop, CPU time (both threads)", "sync_qt:cpu", "ns",
         "Qt BlockingQueuedConnection, CPU time", "qt_blocking:cpu", "≤ 1.00×", lambda v, b: v / b <= 1.00,
         "no display"),
        ("append one line, log at 30,000 lines", "append_30k", "ns",
         "append one line, empty log", "append_0", "≤ 1.05×", lambda v, b: v / b <= 1.05, where_x),
        ("whole run from idle, console", "run_console", "s",
         z.floor_name, None, "≤ 1.01×", lambda v, b: v / b <= 1.01, "-"),
        ("whole run from idle, window", "run_window", "s",
         z.floor_name, None, "≤ 1.005×", lambda v, b: v / b <= 1.005, where_x),
        ("whole run from idle, window, 2 busy processes", "run_window_busy", "s",
         "console run, 2 busy processes", "run_console_busy", "≤ 1.01×", lambda v, b: v / b <= 1.01, where_x),
        (f"units/s, pause 0, {z.units_pause_0:,} units, console", "ups_console", "u/s",
         "-", None, "-", None, "-"),
        (f"units/s, pause 0, {z.units_pause_0:,} units, window", "ups_window", "u/s",
         "console, same run", "ups_console", "≥ 0.8×", lambda v, b: v / b >= 0.8, where_x),
        (f"units/s, pause 0, {z.units_pause_0:,} units, console, posted hand-over", "ups_console_posted", "u/s",
         "console, blocking (designed)", "ups_console", "-", None, "-"),
        (f"units/s, pause 0, {z.units_pause_0:,} units, window, posted hand-over", "ups_window_posted", "u/s",
         "window, blocking (designed)", "ups_window", "-", None, where_x),
        (f"peak memory, console posted, UI 1 ms a line, pause 0, {z.posted_slow_units:,} units", "mem_posted_slow",
         "MiB", "same run, blocking", "mem_blocking_slow", "≤ baseline + 1 MiB (the queue's bound)",
         lambda v, b: v <= b + 1, "-"),
        (f"idle CPU of the window, {z.idle_ms / 1000:g} s after a run", "idle_window", "ms",
         f"bare Qt window, {z.idle_ms / 1000:g} s idle", "idle_bare", "≤ 5 ms", lambda v, b: v <= 5, where_x),
        (f"peak memory, console, {z.memory_runs} runs", "mem_console_n", "MiB",
         "console, 1 run", "mem_console_1", "≤ 1.15×", lambda v, b: v / b <= 1.15, "-"),
        *[(f"peak memory, console --trace, pause 0, {u:,} units", f"mem_trace_{u}", "MiB",
           "same run without --trace", f"mem_plain_{u}", "≤ 2×", lambda v, b: v / b <= 2, "-")
          for u in z.trace_units],
        (f"memory --trace adds, {z.trace_units[-1]:,} units", f"mem_trace_extra_{z.trace_units[-1]}", "MiB",
         f"what it adds at {z.trace_units[0]:,} units", f"mem_trace_extra_{z.trace_units[0]}",
         "≤ baseline + 2 MiB (no growth with units)", lambda v, b: v <= b + 2, "-"),
        (f"console, pause 0, {z.trace_units[-1]:,} units, with --trace vs without", "trace_s", "s",
         "same run without --trace", "trace_off_s", "≤ 1.10×", lambda v, b: v / b <= 1.10, "-"),
        (f"console, pause 0, {z.trace_units[-1]:,} units, with --trace FILE.gz vs without", "trace_gz_s", "s",
         "same run without --trace", "trace_off_s", "-", None, "-"),
        ("trace file size per unit (plain, .gz)", "trace_unit_bytes", "B",
         ".gz, same run", "trace_unit_bytes_gz", "≤ 1 KB plain, ≤ 0.3 KB .gz",
         lambda v, b: v <= 1000 and b <= 300, "-"),
        (f"peak memory, window after {z.memory_runs} runs", "mem_window", "MiB",
         "bare Qt window, as many lines", "mem_bare", "≤ 1.15×", lambda v, b: v / b <= 1.15, where_x),
        ("close mid-run → exited, median", "close_window", "ms",
         "bare Qt window, close → exited", "close_bare", "≤ baseline + 250 ms (5 joins × 50 ms)",
         lambda v, b: v <= b + 250, where_x),
        ("close mid-run → exited, max", "close_window:max", "ms",
         "bare Qt window, max", "close_bare:max", "≤ baseline + 250 ms (5 joins × 50 ms)",
         lambda v, b: v <= b + 250, where_x),
        ("start-up → window shown", "start_window", "ms",
         "bare Qt window, same controls", "start_bare", "≤ 1.1×", lambda v, b: v / b <= 1.1, where_x),
    ]

    table = []
    for name, key, unit, base_name, base_key, goal, check, where in rows:
        if not f.get(key.removesuffix(":max")):
            continue   # a step left out (--only)
        def value(k):
            if k is None:
                return None, []
            if k.endswith(":max"):
                xs = f.get(k[:-4])
                return (max(xs) if xs else float("nan")), xs
            xs = f.get(k)
            return median(xs), xs

        v, vs = value(key)
        if base_name.startswith("floor"):
            b, bs = z.floor_s, []
        else:
            b, bs = value(base_key)
        ratio = f"{v / b:.3f}×" if b else "-"
        if not z.goals:
            goal, met = "not judged", "-"
        else:
            met = "-" if check is None else ("yes" if check(v, b) else "NO")
        n = len(vs)
        table.append([
            name, fmt(v, unit), spread(vs, unit), base_name,
            "-" if b is None else fmt(b, unit), spread(bs, unit) if bs else "", ratio, goal, met,
            f"{n}", where])

    head = ["figure", "value", "spread", "baseline", "baseline value", "spread", "ratio", "goal",
            "met", "n", "where"]
    load_after = os.getloadavg()
    took = time.monotonic() - started
    if opts.smoke:
        measured = (f"smoke: every figure once at its smallest size, in {took:.0f} s; "
                    "goals are not judged at these sizes.")
    else:
        measured = f"{opts.reps} interleaved rounds in {took:.0f} s."
    notes = [
        f"{os.cpu_count()} cores; load average {load_before[0]:.2f} before, {load_after[0]:.2f} after; "
        f"{measured}",
        "value and baseline value are medians (the max for the max row); spread is min–max; "
        "ratio = value / baseline value.",
        f"where: '{where_x}' = a real window on that platform; 'no display' = QCoreApplication "
        "event loop; '-' = no Qt.",
    ]
    if opts.markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "|".join("---" for _ in head) + "|")
        for r in table:
            print("| " + " | ".join(r) + " |")
        print()
        for n in notes:
            print(n)
    else:
        widths = [max(len(h), *(len(r[i]) for r in table)) for i, h in enumerate(head)]
        print("  ".join(h.ljust(w) for h, w in zip(head, widths)))
        for r in table:
            print("  ".join(c.ljust(w) for c, w in zip(r, widths)))
        for n in notes:
            print(n)


if __name__ == "__main__":
    main()
