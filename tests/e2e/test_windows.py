"""The Windows build end to end, under Wine where the build is a cross build:
the start-up line, the choice and start of the worker (".exe" first), exit
codes and restarts, clients of the named pipe, and Ctrl-C (which ends most
tests).

What Wine cannot show is left out: it ignores FILE_FLAG_FIRST_PIPE_INSTANCE
(one supervisor per user), and its system message texts differ from
Windows', so messages are matched by code and kind only. A process start
under Wine costs tens of milliseconds, so restart counts stay small.
"""

import os
import re
import select
import signal
import subprocess
import tempfile
import time
import unittest

import e2e_support as e2e

USER = None


def windows_command(program, *args):
    wine = [e2e.PROGRAMS.wine] if e2e.PROGRAMS.wine else []
    return wine + [program] + list(args)


def startup_line():
    name = r"\\.\pipe\vessamar_%s.sock" % USER
    return 'Server running at Name(NamedPipe("%s\\0"))\n' % e2e.debug_quoted(name)


def setUpModule():
    global USER
    e2e.TIMEOUT = 30.0  # a start under Wine is slow on a busy machine
    if not (e2e.PROGRAMS.vessamar or "").endswith(".exe"):
        raise unittest.SkipTest("Windows build only")
    # The login name as the system (Wine) reports it. The first program of a
    # Wine session starts Wine's services, which inherit its standard streams
    # and outlive it: they get a file and the null device, never a pipe of
    # ours or of CTest, and a session of their own.
    with tempfile.TemporaryFile() as out:
        subprocess.run(windows_command(e2e.PROGRAMS.pipe_client, "user"),
                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                       start_new_session=True, timeout=60, check=True)
        out.seek(0)
        USER = out.read().decode().strip()


class PipeClient:
    """pipe_client.exe on the supervisor's pipe; its lines tell what it saw."""

    def __init__(self, test, command="connect"):
        self.proc = subprocess.Popen(
            windows_command(e2e.PROGRAMS.pipe_client, command, "vessamar_%s.sock" % USER),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.lines = []
        self._taken = 0
        self._partial = b""
        test.addCleanup(self._clean_up)

    def _clean_up(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.wait(e2e.TIMEOUT)
        self.proc.stdout.close()

    def _read(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if ready:
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            self._partial += chunk
            *done, self._partial = self._partial.split(b"\n")
            self.lines += [line.decode().strip() for line in done]
            return bool(chunk)
        return True

    def wait_line(self, timeout=None):
        """The client's next line not yet taken, or None when none comes in
        `timeout`."""
        timeout = timeout or e2e.TIMEOUT
        deadline = time.monotonic() + timeout
        while len(self.lines) == self._taken and time.monotonic() < deadline:
            if not self._read(max(0.0, min(0.05, deadline - time.monotonic()))):
                break
        if len(self.lines) == self._taken:
            return None
        self._taken += 1
        return self.lines[self._taken - 1]

    def wait_exit(self):
        return self.proc.wait(e2e.TIMEOUT)


# Runs of the Ctrl-C race. The worker exits 100 ms after its Ctrl-C: Wine
# runs each process's console handler on a thread it creates for the event,
# and a worker that exited at once could be handled before the supervisor's
# own handler had even run, which is the other order the supervisor allows.
CTRL_C_RUNS = 20


def stop_idle(sup):
    """Ends a supervisor that runs no worker with Ctrl-C (Wine turns SIGINT
    into CTRL_C_EVENT), which the run loop takes: exit 0 after the
    termination line. Every test that can ends this way, which is also
    gentler on Wine than killing the process."""
    os.kill(sup.pid, signal.SIGINT)
    return sup.wait_exit()


class WindowsTest(unittest.TestCase):

    def start(self, env=None, files=("framewright", "framewright.exe"), relay=None):
        """A supervisor under Wine in a new folder. By default both
        target/debug/framewright (a text file, not a program) and
        target/debug/framewright.exe (the worker) exist: the first is what the
        supervisor finds, the second what it starts. "dangling framewright"
        puts a link to a missing file at target/debug/framewright instead.
        (Wine's CreateSymbolicLinkW makes no link; a Linux symbolic link is
        one that Wine follows.) `relay` (size, read file) puts its standard
        error on a pipe of that size that stderr_relay reads only once the
        file exists in the folder ("-": never)."""
        folder = e2e.make_workspace(self, worker=None)
        if "framewright" in files:
            e2e.write_file(os.path.join(folder, e2e.WORKER_PATH), "not a program\n")
        if "dangling framewright" in files:
            path = os.path.join(folder, e2e.WORKER_PATH)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            os.symlink(os.path.join(folder, "missing"), path)
        if "framewright.exe" in files:
            e2e.place_worker(folder, "link", ".exe")
        command = windows_command(e2e.PROGRAMS.vessamar)
        if relay:
            size, read_file = relay
            command = windows_command(e2e.PROGRAMS.stderr_relay, str(size), read_file,
                                      e2e.PROGRAMS.vessamar)
        return e2e.Supervisor(self, folder, env, command=command)

    def start_ready(self, env):
        sup = self.start(dict(env, FW_COUNT_FILE="starts"))
        e2e.wait_until(lambda: e2e.read_count(os.path.join(sup.folder, "starts")) >= 1,
                       what="the worker's start")
        return sup

    def test_worker_path_choice(self):
        cases = [
            ("neither", (), 1, startup_line() + e2e.NOT_FOUND),
            ("only framewright.exe", ("framewright.exe",), 1, startup_line() + e2e.NOT_FOUND),
            ("both: the .exe is started", ("framewright", "framewright.exe"), None,
             startup_line() + e2e.STARTED),
            ("a dangling link", ("dangling framewright",), 1, startup_line() + e2e.NOT_FOUND),
            ("a dangling link beside framewright.exe", ("dangling framewright", "framewright.exe"),
             1, startup_line() + e2e.NOT_FOUND),
        ]
        for name, files, status, output in cases:
            with self.subTest(name):
                sup = self.start(files=files)
                if status is None:
                    sup.wait_output(e2e.STARTED)
                    sup.settle(0.2)
                    self.assertEqual(stop_idle(sup), 0)
                    output += e2e.TERMINATING
                else:
                    self.assertEqual(sup.wait_exit(), status)
                self.assertEqual(sup.output, output)

    def test_exit_codes_and_restarts(self):
        cases = [
            ("exit 1, twice", "1", 2),
            ("top bit set", "0x80000001", 1),
            ("access violation", "0xC0000005", 1),
        ]
        for name, code, crashes in cases:
            with self.subTest(name):
                sup = self.start({"FW_COUNT_FILE": "starts", "FW_FAIL_TIMES": str(crashes),
                                  "FW_FAIL_CODE": code})
                sup.wait_output(e2e.STARTED)
                sup.settle(0.2)
                self.assertEqual(e2e.read_count(os.path.join(sup.folder, "starts")), crashes + 1)
                self.assertEqual(stop_idle(sup), 0)
                self.assertEqual(sup.output, startup_line() + e2e.CRASHED * crashes + e2e.STARTED
                                 + e2e.TERMINATING)

    def test_removed_worker_ends_the_supervisor_at_the_restart(self):
        sup = self.start_ready({"FW_WAIT_FILE": "go", "FW_EXIT_CODE": "1"})
        for name in ("framewright", "framewright.exe"):
            os.remove(os.path.join(sup.folder, "target", "debug", name))
        open(os.path.join(sup.folder, "go"), "w").close()
        self.assertEqual(sup.wait_exit(), 0)
        err = r'Os \{ code: 2, kind: NotFound, message: ".*" \}'
        self.assertRegex(sup.output, "^" + re.escape(startup_line() + e2e.CRASHED)
                         + re.escape(e2e.unable_to_start("@")).replace("@", err)
                         + re.escape(e2e.TERMINATING) + "$")

    def test_client_is_disconnected(self):
        sup = self.start()
        sup.wait_output(e2e.STARTED)
        for command in ("connect", "touch", "connect"):
            with self.subTest(command):
                client = PipeClient(self, command)
                self.assertEqual(client.wait_line(), "connected")
                if command == "connect":
                    self.assertEqual(client.wait_line(), "disconnected")
                self.assertEqual(client.wait_exit(), 0)
        sup.settle(0.2)
        self.assertEqual(stop_idle(sup), 0)
        self.assertEqual(sup.output, startup_line() + e2e.STARTED + e2e.TERMINATING)

    def test_clients_wait_while_a_worker_runs(self):
        sup = self.start_ready({"FW_WAIT_FILE": "go"})
        first = PipeClient(self)
        self.assertEqual(first.wait_line(), "connected")
        second = PipeClient(self)
        self.assertEqual(second.wait_line(), "connected")
        third = PipeClient(self)
        self.assertEqual(third.wait_line(), "busy", "no free pipe instance")
        self.assertEqual(third.wait_exit(), 3)
        self.assertIsNone(first.wait_line(0.3), "accepted client disconnected too early")
        self.assertIsNone(second.wait_line(0.1), "waiting client disconnected too early")

        open(os.path.join(sup.folder, "go"), "w").close()
        sup.wait_output(e2e.STARTED)
        self.assertEqual(first.wait_line(), "disconnected")
        self.assertEqual(second.wait_line(), "disconnected")
        self.assertEqual(stop_idle(sup), 0)
        self.assertEqual(sup.output, startup_line() + e2e.STARTED + e2e.TERMINATING)

    def test_ctrl_c_that_ends_the_worker_is_never_lost_to_a_restart(self):
        """Ctrl-C to the process group, as a console sends it to every
        program in it: the worker exits 0xC000013A, the crash line follows,
        then the end, and no new worker, in every run."""
        for run in range(CTRL_C_RUNS):
            with self.subTest(run=run):
                sup = self.start_ready({"FW_ON_SIGINT": "exit-ctrl-c", "FW_WAIT_FILE": "never"})
                try:
                    os.killpg(sup.pid, signal.SIGINT)
                    self.assertEqual(sup.wait_exit(), 0, sup.output)
                    self.assertEqual(sup.output, startup_line() + e2e.CRASHED + e2e.TERMINATING)
                    self.assertEqual(e2e.read_count(os.path.join(sup.folder, "starts")), 1,
                                     "a worker was restarted")
                finally:
                    sup.kill()

    def test_ctrl_c_resumes_no_accept_after_the_loop_has_ended(self):
        """Two clients held while a worker runs, then a Ctrl-C. Once the
        worker has exited, the loop closes the accepted client and spawns the
        next accept, whose connect finds the second client at once; but the
        Ctrl-C's event is taken first and ends the loop. The connect's
        completion, already queued, must not resume that accept during the
        teardown: the second client stays on the spare instance and sees it
        closed, not the disconnect of a connection handed out."""
        sup = self.start_ready({"FW_WAIT_FILE": "go"})
        accepted = PipeClient(self)
        self.assertEqual(accepted.wait_line(), "connected")
        spare = PipeClient(self)
        self.assertEqual(spare.wait_line(), "connected")
        sup.settle(0.3)
        os.kill(sup.pid, signal.SIGINT)
        sup.settle(0.3)

        open(os.path.join(sup.folder, "go"), "w").close()
        self.assertEqual(sup.wait_exit(), 0)
        self.assertEqual(accepted.wait_line(), "disconnected")
        self.assertEqual(spare.wait_line(), "closed")
        self.assertEqual(sup.output, startup_line() + e2e.STARTED + e2e.TERMINATING)

    def test_crash_lines_wait_for_a_stalled_reader(self):
        """A crash loop whose standard error, a small pipe, nobody reads for
        a while: every line waits for room and arrives, in order, also when
        the worker has put the pipe in PIPE_NOWAIT mode, in which a full pipe
        takes nothing and returns at once."""
        crashes = 60
        for mode, nonblock in (("blocking", "0"), ("PIPE_NOWAIT", "1")):
            with self.subTest(mode):
                sup = self.start({"FW_STDERR_NONBLOCK": nonblock, "FW_COUNT_FILE": "starts",
                                  "FW_FAIL_TIMES": str(crashes)}, relay=(512, "read"))
                # Read once far more lines than the pipe holds were due, or
                # once a supervisor that waits for room has long shown it.
                starts = os.path.join(sup.folder, "starts")
                deadline = time.monotonic() + 3
                while e2e.read_count(starts) < 30 and time.monotonic() < deadline:
                    time.sleep(0.05)
                open(os.path.join(sup.folder, "read"), "w").close()
                sup.wait_output(e2e.STARTED)
                sup.ctrl_c()  # the relay stays; the worker has ended
                self.assertEqual(sup.wait_exit(), 0)
                self.assertEqual(sup.output, startup_line() + e2e.CRASHED * crashes
                                 + e2e.STARTED + e2e.TERMINATING)

    def test_ctrl_c_ends_a_supervisor_whose_stderr_nobody_reads(self):
        """A crash loop fills a small standard error pipe that is never read,
        and the supervisor waits for room; a Ctrl-C still ends it, dropping
        the lines that cannot go out."""
        for mode, nonblock in (("blocking", "0"), ("PIPE_NOWAIT", "1")):
            with self.subTest(mode):
                sup = self.start({"FW_STDERR_NONBLOCK": nonblock, "FW_COUNT_FILE": "starts",
                                  "FW_FAIL_TIMES": "1000000"}, relay=(512, "-"))
                starts = os.path.join(sup.folder, "starts")
                # Stalled: no restart for a while.
                seen, since = -1, time.monotonic()
                while time.monotonic() - since < 1.0:
                    count = e2e.read_count(starts)
                    if count != seen:
                        seen, since = count, time.monotonic()
                    time.sleep(0.05)
                self.assertGreater(seen, 5)
                sup.ctrl_c()
                self.assertEqual(sup.wait_exit(), 0)
                self.assertEqual(e2e.read_count(starts), seen, "a worker was started")

    def test_ctrl_c_leaves_an_unhandled_client_disconnected(self):
        """Ctrl-C while a worker runs, then a client is accepted and a second
        one takes the spare instance; the worker's exit comes last. The loop
        ends on the Ctrl-C without handling the accepted client, and the
        runner then disconnects that client before it closes the connection
        (the client sees the disconnect, not merely a closed end), and closes
        the spare instance, whose client sees its end closed."""
        sup = self.start_ready({"FW_WAIT_FILE": "go"})
        os.kill(sup.pid, signal.SIGINT)
        sup.settle(0.3)
        accepted = PipeClient(self)
        self.assertEqual(accepted.wait_line(), "connected")
        spare = PipeClient(self)
        self.assertEqual(spare.wait_line(), "connected")
        self.assertIsNone(accepted.wait_line(0.3), "accepted client ended too early")

        open(os.path.join(sup.folder, "go"), "w").close()
        self.assertEqual(sup.wait_exit(), 0)
        self.assertEqual(accepted.wait_line(), "disconnected")
        self.assertEqual(spare.wait_line(), "closed")
        self.assertEqual(sup.output, startup_line() + e2e.STARTED + e2e.TERMINATING)


if __name__ == "__main__":
    e2e.main()
