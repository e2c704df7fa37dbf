"""Start-up and exit of the supervisor on Linux: the start-up line, the
start-up errors and their exit codes."""

import fcntl
import os
import platform
import subprocess
import termios

import e2e_support as e2e

# Syscall numbers of write, writev and pwrite64, by machine.
WRITE_SYSCALLS = {"x86_64": {1, 18, 20}, "aarch64": {64, 66, 68}}


def run(folder, args=(), timeout=e2e.TIMEOUT, **popen):
    return subprocess.run([e2e.PROGRAMS.vessamar, *args], cwd=folder, timeout=timeout,
                          stdin=subprocess.DEVNULL, capture_output=True, **popen)


def blocked_in_write(pid):
    """True once the process sleeps inside a write system call."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            number = f.read().split()[0]
    except (OSError, IndexError):
        return False
    calls = WRITE_SYSCALLS.get(platform.machine())
    return number.isdigit() and (calls is None or int(number) in calls)


def bytes_in_pipe(fd):
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4), "little")


class StartupTest(e2e.LinuxTestCase):

    def test_startup_line_then_endpoint_accepts(self):
        sup = self.start()
        self.assertTrue(sup.wait_output("\n").startswith(e2e.startup_line()), sup.output)
        self.assertTrue(e2e.accepted_and_closed())
        sup.wait_output(e2e.STARTED)
        sup.wait_ctrl_c_handler()
        sup.ctrl_c()
        self.assertEqual(sup.wait_exit(), 0)
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED + e2e.TERMINATING)
        self.assertEqual(sup.stdout_bytes, b"", "nothing goes to standard output")

    def test_arguments_are_ignored(self):
        folder = e2e.make_workspace(self, worker=None)
        for args in ([], ["--help"], ["-x", "target/debug/framewright", "--", ""]):
            with self.subTest(args=args):
                result = run(folder, args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), e2e.startup_line() + e2e.NOT_FOUND)
                self.assertEqual(result.stdout, b"")

    def test_not_found_closes_the_endpoint_before_the_error_line(self):
        # Standard error is a one-page pipe with room for the start-up line
        # only, so the supervisor blocks in writing the error line; the
        # endpoint must be gone by then.
        folder = e2e.make_workspace(self, worker=None)
        line = e2e.startup_line().encode()
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
        capacity = fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)
        filler = capacity - len(line)
        os.write(write_end, b"." * filler)
        proc = subprocess.Popen([e2e.PROGRAMS.vessamar], cwd=folder, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=write_end,
                                start_new_session=True)
        os.close(write_end)
        try:
            e2e.wait_until(lambda: bytes_in_pipe(read_end) == capacity,
                           what="the start-up line")
            e2e.wait_until(lambda: blocked_in_write(proc.pid) or proc.poll() is not None,
                           what="the supervisor to block in its error line")
            self.assertIsNone(proc.poll(), "the error line did not block")
            self.assertFalse(e2e.endpoint_open(),
                             "the endpoint still accepts while the error line is written")
            written = b""
            while chunk := os.read(read_end, 65536):
                written += chunk
            self.assertEqual(proc.wait(e2e.TIMEOUT), 1)
            self.assertEqual(written[filler:].decode(), e2e.startup_line() + e2e.NOT_FOUND)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(read_end)

    def test_second_supervisor_fails_and_first_goes_on(self):
        first = self.start()
        first.wait_output(e2e.STARTED)
        second = run(e2e.make_workspace(self))
        self.assertEqual(second.returncode, 1)
        self.assertEqual(
            second.stderr.decode(),
            'Error: CreateListener(IO(Os { code: 98, kind: AddrInUse, '
            'message: "Address already in use" }))\n')
        self.assertTrue(first.running())
        self.assertTrue(e2e.accepted_and_closed(), "the first still accepts")
        self.assertEqual(first.output, e2e.startup_line() + e2e.STARTED)

    def test_runtime_that_cannot_be_built_exits_101(self):
        # With 4 descriptors the loader still runs, but the event loop's own
        # descriptors cannot all be opened.
        result = subprocess.run(["sh", "-c", 'ulimit -n 4 && exec "$0"', e2e.PROGRAMS.vessamar],
                                cwd=e2e.make_workspace(self), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=e2e.TIMEOUT)
        stderr = result.stderr.decode()
        self.assertEqual(result.returncode, 101, stderr)
        self.assertIn("Failed building the Runtime: Os { code: 24, ", stderr)
        self.assertNotIn("Server running", stderr)

    def test_error_with_standard_error_closed_exits_1(self):
        result = subprocess.run(["sh", "-c", 'exec "$0" 2>&-', e2e.PROGRAMS.vessamar],
                                cwd=e2e.make_workspace(self, worker=None),
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=e2e.TIMEOUT)
        self.assertEqual(result.returncode, 1)
        self.assertFalse(e2e.endpoint_open())


if __name__ == "__main__":
    e2e.main()
