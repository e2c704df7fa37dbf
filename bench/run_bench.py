#!/usr/bin/env python3
"""Runs every benchmark of vessamar against its floor and prints one table of
ratios. tools/bench.sh builds the programs and calls this.

Each comparison runs the supervisor and its floor in turns, several times, in
this one run, and reports medians: on a busy machine the absolute rates swing
from run to run, their ratio much less.

The Windows build is measured under Wine (--build-windows), in a prefix of
its own whose wineserver stays up for the whole run; --wine-only runs only
those rows.

A row whose measurement fails shows as failed, with the reason after the
table; the other rows are still measured and shown, and the run then ends
with exit status 1.
"""

import argparse
import contextlib
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import time
import traceback

sys.dont_write_bytecode = True  # nothing of ours left in the source tree
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "soak"))

import soak_support as soak  # noqa: E402

e2e = soak.e2e

FLOOR_SOCKET = "vessamar_bench_floor.sock"



def run_counter(command, **popen):
    """Runs a floor or client program that prints "<count> <seconds>" and,
    for the spawn floors, its own CPU nanoseconds: gives a Sample."""
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True,
                         timeout=120, **popen).stdout.split()
    count, seconds = int(out[0]), float(out[1])
    cpu = int(out[2]) / count if len(out) > 2 else None
    return Sample(count / seconds, cpu)


class Sample:
    """One turn of one side: operations per second and CPU nanoseconds per
    operation of the process measured (its children apart)."""

    def __init__(self, rate, cpu_ns):
        self.rate = rate
        self.cpu_ns = cpu_ns


def cpu_ns(pid):
    """CPU time that the main thread of `pid` has run, from the scheduler's
    own account; exact, where utime and stime count whole ticks."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


# --- restarts ---------------------------------------------------------------

def restart_workspace(scope, worker):
    """A folder whose ./target/debug/framewright is `worker`."""
    folder = e2e.make_workspace(scope, worker=None)
    path = os.path.join(folder, e2e.WORKER_PATH)
    os.makedirs(os.path.dirname(path))
    os.symlink(worker, path)
    return folder


def supervisor_restarts(worker):
    """Crash lines per second, and the supervisor's CPU per crash. Standard
    error goes to a file, read only at the two ends of the window, so that
    no reader competes with the supervisor for the CPU while it is
    measured."""
    return lambda args: measure_restarts(args, worker)


def measure_restarts(args, worker):
    with soak.Scope() as scope:
        folder = restart_workspace(scope, worker)
        log = os.path.join(folder, "stderr.txt")
        with open(log, "wb") as stderr:
            proc = subprocess.Popen([e2e.PROGRAMS.vessamar], cwd=folder,
                                    env=dict(os.environ, FW_EXIT_CODE="1"),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=stderr, start_new_session=True)
        scope.addCleanup(e2e.kill_group, proc)

        def crashes():
            with open(log) as f:
                return f.read().count(e2e.CRASHED)

        e2e.wait_until(lambda: crashes() >= 20, what="the first restarts")
        before, cpu, began = crashes(), cpu_ns(proc.pid), time.monotonic()
        time.sleep(args.window)
        cpu = cpu_ns(proc.pid) - cpu
        count = crashes() - before
        return Sample(count / (time.monotonic() - began), cpu / count)


def spawn_floor(program, worker):
    def floor(args):
        with soak.Scope() as scope:
            folder = restart_workspace(scope, worker)
            with open(os.path.join(folder, "stderr.txt"), "wb") as stderr:
                return run_counter([program(args), e2e.WORKER_PATH, str(args.window)],
                                   cwd=folder, env=dict(os.environ, FW_EXIT_CODE="1"),
                                   stdin=subprocess.DEVNULL, stderr=stderr)
    return floor


def bare_restarts(worker):
    return spawn_floor(lambda args: args.bare_spawn_loop, worker)


def same_work_restarts(worker):
    return spawn_floor(lambda args: args.same_work_spawn_loop, worker)


# --- accept and close -------------------------------------------------------

def accepts_of(server_pid, name, args):
    before = cpu_ns(server_pid)
    sample = run_counter([args.accept_client, name, str(args.window)])
    used = cpu_ns(server_pid) - before
    sample.cpu_ns = used / (sample.rate * args.window)
    return sample


def supervisor_accepts(args):
    with soak.Scope() as scope:
        # A worker that exits 0 leaves the run loop to the listener alone.
        sup = e2e.Supervisor(scope, e2e.make_workspace(scope))
        sup.wait_output(e2e.STARTED)
        return accepts_of(sup.pid, e2e.endpoint_name(), args)


def bare_accepts(args):
    floor = subprocess.Popen([args.bare_accept_loop, FLOOR_SOCKET], stdout=subprocess.PIPE,
                             text=True)
    try:
        if floor.stdout.readline().strip() != "listening":
            raise RuntimeError("bare_accept_loop did not start")
        return accepts_of(floor.pid, FLOOR_SOCKET, args)
    finally:
        floor.kill()
        floor.wait()


def interleaved(args, sides):
    """`runs` turns of every side, the order rotated every turn, so that a
    change in the machine's load falls on all sides alike: a list of turns,
    each a list of Samples in the order of `sides`."""
    turns = []
    for turn in range(args.runs):
        order = list(range(len(sides)))
        order = order[turn % len(order):] + order[:turn % len(order)]
        if turn % 2:
            order.reverse()
        samples = [None] * len(sides)
        for i in order:
            samples[i] = sides[i](args)
        turns.append(samples)
        progress("  turn %d: " % (turn + 1) + "; ".join(map(shown, samples)))
    return turns


def shown(sample):
    cpu = "" if sample.cpu_ns is None else ", %.1f us CPU" % (sample.cpu_ns / 1e3)
    return ("%.0f/s" if sample.rate >= 100 else "%.1f/s") % sample.rate + cpu


def spread(values, form):
    """Median, and the range in brackets."""
    return "%s (%s-%s)" % (form % statistics.median(values), form % min(values),
                           form % max(values))


# --- decoding and text form (Google Benchmark) -----------------------------

def protocol_medians(args):
    """Median real time in nanoseconds of each benchmark in protocol_bench."""
    out = subprocess.run(
        [args.protocol_bench, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % args.runs, "--benchmark_report_aggregates_only=true",
         "--benchmark_enable_random_interleaving=true"],
        check=True, stdout=subprocess.PIPE, text=True, timeout=1800).stdout
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    medians = {}
    for bench in json.loads(out)["benchmarks"]:
        if bench.get("aggregate_name") == "median":
            medians[bench["run_name"]] = bench["real_time"] * scale[bench["time_unit"]]
    return medians


# --- printing a 60 MiB snapshot ------------------------------------------------

def text_form_memory(args):
    """Median over `runs` runs of the memory that printing a reply with a
    60 MiB snapshot through the console line adds to decoding it, and of
    its time."""
    results = []
    for _ in range(args.runs):
        out = subprocess.run([args.text_form_memory], check=True, stdout=subprocess.PIPE,
                             text=True, timeout=600).stdout
        results.append(json.loads(out))
    if not all(r["written"] for r in results):
        raise RuntimeError("text_form_memory could not print the reply")
    return (statistics.median(r["heap_added_bytes"] for r in results),
            statistics.median(r["rss_added_kib"] for r in results),
            statistics.median(r["print_ms"] for r in results),
            results[0]["text_bytes"])


# --- idle cost --------------------------------------------------------------

IDLE_WORKER = {"FW_DELAY_MS": "3600000", "FW_COUNT_FILE": "starts"}


def pss_kib(pid):
    """Proportional set size: resident pages, each shared one divided among
    the processes that map it; what the process costs the machine, where
    VmRSS counts a shared library's pages whole in every process."""
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise KeyError("Pss")


def idle_cost(args):
    """CPU ticks over the idle window, and VmRSS, its peak and Pss at its
    end, with a worker that runs and holds its standard input open."""
    with soak.Scope() as scope:
        folder = e2e.make_workspace(scope)
        sup = e2e.Supervisor(scope, folder, IDLE_WORKER)
        e2e.wait_until(lambda: e2e.read_count(os.path.join(folder, "starts")) >= 1,
                       what="the worker's start")
        sup.settle(0.5)
        before = soak.cpu_ticks(sup.pid)
        time.sleep(args.idle_seconds)
        ticks = soak.cpu_ticks(sup.pid) - before
        return (ticks, soak.status_kib(sup.pid), soak.status_kib(sup.pid, "VmHWM"),
                pss_kib(sup.pid))


def runsv_idle_memory(args):
    """VmRSS and Pss of runsv, runit's supervisor of one service written in
    C, keeping the same worker running, measured as the supervisor is; None
    where runsv is not installed."""
    runsv = shutil.which("runsv")
    if runsv is None:
        return None
    with soak.Scope() as scope:
        folder = e2e.make_workspace(scope)
        e2e.write_file(os.path.join(folder, "run"), "#!/bin/sh\nexec %s\n" % e2e.WORKER_PATH,
                       0o755)
        proc = subprocess.Popen([runsv, folder], cwd=folder, env=dict(os.environ, **IDLE_WORKER),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        scope.addCleanup(e2e.kill_group, proc)
        e2e.wait_until(lambda: e2e.read_count(os.path.join(folder, "starts")) >= 1,
                       what="the worker's start under runsv")
        time.sleep(0.5 + args.idle_seconds)
        return soak.status_kib(proc.pid), pss_kib(proc.pid)


# --- restart storm ----------------------------------------------------------

def storm(args):
    with soak.Scope() as scope:
        folder = e2e.make_workspace(scope)
        _, start, end, seconds = soak.restart_storm(
            lambda env: e2e.Supervisor(scope, folder, env), folder, args.storm,
            warm_up=args.storm // 10, timeout=3600)
        return start, end, seconds


# --- under Wine --------------------------------------------------------------

WINE = "/usr/lib/wine/wine64"  # where tools/wine-env.sh and wine-run.sh take it
WINE_RUN = os.path.join(ROOT, "tools", "wine-run.sh")
WINE_TIMEOUT = 30.0  # seconds; a start under Wine is slow on a busy machine


class WinePrefix:
    """A private Wine prefix with a persistent wineserver, for the whole run,
    so that Wine's start-up stays out of the measured windows.
    tools/wine-env.sh makes it and holds it while its command runs: a shell
    that prints the prefix and then waits for the end of its input, which
    comes when this closes it (or this process ends); the script then stops
    the wineserver and removes the prefix."""

    def __enter__(self):
        self._holder = subprocess.Popen(
            [os.path.join(ROOT, "tools", "wine-env.sh"), "sh", "-c",
             'echo "$WINEPREFIX"; exec cat >/dev/null'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, start_new_session=True)
        prefix = self._holder.stdout.readline().strip()
        if not prefix:
            self.__exit__()
            raise RuntimeError("tools/wine-env.sh made no Wine prefix")
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
        return self

    def __exit__(self, *exc):
        self._holder.stdin.close()
        self._holder.wait(120)
        self._holder.stdout.close()


def wine_workspace(scope, args):
    """A folder laid out as the Windows end-to-end tests do: the supervisor
    looks for ./target/debug/framewright (any regular file) and starts
    framewright.exe beside it."""
    folder = e2e.make_workspace(scope, worker=None)
    e2e.write_file(os.path.join(folder, e2e.WORKER_PATH), "not a program\n")
    os.symlink(args.wine_worker, os.path.join(folder, e2e.WORKER_PATH + ".exe"))
    return folder


def wine_supervisor(scope, folder, args, env, stderr):
    """vessamar.exe under Wine, ended by Ctrl-C to its process group as a
    console sends it (the worker gets it too), as the Windows tests end it;
    killed only if that fails."""
    proc = subprocess.Popen([WINE_RUN, args.wine_vessamar], cwd=folder,
                            env=dict(args.wine.env, **env), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
    scope.addCleanup(e2e.kill_group, proc)
    scope.addCleanup(ctrl_c_until_ended, proc)
    return proc


def ctrl_c_until_ended(proc):
    # A second Ctrl-C ends the supervisor whose worker missed the first one
    # (Wine may run the restart before the supervisor's own handler).
    for _ in range(3):
        try:
            os.killpg(proc.pid, signal.SIGINT)
            proc.wait(WINE_TIMEOUT / 3)
            return
        except ProcessLookupError:
            return
        except subprocess.TimeoutExpired:
            pass


def wine_restarts(args):
    """Crash lines per second of vessamar.exe, counted as on Linux."""
    with soak.Scope() as scope:
        folder = wine_workspace(scope, args)
        log = os.path.join(folder, "stderr.txt")
        with open(log, "wb") as stderr:
            wine_supervisor(scope, folder, args, {"FW_EXIT_CODE": "1"}, stderr)

        def crashes():
            with open(log) as f:
                return f.read().count(e2e.CRASHED)

        e2e.wait_until(lambda: crashes() >= 20, WINE_TIMEOUT, "the first restarts")
        # A restart under Wine takes tens of milliseconds, a whole one of a
        # window's few dozen: the window runs from one crash line to another.
        before, began = next_crash(crashes)
        time.sleep(args.window)
        after, ended = next_crash(crashes)
        return Sample((after - before) / (ended - began), None)


def next_crash(crashes):
    """The count of crash lines and the time, as soon as a new line is
    there."""
    seen, deadline = crashes(), time.monotonic() + WINE_TIMEOUT
    while time.monotonic() < deadline:
        count, now = crashes(), time.monotonic()
        if count > seen:
            return count, now
        time.sleep(0.001)
    raise AssertionError("timed out waiting for a restart")


def wine_floor(args):
    with soak.Scope() as scope:
        folder = wine_workspace(scope, args)
        with open(os.path.join(folder, "stderr.txt"), "wb") as stderr:
            return run_counter([WINE_RUN, args.bare_create_process_loop,
                                e2e.WORKER_PATH + ".exe", str(args.window)],
                               cwd=folder, env=dict(args.wine.env, FW_EXIT_CODE="1"),
                               stdin=subprocess.DEVNULL, stderr=stderr)


def wine_idle_memory(args):
    """At the end of the idle window, with a worker that runs and holds its
    standard input open: what GetProcessMemoryInfo gives for vessamar.exe,
    read by working_set.exe in the same wineserver (bytes: private, pagefile,
    working set, peak), and the Wine process's own status (KiB)."""
    with soak.Scope() as scope:
        folder = wine_workspace(scope, args)
        with open(os.path.join(folder, "stderr.txt"), "wb") as stderr:
            proc = wine_supervisor(scope, folder, args,
                                   {"FW_DELAY_MS": "3600000", "FW_COUNT_FILE": "starts"}, stderr)
        e2e.wait_until(lambda: e2e.read_count(os.path.join(folder, "starts")) >= 1,
                       WINE_TIMEOUT, "the worker's start")
        time.sleep(args.idle_seconds)
        out = subprocess.run([WINE_RUN, args.working_set, "vessamar.exe"], check=True,
                             stdout=subprocess.PIPE, text=True, env=args.wine.env,
                             stdin=subprocess.DEVNULL, timeout=120).stdout.split("\n")
        lines = [line.split() for line in out if line.strip()]
        if len(lines) != 1:
            raise RuntimeError("working_set.exe found %d vessamar.exe" % len(lines))
        counters = [int(x) for x in lines[0][1:]]
        status = {field: soak.status_kib(proc.pid, field) for field in ("VmRSS", "RssAnon")}
        return counters, status


def wine_missing(args):
    """Why the Wine rows cannot run, or None."""
    if not os.access(WINE, os.X_OK):
        return "no Wine"
    if not args.build_windows:
        return "no Windows build"
    return None


def wine_version():
    if not os.access(WINE, os.X_OK):
        return ""
    out = subprocess.run([WINE, "--version"], stdout=subprocess.PIPE, text=True, timeout=60)
    return ", " + out.stdout.strip()


def wine_rows(args, table):
    missing = wine_missing(args)
    restart_label = ("restart rate under Wine, C++ test worker "
                     "(starts/s; floor CreateProcessW+wait loop)")
    memory_label = "private working set under Wine, idle, worker running (KiB)"
    if missing:
        progress("note: the Wine rows are not run: %s" % missing)
        for label in (restart_label, memory_label):
            table.add(label, "not run: " + missing, "", "", "", None)
        return

    progress("starting a Wine prefix and its wineserver")
    with table.failing(restart_label, memory_label), WinePrefix() as args.wine:
        with table.failing(restart_label):
            progress("restarts under Wine (static C++ test worker): vessamar.exe, "
                     "CreateProcessW+wait")
            turns = interleaved(args, [wine_restarts, wine_floor])
            rate = [t[0].rate / t[1].rate for t in turns]
            table.add(restart_label, "%.1f" % statistics.median(t[0].rate for t in turns),
                      "%.1f" % statistics.median(t[1].rate for t in turns),
                      spread(rate, "%.2f"), "reported", None)
        with table.failing(memory_label):
            wine_memory_rows(args, table, memory_label)


def wine_memory_rows(args, table, memory_label):
    progress("idle memory under Wine after %.0f s" % args.idle_seconds)
    (private, pagefile, working, peak), status = wine_idle_memory(args)
    # Wine fills WorkingSetSize from the process's VmRSS and PagefileUsage
    # from its RssAnon, and leaves PrivateUsage unset (0); the row then
    # shows VmRSS of the Wine process, read from Linux.
    if private:
        table.add(memory_label[:-1] + "; PrivateUsage)", private // 1024, "", "", "reported",
                  None)
    else:
        table.add(memory_label[:-1] + "; PrivateUsage reads 0: VmRSS of the Wine process)",
                  status["VmRSS"], "", "", "reported", None)
    table.add("working set under Wine, idle (KiB; GetProcessMemoryInfo; peak %d, "
              "PagefileUsage %d, Linux RssAnon %d)" % (peak // 1024, pagefile // 1024,
                                                       status["RssAnon"]),
              working // 1024, "", "", "reported", None)


# --- the table --------------------------------------------------------------

def progress(text):
    print(text, file=sys.stderr, flush=True)


class Table:
    def __init__(self):
        self.rows = []
        self.missed = []
        self.failed = []

    def add(self, measure, ours, floor, ratio, goal, met):
        """`met` None: a row without a goal, reported only."""
        status = "" if met is None else "met" if met else "MISSED"
        self.rows.append((measure, ours, floor, ratio, goal, status))
        if met is False:
            self.missed.append(measure)

    @contextlib.contextmanager
    def failing(self, *measures):
        """Runs what measures the rows `measures`. Where it fails, they show
        as failed, the reason follows the table, and the other rows are
        still measured and shown."""
        try:
            yield
        except Exception as err:  # any fault of one measurement, not of the run
            progress(traceback.format_exc().rstrip())
            reason = (str(err).strip() or type(err).__name__).splitlines()[0]
            for measure in measures:
                self.rows.append((measure, "failed", "", "", "", "FAILED"))
            self.failed.append("%s: %s" % ("; ".join(measures), reason))

    def print(self):
        head = ("measure", "vessamar", "floor", "ratio", "goal", "")
        widths = [max(len(str(r[i])) for r in self.rows + [head]) for i in range(len(head))]
        for row in [head] + self.rows:
            cells = [str(row[0]).ljust(widths[0])]
            cells += [str(c).rjust(w) for c, w in zip(row[1:4], widths[1:4])]
            cells += [str(row[4]).ljust(widths[4]), row[5]]
            print("  ".join(cells).rstrip())


def linux_programs(args):
    b = os.path.abspath(args.build)
    e2e.PROGRAMS.vessamar = os.path.join(b, "supervisor", "vessamar")
    # The test worker, linked statically so that its start costs little
    # besides the exec; the restart rows also run a trivial C worker, whose
    # start costs less still.
    e2e.PROGRAMS.framewright = os.path.join(b, "bench", "framewright_static")
    args.protocol_bench = os.path.join(b, "bench", "protocol_bench")
    args.trivial_worker = os.path.join(b, "bench", "trivial_worker")
    args.bare_spawn_loop = os.path.join(b, "bench", "bare_spawn_loop")
    args.same_work_spawn_loop = os.path.join(b, "bench", "same_work_spawn_loop")
    args.bare_accept_loop = os.path.join(b, "bench", "bare_accept_loop")
    args.accept_client = os.path.join(b, "bench", "accept_client")
    args.text_form_memory = os.path.join(b, "bench", "text_form_memory")

    e2e.wait_endpoint_free()


# The workers of the restart rows. Each row's floor spawns the same worker.
CXX_WORKER = "C++ test worker"
C_WORKER = "trivial C worker"


def restart_rows(args, table):
    label = "restart rate, %s (starts/s; floor posix_spawn+waitpid loop)"
    with table.failing(label % CXX_WORKER, "CPU per restart, %s" % CXX_WORKER):
        cxx_restart_rows(args, table, label % CXX_WORKER)
    with table.failing(label % C_WORKER):
        progress("restarts (%s, static): the supervisor, posix_spawn+waitpid" % C_WORKER)
        worker = args.trivial_worker
        turns = interleaved(args, [supervisor_restarts(worker), bare_restarts(worker)])
        add_rate_row(table, label % C_WORKER, turns)


def add_rate_row(table, label, turns):
    rate = [t[0].rate / t[1].rate for t in turns]
    table.add(label, "%.0f" % statistics.median(t[0].rate for t in turns),
              "%.0f" % statistics.median(t[1].rate for t in turns),
              spread(rate, "%.2f"), ">= 0.80", statistics.median(rate) >= 0.8)


def cxx_restart_rows(args, table, label):
    progress("restarts (%s, static): the supervisor, posix_spawn+waitpid, the same work"
             % CXX_WORKER)
    worker = e2e.PROGRAMS.framewright
    turns = interleaved(args, [supervisor_restarts(worker), bare_restarts(worker),
                               same_work_restarts(worker)])
    ours = [t[0] for t in turns]
    add_rate_row(table, label, turns)
    for floor, floor_label, goal in ((2, "same-work loop", 1.1),
                                     (1, "posix_spawn+waitpid loop", None)):
        cpu = [t[0].cpu_ns / t[floor].cpu_ns for t in turns]
        table.add("CPU per restart, %s (us; floor %s)" % (CXX_WORKER, floor_label),
                  "%.1f" % (statistics.median(x.cpu_ns for x in ours) / 1e3),
                  "%.1f" % (statistics.median(t[floor].cpu_ns for t in turns) / 1e3),
                  spread(cpu, "%.2f") + "x", "<= %.2fx" % goal if goal else "",
                  None if goal is None else statistics.median(cpu) <= goal)


def accept_rows(args, table):
    progress("accept and close: the supervisor against a bare accept/close loop")
    turns = interleaved(args, [supervisor_accepts, bare_accepts])
    rate = [t[0].rate / t[1].rate for t in turns]
    cpu = [t[0].cpu_ns / t[1].cpu_ns for t in turns]
    table.add("accept and close (connections/s; floor blocking loop)",
              "%.0f" % statistics.median(t[0].rate for t in turns),
              "%.0f" % statistics.median(t[1].rate for t in turns),
              spread(rate, "%.2f"), ">= 0.90", statistics.median(rate) >= 0.9)
    table.add("CPU per connection (us; floor blocking loop)",
              "%.2f" % (statistics.median(t[0].cpu_ns for t in turns) / 1e3),
              "%.2f" % (statistics.median(t[1].cpu_ns for t in turns) / 1e3),
              spread(cpu, "%.2f") + "x", "<= 1.30x", statistics.median(cpu) <= 1.3)


def protocol_rows(args, table):
    progress("decoding and text form (protocol_bench, %d repetitions)" % args.runs)
    medians = protocol_medians(args)
    for payload in ("small", "worked_example", "snapshot_1mib"):
        ours = medians.get("decode_ours/" + payload)
        floor = medians.get("decode_libprotobuf/" + payload)
        if ours is None or floor is None:
            continue
        ratio = floor / ours  # throughput: same bytes, time inverted
        table.add("decode %s (ns; floor libprotobuf)" % payload, "%.0f" % ours, "%.0f" % floor,
                  "%.2f" % ratio, ">= 1.00", ratio >= 1.0)
    text = medians.get("text_form_snapshot")
    for floor_name, label, goal in (("table_decimal_loop", "table-lookup loop", 1.2),
                                    ("bare_decimal_loop", "fmt per byte", 2.0),
                                    ("bare_decimal_loop_compiled", "compiled fmt per byte", 2.0)):
        floor = medians.get(floor_name)
        if text is None or floor is None:
            continue
        ratio = text / floor
        table.add("text form 1 MiB snapshot (ms; floor %s)" % label, "%.2f" % (text / 1e6),
                  "%.2f" % (floor / 1e6), "%.2fx" % ratio, "<= %.2fx" % goal, ratio <= goal)


def print_rows(args, table):
    progress("printing a reply with a 60 MiB snapshot (%d runs)" % args.runs)
    heap, rss, ms, text_bytes = text_form_memory(args)
    added_kib = max(heap / 1024, rss)
    table.add("print 60 MiB snapshot: memory over decoding (KiB; heap %.0f, RSS %d)"
              % (heap / 1024, rss), "%.0f" % added_kib, "", "", "<= 8192", added_kib <= 8192)
    table.add("print 60 MiB snapshot: time (ms; %.0f MiB of text)" % (text_bytes / 2**20),
              "%.0f" % ms, "", "", "", None)


def idle_rows(args, table):
    progress("idle cost over %.0f s" % args.idle_seconds)
    ticks, rss, hwm, pss = idle_cost(args)
    table.add("idle CPU over %.0f s (ticks)" % args.idle_seconds, ticks, "", "", "0", ticks == 0)
    progress("runsv keeping the same worker, %.0f s" % args.idle_seconds)
    peer = runsv_idle_memory(args)
    peer_rss, peer_pss = peer or ("no runsv", "")
    # VmRSS counts the shared C library's pages whole; Pss divides them
    # among the processes that map them, and carries the goal.
    table.add("idle VmRSS, worker running (KiB; peak %d; peer runsv)" % hwm, rss, peer_rss,
              "", "", None)
    table.add("idle Pss, worker running (KiB; smaps_rollup; peer runsv)", pss, peer_pss,
              "", "<= 1536", pss <= 1536)


def storm_rows(args, table):
    progress("storm of %d restarts" % args.storm)
    start, end, seconds = storm(args)
    restarts = end.crashes - start.crashes
    table.add("storm %d restarts: descriptors (%.0f/s)" % (restarts, restarts / seconds),
              "%d -> %d" % (len(start.fds), len(end.fds)), "", "", "flat",
              soak.fd_kinds(start.fds) == soak.fd_kinds(end.fds))
    growth = end.rss_kib - start.rss_kib
    table.add("storm %d restarts: VmRSS (KiB)" % restarts,
              "%d -> %d" % (start.rss_kib, end.rss_kib), "", "%+d" % growth,
              "<= +%d" % soak.FLAT_RSS_KIB, growth <= soak.FLAT_RSS_KIB)


# Each group's rows, in the order the table shows them.
GROUPS = {
    "restarts": restart_rows,
    "accepts": accept_rows,
    "protocol": protocol_rows,
    "print": print_rows,
    "idle": idle_rows,
    "storm": storm_rows,
    "wine": wine_rows,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", help="the Release build folder (Linux)")
    parser.add_argument("--build-windows",
                        help="the Release build folder of the Windows programs run under Wine")
    parser.add_argument("--only", default=",".join(GROUPS),
                        help="comma-separated groups of rows (default: all): " + ", ".join(GROUPS))
    parser.add_argument("--wine-only", action="store_true", help="the same as --only wine")
    parser.add_argument("--runs", type=int, default=7, help="turns of each comparison")
    parser.add_argument("--window", type=float, default=2.0, help="seconds per turn")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--storm", type=int, default=10000, help="restarts in the storm")
    args = parser.parse_args()
    groups = ["wine"] if args.wine_only else args.only.split(",")
    unknown = [g for g in groups if g not in GROUPS]
    if unknown:
        parser.error("unknown group: " + ", ".join(unknown))
    if not args.build and groups != ["wine"]:
        parser.error("--build is required, but for the wine rows alone")
    if args.build_windows:
        w = os.path.join(os.path.abspath(args.build_windows), "{}", "{}.exe").format
        args.wine_vessamar = w("supervisor", "vessamar")
        args.wine_worker = w("bench", "framewright_static")
        args.bare_create_process_loop = w("bench", "bare_create_process_loop")
        args.working_set = w("bench", "working_set")

    table = Table()
    if args.build:
        linux_programs(args)
    for group in GROUPS:
        if group in groups:
            with table.failing("%s rows" % group):
                GROUPS[group](args, table)

    print()
    print("vessamar benchmarks, %s: %d CPUs, load %s; medians of %d turns of %.1f s"
          % (time.strftime("%Y-%m-%d %H:%M"), os.cpu_count(),
             " ".join(open("/proc/loadavg").read().split()[:3]), args.runs, args.window))
    print("%s, kernel %s%s" % (platform.machine(), platform.release(), wine_version()))
    table.print()
    if table.missed:
        print("\nmissed: " + "; ".join(table.missed))
    if table.failed:
        print("\nfailed:\n" + "\n".join("  " + f for f in table.failed))
        sys.exit(1)


if __name__ == "__main__":
    main()
