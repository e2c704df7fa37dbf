"""Ctrl-C swept over the moments at which the supervisor starts a worker: the
first start, before the supervisor catches Ctrl-C, and a restart, after it
does. Wherever it lands, the supervisor ends and leaves no worker running:
a worker started while the Ctrl-C was on its way gets it too."""

import os
import signal
import subprocess
import time

import soak_support as soak

e2e = soak.e2e

RUNS = 300  # per sweep
HANG = 5.0  # seconds after the Ctrl-C by which the supervisor must have ended
DYING = 1.0  # seconds a worker that got the Ctrl-C may take to end
FIRST_LIFE_MS = 20  # the first worker's life in the restart sweep


def alive_in_group(pgid):
    """Processes of the group `pgid` that have not ended (zombies left out)."""
    return [pid for pid, state, _, group in e2e.processes() if group == pgid and state != "Z"]


def spin_until(predicate, what):
    """Polls without sleeping, so that the moment it returns is sharp."""
    deadline = time.monotonic() + e2e.TIMEOUT
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)


def spin_until_time(moment):
    while time.perf_counter() < moment:
        pass


class SpawnWindowTest(e2e.LinuxTestCase):

    def sweep(self, env, reference, first_ms, last_ms, check_end):
        """RUNS runs, the Ctrl-C at evenly spread moments from `first_ms` to
        `last_ms` after `reference(sup)` returns; `check_end(sup, status)`
        gives what is wrong with how the supervisor ended, or None. Every
        worker but a failing one waits for the Ctrl-C, so one left running
        stays."""
        folder = e2e.make_workspace(self)
        faults = []
        for run in range(RUNS):
            delay_ms = first_ms + (last_ms - first_ms) * run / (RUNS - 1)
            # A count of starts of its own for each run (FW_FAIL_TIMES).
            run_env = dict(env, FW_WAIT_FILE="never", FW_COUNT_FILE="starts-%d" % run)
            with soak.Scope() as scope:
                e2e.wait_endpoint_free()
                sup = e2e.Supervisor(scope, folder, run_env)
                began = reference(sup)
                spin_until_time(began + delay_ms / 1000)
                sup.ctrl_c()
                fault = self.end_of(sup, check_end)
                if fault:
                    faults.append("at %.2f ms: %s" % (delay_ms, fault))
        self.assertEqual(faults, [], "%d of %d runs went wrong" % (len(faults), RUNS))

    @staticmethod
    def end_of(sup, check_end):
        try:
            status = sup.wait_exit(HANG)
        except subprocess.TimeoutExpired:
            return "still running %g s after the Ctrl-C; standard error: %r" % (HANG, sup.output)
        deadline = time.monotonic() + DYING
        while alive_in_group(sup.pid):
            if time.monotonic() > deadline:
                return "exit status %s, a worker left running; standard error: %r" % (
                    status, sup.output)
            time.sleep(0.01)
        return check_end(sup, status)

    def test_ctrl_c_at_the_first_start(self):
        # Just after the start-up line, which the first start follows at
        # once. Until the supervisor catches Ctrl-C, the Ctrl-C ends it by the
        # default action; after that it ends as usual.
        def after_startup_line(sup):
            spin_until(lambda: e2e.startup_line() in sup.output or not sup.running(),
                       "the start-up line")
            return time.perf_counter()

        def check_end(sup, status):
            if status == -signal.SIGINT:
                return None
            if status == 0 and sup.output.endswith(e2e.TERMINATING):
                return None
            return "exit status %s; standard error: %r" % (status, sup.output)

        self.sweep({}, after_startup_line, 0.0, 0.3, check_end)

    def test_ctrl_c_at_a_restart(self):
        # The first worker exits 1 after FIRST_LIFE_MS, by when the supervisor
        # catches Ctrl-C; the Ctrl-C goes just after the crash line, which the
        # restart follows at once. The supervisor takes it, every worker it
        # started gets it, and it ends as usual.
        def after_crash_line(sup):
            sup.wait_ctrl_c_handler()
            spin_until(lambda: e2e.CRASHED in sup.output or not sup.running(),
                       "the first crash line")
            return time.perf_counter()

        def check_end(sup, status):
            # One crash line for the first worker; a second when its
            # replacement had started (it may die of the Ctrl-C before it
            # counts its start).
            ends = [e2e.startup_line() + e2e.CRASHED * n + e2e.TERMINATING for n in (1, 2)]
            if status == 0 and sup.output in ends:
                return None
            return "exit status %s; standard error: %r" % (status, sup.output)

        env = {"FW_FAIL_TIMES": "1", "FW_FAIL_AFTER_MS": str(FIRST_LIFE_MS)}
        self.sweep(env, after_crash_line, 0.0, 0.3, check_end)


if __name__ == "__main__":
    e2e.main()
