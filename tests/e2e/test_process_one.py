"""The supervisor as process 1, the main process of a container: run in a
new PID namespace with unshare, which passes its exit status on. It reaps the
orphans that the kernel hands to it, never its worker's exit, and a second
Ctrl-C still ends it although process 1 ignores a default-handled SIGINT."""

import shutil
import subprocess
import unittest

import e2e_support as e2e

UNSHARE = ["unshare", "--pid", "--fork", "--mount-proc"]


def setUpModule():
    if not e2e.is_linux_build() or not shutil.which("unshare"):
        raise unittest.SkipTest("Linux build with unshare only")
    if subprocess.run(UNSHARE + ["true"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        raise unittest.SkipTest("no new PID namespace allowed here")


class ProcessOneTest(e2e.LinuxTestCase):

    def supervisor_pid(self, sup):
        """The supervisor itself: unshare's only child."""
        return e2e.wait_until(lambda: [pid for pid, _ in e2e.children_of(sup.pid)],
                              what="the supervisor under unshare")[0]

    def test_orphans_are_reaped_and_the_worker_exit_is_kept(self):
        # Each start leaves an orphan that outlives the worker a little.
        failures = 5
        sup = self.start({"FW_RUN": "sleep 0.1 &", "FW_FAIL_TIMES": str(failures),
                          "FW_COUNT_FILE": "starts"}, command=UNSHARE)
        sup.wait_output(e2e.STARTED)
        pid = self.supervisor_pid(sup)
        e2e.wait_until(lambda: not e2e.children_of(pid), what="every orphan reaped")
        self.assertEqual(sup.output,
                         e2e.startup_line() + e2e.CRASHED * failures + e2e.STARTED)

    def test_second_ctrl_c_ends_it(self):
        sup = self.start_ready({"FW_ON_SIGINT": "ignore", "FW_WAIT_FILE": "never"},
                               command=UNSHARE)
        sup.settle(0.1)
        sup.ctrl_c()
        sup.settle()
        self.assertTrue(sup.running(), "the first Ctrl-C waits for the worker's exit")
        sup.ctrl_c()
        self.assertEqual(sup.wait_exit(), 128 + 2)
        self.assertEqual(sup.output, e2e.startup_line())


if __name__ == "__main__":
    e2e.main()
