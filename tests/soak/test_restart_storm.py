"""10,000 restarts in a row: the supervisor ends them with as many
descriptors as it began with, and with the same resident memory give or
take a little."""

import os
import signal

import soak_support as soak

e2e = soak.e2e

RESTARTS = 10000
WARM_UP = 1000  # enough for the allocator's caches, a sanitizer's too
# AddressSanitizer's allocator keeps growing its own bookkeeping by a few
# hundred KiB over such a storm; there, LeakSanitizer at the exit is the
# check that nothing of ours is lost.
SANITIZER_RSS_KIB = 2048


def sanitized(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


class RestartStormTest(e2e.LinuxTestCase):

    def test_descriptors_and_memory_stay_flat(self):
        folder = e2e.make_workspace(self)
        # In a sanitizer build, freed memory would wait in AddressSanitizer's
        # quarantine (hundreds of MiB) and look like growth; without the
        # quarantine the resident memory is the program's own again.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0"]))
        sup, start, end, _ = soak.restart_storm(
            lambda env: self.start(dict(env, ASAN_OPTIONS=asan), folder=folder), folder, RESTARTS,
            soak.fast_crashing_program(), WARM_UP, timeout=200)

        self.assertGreaterEqual(end.crashes - start.crashes, RESTARTS)
        self.assertEqual(len(end.fds), len(start.fds), "start: %r\nend: %r" % (start, end))
        self.assertEqual(soak.fd_kinds(end.fds), soak.fd_kinds(start.fds))
        tolerance = SANITIZER_RSS_KIB if sanitized(e2e.PROGRAMS.vessamar) else soak.FLAT_RSS_KIB
        self.assertLessEqual(end.rss_kib - start.rss_kib, tolerance,
                             "start: %r\nend: %r" % (start, end))
        # Every worker reaped but the one that waits; nothing else printed.
        self.assertEqual([state for _, state in e2e.children_of(sup.pid)], ["S"])
        self.assertEqual(sup.output, e2e.startup_line() + e2e.CRASHED * end.crashes)

        # Ctrl-C to the supervisor alone, then the held worker let go: the
        # loop takes the Ctrl-C first and ends cleanly (and, in a sanitizer
        # build, LeakSanitizer finds nothing lost).
        os.kill(sup.pid, signal.SIGINT)
        sup.settle(0.2)
        open(os.path.join(folder, "go"), "w").close()
        self.assertEqual(sup.wait_exit(), 0, sup.output[-2000:])
        self.assertTrue(sup.output.endswith(e2e.TERMINATING), sup.output[-300:])


if __name__ == "__main__":
    e2e.main()
