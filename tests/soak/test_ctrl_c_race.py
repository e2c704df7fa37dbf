"""Ctrl-C against a restart, many times and under load: a worker that dies of
the Ctrl-C is never restarted, and the supervisor always ends with its
termination line and exit code 0."""

import os
import subprocess

import soak_support as soak
import test_ctrl_c

e2e = soak.e2e

RUNS = 200


class CtrlCRaceTest(e2e.LinuxTestCase):

    def test_ctrl_c_is_never_lost_to_a_restart_under_load(self):
        # Busy loops on every CPU, so the supervisor is descheduled at
        # unlucky moments.
        for _ in range(os.cpu_count() or 2):
            burner = subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
            self.addCleanup(e2e.kill_group, burner)
        for run in range(RUNS):
            with self.subTest(run=run):
                test_ctrl_c.check_ctrl_c_kills_worker_and_ends(self)


if __name__ == "__main__":
    e2e.main()
