"""What the soak tests and tools/bench.sh read of a running supervisor (its
descriptors, resident memory and CPU time from /proc), and the restart storm
they share."""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import e2e_support as e2e  # noqa: E402

# How much resident memory may grow over a storm and still count as flat:
# the allocator keeps some freed pages, and a page or two of the stack and
# of the libraries may be touched late.
FLAT_RSS_KIB = 256


def open_fds(pid):
    """Where each open descriptor of `pid` leads, sorted, such as
    "pipe:[1234]" or "socket:[99]"."""
    folder = "/proc/%d/fd" % pid
    targets = []
    for fd in os.listdir(folder):
        try:
            targets.append(os.readlink(os.path.join(folder, fd)))
        except FileNotFoundError:
            pass
    return sorted(targets)


def fd_kinds(targets):
    """Descriptors by kind, their numbers left out: "pipe", "socket",
    "anon_inode:[pidfd]", a path..."""
    kinds = {}
    for target in targets:
        kind = re.sub(r":\[\d+\]$", "", target)
        kinds[kind] = kinds.get(kind, 0) + 1
    return kinds


def status_kib(pid, field="VmRSS"):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def cpu_ticks(pid):
    """User plus system time of `pid`, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def replace_link(path, target):
    """Points the symbolic link `path` at `target` in one step, so that a
    start never finds the path missing."""
    scratch = path + ".new"
    os.symlink(target, scratch)
    os.replace(scratch, path)


class Sample:
    def __init__(self, pid, crashes):
        self.crashes = crashes
        self.fds = open_fds(pid)
        self.rss_kib = status_kib(pid)

    def __repr__(self):
        return "%d descriptors %s, VmRSS %d KiB" % (len(self.fds), fd_kinds(self.fds),
                                                    self.rss_kib)


def wait_held(sup, timeout=e2e.TIMEOUT):
    """Waits until the supervisor's worker has stayed in place, with no
    restart, for a while; gives the number of crash lines by then."""
    deadline = time.monotonic() + timeout
    last, since = -1, time.monotonic()
    while True:
        crashes = sup.output.count(e2e.CRASHED)
        if crashes != last:
            last, since = crashes, time.monotonic()
        elif time.monotonic() - since > 0.5 and len(e2e.children_of(sup.pid)) == 1:
            return crashes
        if time.monotonic() > deadline:
            raise AssertionError("the worker did not settle; standard error ends %r"
                                 % sup.output[-300:])
        sup.settle(0.05)


def wait_crashes(sup, count, timeout):
    """Waits for `count` crash lines, reading standard error in batches: a
    scan after every line would take the CPU the supervisor needs."""
    deadline = time.monotonic() + timeout
    while sup.output.count(e2e.CRASHED) < count:
        if time.monotonic() > deadline or not sup.running():
            raise AssertionError("%d of %d restarts in time; standard error ends %r"
                                 % (sup.output.count(e2e.CRASHED), count, sup.output[-300:]))
        sup.settle(0.1)


def restart_storm(make_supervisor, folder, restarts, fast_worker=None, warm_up=0,
                  timeout=600.0):
    """Runs a supervisor through `warm_up` crashes of its worker, then through
    `restarts` more; gives (the supervisor, a sample before those restarts, a
    sample after them, their seconds).

    Both samples are taken in the same state: a worker that waits for a file
    (the test worker with FW_WAIT_FILE) and the supervisor waiting for its
    exit. Once the file is there every start exits 1 at once. `fast_worker`,
    when given, is the program started during the storms themselves (the
    link at target/debug/framewright is swapped), so that a slow test worker,
    say one built with the sanitizers, does not set the pace. The warm-up
    lets caches that fill once (the allocator's, a sanitizer's) settle before
    the first sample."""
    go = os.path.join(folder, "go")
    link = os.path.join(folder, *e2e.WORKER_PATH.split("/")[1:])
    worker = os.readlink(link)
    sup = make_supervisor({"FW_WAIT_FILE": go, "FW_EXIT_CODE": "1"})
    held = wait_held(sup)
    deadline = time.monotonic() + timeout

    def storm(count):
        if fast_worker:
            replace_link(link, fast_worker)
        began = time.monotonic()
        open(go, "w").close()
        wait_crashes(sup, held + count, deadline - time.monotonic())
        seconds = time.monotonic() - began
        if fast_worker:
            replace_link(link, worker)
        os.remove(go)
        return wait_held(sup), seconds

    if warm_up:
        held, _ = storm(warm_up)
    start = Sample(sup.pid, held)
    held, seconds = storm(restarts)
    end = Sample(sup.pid, held)
    if not sup.running():
        raise AssertionError("the supervisor ended during the storm: %r" % sup.output[-300:])
    return sup, start, end, seconds


def fast_crashing_program():
    """A small program that exits 1 at once."""
    return shutil.which("false") or "/bin/false"


class Scope:
    """Clean-ups of one run, done when it ends (Supervisor registers its own
    with a test case; this stands in for one, so that many runs do not keep
    their pipes until the test ends)."""

    def __init__(self):
        self._clean_ups = []

    def addCleanup(self, function, *args):
        self._clean_ups.append((function, args))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        while self._clean_ups:
            function, args = self._clean_ups.pop()
            function(*args)

