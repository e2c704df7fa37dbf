"""Ctrl-C on Linux: SIGINT to the supervisor's process group, as a terminal
sends it, so the worker receives it too."""

import signal

import e2e_support as e2e


class CtrlCTest(e2e.LinuxTestCase):

    def test_first_ctrl_c_ends_the_supervisor(self):
        cases = [
            ("no worker running", {}, e2e.STARTED),
            ("worker that exits 0 on Ctrl-C", {"FW_ON_SIGINT": "exit0", "FW_WAIT_FILE": "never"}, ""),
        ]
        for name, env, before in cases:
            with self.subTest(name):
                sup = self.start_ready(env)
                sup.wait_output(before)
                sup.settle(0.1)
                sup.ctrl_c()
                self.assertEqual(sup.wait_exit(), 0)
                self.assertEqual(sup.output,
                                 e2e.startup_line() + e2e.STARTED + e2e.TERMINATING)

    def test_second_ctrl_c_while_waiting_for_the_worker_kills_at_once(self):
        sup = self.start_ready({"FW_ON_SIGINT": "ignore", "FW_WAIT_FILE": "never"})
        sup.settle(0.1)
        sup.ctrl_c()
        sup.settle()
        self.assertTrue(sup.running(), "the first Ctrl-C waits for the worker's exit")
        sup.ctrl_c()
        self.assertEqual(sup.wait_exit(), -signal.SIGINT)
        self.assertEqual(sup.output, e2e.startup_line())


if __name__ == "__main__":
    e2e.main()
