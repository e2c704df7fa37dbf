"""Ctrl-C on Linux: SIGINT to the supervisor's process group, as a terminal
sends it, so the worker receives it too."""

import os
import signal
import subprocess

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
                sup.wait_ctrl_c_handler()
                sup.ctrl_c()
                self.assertEqual(sup.wait_exit(), 0)
                self.assertEqual(sup.output,
                                 e2e.startup_line() + e2e.STARTED + e2e.TERMINATING)

    def test_second_ctrl_c_while_waiting_for_the_worker_kills_at_once(self):
        sup = self.start_ready({"FW_ON_SIGINT": "ignore", "FW_WAIT_FILE": "never"})
        sup.wait_ctrl_c_handler()
        sup.ctrl_c()
        sup.settle()
        self.assertTrue(sup.running(), "the first Ctrl-C waits for the worker's exit")
        sup.ctrl_c()
        self.assertEqual(sup.wait_exit(), -signal.SIGINT)
        self.assertEqual(sup.output, e2e.startup_line())

    def test_ctrl_c_that_kills_the_worker_is_never_lost_to_a_restart(self):
        """The worker dies of the Ctrl-C (most programs do): the crash line,
        then the end, and no new worker; never a restart that missed it."""
        for run in range(RACE_RUNS):
            with self.subTest(run=run):
                check_ctrl_c_kills_worker_and_ends(self)

    def test_dispositions_found_at_start(self):
        def ignore_sigint():
            signal.signal(signal.SIGINT, signal.SIG_IGN)

        def block_sigint():
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})

        # Ignored (a background job of a non-interactive shell): the
        # supervisor and its worker both go on. Blocked: unblocked at start.
        cases = [("ignored", ignore_sigint, True), ("blocked", block_sigint, False)]
        for name, preexec, goes_on in cases:
            with self.subTest(name):
                sup = self.start_ready({"FW_WAIT_FILE": "never"}, preexec=preexec)
                if goes_on:
                    sup.settle(0.1)  # no handler to wait for
                else:
                    sup.wait_ctrl_c_handler()
                sup.ctrl_c()
                if goes_on:
                    sup.settle()
                    self.assertTrue(sup.running())
                    self.assertEqual(len(e2e.children_of(sup.pid)), 1, "the worker goes on")
                    self.assertEqual(sup.output, e2e.startup_line())
                    sup.kill()
                else:
                    self.assertEqual(sup.wait_exit(), 0)
                    self.assertEqual(sup.output,
                                     e2e.startup_line() + e2e.CRASHED + e2e.TERMINATING)

    def test_ctrl_c_during_a_stream_of_clients_ends_the_supervisor(self):
        """Clients that keep the endpoint's queue full never keep the event
        loop from the Ctrl-C."""
        if not e2e.PROGRAMS.flood_client:
            self.skipTest("no --flood-client")
        sup = self.start({"FW_EXIT_CODE": "0"})
        sup.wait_output(e2e.STARTED)
        sup.wait_ctrl_c_handler()
        flood = subprocess.Popen([e2e.PROGRAMS.flood_client, e2e.endpoint_name(), "4"],
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(flood.wait)
        self.addCleanup(flood.kill)
        sup.settle(0.5)
        sup.ctrl_c()
        self.assertEqual(sup.wait_exit(), 0)
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED + e2e.TERMINATING)


# Runs of the Ctrl-C race here; the soak test runs many more under load.
RACE_RUNS = 20


def check_ctrl_c_kills_worker_and_ends(test):
    sup = test.start_ready({"FW_WAIT_FILE": "never"})
    try:
        sup.wait_ctrl_c_handler()
        sup.ctrl_c()
        test.assertEqual(sup.wait_exit(), 0, sup.output)
        test.assertEqual(sup.output, e2e.startup_line() + e2e.CRASHED + e2e.TERMINATING)
        test.assertEqual(e2e.read_count(os.path.join(sup.folder, "starts")), 1,
                         "a worker was restarted")
    finally:
        sup.kill()  # one that failed must not hold the endpoint for the next run


if __name__ == "__main__":
    e2e.main()
