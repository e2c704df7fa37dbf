"""The supervisor on Linux under a uid that the password database does not
list, as in a container run with an arbitrary uid or for a user served by a
directory service: the system's own NSS configuration answers the login name
query, and the endpoint is named for "unknown"."""

import os
import pwd
import subprocess
import sys
import unittest

import e2e_support as e2e

UNKNOWN_STARTUP_LINE = 'Server running at Name(AbstractSocket("vessamar_unknown.sock"))\n'


def unlisted_uid():
    """A uid, from 54321 on, that no passwd entry lists."""
    uid = 54321
    while True:
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
        uid += 1


def ways_to_run_as(uid):
    """Commands that run a program as `uid` in a network namespace of its
    own (so that its endpoint is private), in order of preference: a user
    namespace that maps `uid` onto ours, or, as root, a plain change of
    uid."""
    ids = "--map-user=%d --map-group=%d" % (uid, uid)
    ways = [["unshare"] + ids.split() + ["-n"]]
    if os.geteuid() == 0:
        ways.append(["unshare", "-n", "setpriv", "--reuid=%d" % uid, "--regid=%d" % uid,
                     "--clear-groups"])
    return ways


def first_usable(ways):
    """The first way the kernel allows, and the reasons the others failed."""
    refused = []
    for way in ways:
        try:
            probe = subprocess.run(way + ["true"], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=e2e.TIMEOUT)
        except FileNotFoundError as err:
            refused.append("%s: %s" % (way[0], err))
            continue
        if probe.returncode == 0:
            return way, refused
        refused.append("%s: %s" % (" ".join(way), probe.stderr.strip() or probe.returncode))
    return None, refused


class UnlistedUserTest(unittest.TestCase):

    def setUp(self):
        if not e2e.is_linux_build() or not sys.platform.startswith("linux"):
            self.skipTest("Linux build only")

    def test_unlisted_uid_is_unknown_and_runs(self):
        uid = unlisted_uid()
        way, refused = first_usable(ways_to_run_as(uid))
        if way is None:
            self.skipTest("cannot run as uid %d: %s" % (uid, "; ".join(refused)))
        folder = e2e.make_workspace(self, worker=None)
        # Where the uid is changed for real, it must be able to enter the
        # folder, as any user can enter their own.
        os.chmod(folder, 0o755)
        result = subprocess.run(way + [os.path.abspath(e2e.PROGRAMS.vessamar)], cwd=folder,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=e2e.TIMEOUT)
        stderr = result.stderr.decode("utf-8", "replace")
        self.assertEqual((result.returncode, stderr), (1, UNKNOWN_STARTUP_LINE + e2e.NOT_FOUND),
                         "run as uid %d by %s" % (uid, " ".join(way)))
        self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    e2e.main()
