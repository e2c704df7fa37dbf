"""A standard error that cannot be written: closed, a pipe whose reader has
gone, a full device. The supervisor does not die of it: a restart loop runs
its course, clients are served, and Ctrl-C ends it with exit code 0. And one
that only cannot be written yet: a full pipe that a worker has made
non-blocking loses no line, but does not hold up a Ctrl-C."""

import fcntl
import os
import time
import signal
import subprocess

import soak_support as soak

e2e = soak.e2e

FAILURES = 10  # crashes before the worker exits 0


def closed(test):
    return ["sh", "-c", 'exec "$0" 2>&-', e2e.PROGRAMS.vessamar], subprocess.DEVNULL


def pipe_without_reader(test):
    # Every write fails with EPIPE, and would raise SIGPIPE if not ignored.
    reader, writer = os.pipe()
    os.close(reader)
    test.addCleanup(os.close, writer)
    return [e2e.PROGRAMS.vessamar], writer


def full_device(test):
    # Every write fails with ENOSPC.
    device = open("/dev/full", "wb")
    test.addCleanup(device.close)
    return [e2e.PROGRAMS.vessamar], device


class StderrFaultTest(e2e.LinuxTestCase):

    def run_through(self, make_stderr):
        folder = e2e.make_workspace(self)
        command, stderr = make_stderr(self)
        env = dict(os.environ, FW_FAIL_TIMES=str(FAILURES), FW_COUNT_FILE="starts")
        proc = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=stderr,
                                start_new_session=True)
        try:
            self.check_runs_and_stops(proc, os.path.join(folder, "starts"))
        finally:
            e2e.kill_group(proc)

    def check_runs_and_stops(self, proc, starts):
        e2e.wait_until(lambda: e2e.read_count(starts) == FAILURES + 1, what="the restarts")
        e2e.wait_until(lambda: not e2e.children_of(proc.pid), what="the last worker's exit")
        self.assertIsNone(proc.poll(), "the supervisor died")
        self.assertTrue(e2e.accepted_and_closed())

        e2e.wait_ctrl_c_handler(proc.pid)
        os.killpg(proc.pid, signal.SIGINT)
        self.assertEqual(proc.wait(e2e.TIMEOUT), 0)
        self.assertEqual(e2e.read_count(starts), FAILURES + 1)

    def test_unwritable_standard_error(self):
        for make_stderr in (closed, pipe_without_reader, full_device):
            with self.subTest(make_stderr.__name__):
                e2e.wait_endpoint_free()
                self.run_through(make_stderr)

    def test_full_nonblocking_pipe_loses_no_line(self):
        # The worker makes the shared standard error non-blocking; a small
        # pipe that nobody reads for a while fills up many times over.
        crashes = 150  # 5 KiB of lines
        sup = self.start({"FW_STDERR_NONBLOCK": "1", "FW_FAIL_TIMES": str(crashes),
                          "FW_COUNT_FILE": "starts"})
        fcntl.fcntl(sup.proc.stderr.fileno(), fcntl.F_SETPIPE_SZ, 4096)
        e2e.wait_until(lambda: e2e.read_count(os.path.join(sup.folder, "starts")) > 50,
                       what="restarts against the full pipe")
        time.sleep(0.5)
        sup.wait_output(e2e.STARTED, timeout=120)
        self.assertEqual(sup.output,
                         e2e.startup_line() + e2e.CRASHED * crashes + e2e.STARTED)

    def test_ctrl_c_ends_it_while_nobody_reads(self):
        # A worker that crashes at once fills a 4 KiB pipe that nobody reads,
        # and the supervisor waits to write its next line, in the write
        # itself or, once the worker has made the pipe non-blocking, in a
        # wait for room. A Ctrl-C still ends it: what it cannot write is
        # dropped.
        for name, env in (("blocking", {}), ("non-blocking", {"FW_STDERR_NONBLOCK": "1"})):
            with self.subTest(name):
                sup = self.start(dict(env, FW_EXIT_CODE="1", FW_COUNT_FILE="starts"))
                fcntl.fcntl(sup.proc.stderr.fileno(), fcntl.F_SETPIPE_SZ, 4096)
                starts = os.path.join(sup.folder, "starts")
                stalled_at = wait_stalled(lambda: e2e.read_count(starts))
                self.assertIsNone(sup.proc.poll(), "the supervisor died")
                sup.ctrl_c()
                try:
                    status = sup.proc.wait(e2e.TIMEOUT)
                except subprocess.TimeoutExpired:
                    sup.kill()
                    self.fail("still running %g s after the Ctrl-C" % e2e.TIMEOUT)
                self.assertEqual(status, 0)
                self.assertLessEqual(e2e.read_count(starts), stalled_at + 1,
                                     "no restart after the Ctrl-C")


def wait_stalled(count, still=0.5):
    """Waits until `count()` has not changed for `still` seconds; gives it."""
    deadline = time.monotonic() + e2e.TIMEOUT
    last, since = count(), time.monotonic()
    while time.monotonic() - since < still:
        if time.monotonic() > deadline:
            raise AssertionError("still counting: %d" % last)
        time.sleep(0.05)
        now = count()
        if now != last:
            last, since = now, time.monotonic()
    return last

if __name__ == "__main__":
    e2e.main()
