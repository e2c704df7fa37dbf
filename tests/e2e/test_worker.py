"""The worker's start, exit and restart on Linux, with the test worker at
target/debug/framewright."""

import os
import re
import signal
import time

import e2e_support as e2e


class WorkerTest(e2e.LinuxTestCase):

    def test_exit_0_is_not_restarted_and_endpoint_stays(self):
        sup = self.start({"FW_COUNT_FILE": "starts"})
        sup.wait_output(e2e.STARTED)
        sup.settle()
        self.assertEqual(e2e.read_count(os.path.join(sup.folder, "starts")), 1)
        self.assertTrue(sup.running())
        self.assertTrue(e2e.accepted_and_closed())
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED)

    def test_failed_exits_are_restarted_until_success(self):
        cases = [
            ("exit 1, three times", {"FW_FAIL_TIMES": "3"}, 3),
            ("exit 255", {"FW_FAIL_TIMES": "1", "FW_FAIL_CODE": "255"}, 1),
            ("killed by SIGKILL", {"FW_FAIL_TIMES": "1", "FW_FAIL_SIGNAL": str(int(signal.SIGKILL))}, 1),
            ("killed by SIGTERM", {"FW_FAIL_TIMES": "2", "FW_FAIL_SIGNAL": str(int(signal.SIGTERM))}, 2),
        ]
        for name, env, crashes in cases:
            with self.subTest(name):
                sup = self.start(dict(env, FW_COUNT_FILE="starts"))
                sup.wait_output(e2e.STARTED)
                sup.settle(0.1)
                self.assertEqual(sup.output,
                                 e2e.startup_line() + e2e.CRASHED * crashes + e2e.STARTED)
                self.assertEqual(e2e.read_count(os.path.join(sup.folder, "starts")), crashes + 1)
                self.assertTrue(sup.running())
                sup.kill()

    def test_removed_worker_ends_the_supervisor_at_the_restart(self):
        sup = self.start_ready({"FW_WAIT_FILE": "go", "FW_EXIT_CODE": "1"})
        os.remove(os.path.join(sup.folder, e2e.WORKER_PATH))
        open(os.path.join(sup.folder, "go"), "w").close()
        self.assertEqual(sup.wait_exit(), 0)
        self.assertEqual(
            sup.output,
            e2e.startup_line() + e2e.CRASHED
            + e2e.unable_to_start('Os { code: 2, kind: NotFound, message: "No such file or directory" }')
            + e2e.TERMINATING)

    def test_file_that_cannot_be_started(self):
        cases = [
            ("not executable", 0o644, re.escape(
                'Os { code: 13, kind: PermissionDenied, message: "Permission denied" }')),
            ("not a program", 0o755, r'Os \{ code: 8, kind: \w+, message: "Exec format error" \}'),
        ]
        for name, mode, err in cases:
            with self.subTest(name):
                folder = e2e.make_workspace(self, worker=None)
                e2e.write_file(os.path.join(folder, e2e.WORKER_PATH), "not a program\n", mode)
                sup = self.start(folder=folder)
                self.assertEqual(sup.wait_exit(), 0)
                self.assertRegex(sup.output, "^" + re.escape(e2e.startup_line()) + re.escape(
                    e2e.unable_to_start("@")).replace("@", err) + re.escape(e2e.TERMINATING) + "$")

    def test_what_the_worker_sees(self):
        probe = "probe \u00e9 'value'"
        sup = self.start_ready({"FW_REPORT_FILE": "report", "FW_PROBE": probe,
                                "FW_STDIN": "eof", "FW_EOF_FILE": "eof"})
        report_path = os.path.join(sup.folder, "report")
        e2e.wait_until(lambda: os.path.exists(report_path), what="the worker's report")
        with open(report_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn("cwd=" + os.path.realpath(sup.folder), lines)
        self.assertIn("var=" + probe, lines)
        fds = dict(line[3:].split(" ", 1) for line in lines if line.startswith("fd="))
        self.assertEqual(sorted(fds, key=int), ["0", "1", "2"], "the worker inherits no other descriptor")
        self.assertTrue(fds["0"].startswith("pipe:") and fds["1"].startswith("pipe:"), fds)
        self.assertNotEqual(fds["0"], fds["1"])
        self.assertEqual(fds["2"], os.readlink("/proc/%d/fd/2" % sup.pid), "shared standard error")

        # Standard input stays open while the supervisor lives, and ends with it.
        eof_path = os.path.join(sup.folder, "eof")
        time.sleep(0.5)
        self.assertFalse(os.path.exists(eof_path), "the worker's standard input ended")
        os.kill(sup.pid, signal.SIGKILL)
        e2e.wait_until(lambda: os.path.exists(eof_path),
                       what="the end of the worker's standard input after the supervisor's death")

    def test_crash_loop_leaves_no_zombie_and_no_open_pipe(self):
        restarts = 20
        sup = self.start({"FW_COUNT_FILE": "starts", "FW_FAIL_TIMES": str(restarts)})
        sup.wait_output(e2e.STARTED, timeout=60)
        self.assertEqual(sup.output.count(e2e.CRASHED), restarts)
        self.assertEqual(e2e.children_of(sup.pid), [], "every exited worker is reaped")
        # The last worker's two pipe ends stay in use; those of the others
        # are closed.
        descriptors = len(os.listdir("/proc/%d/fd" % sup.pid))
        self.assertLess(descriptors, 20, "descriptors pile up over restarts")


if __name__ == "__main__":
    e2e.main()
