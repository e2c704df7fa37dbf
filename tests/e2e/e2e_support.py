"""Shared pieces of the end-to-end tests: the paths of the built programs,
a supervisor run in a temporary folder with its standard error captured, and
the endpoint as a client sees it.

Every supervisor runs in a session of its own, so that a test can send Ctrl-C
to its process group the way a terminal does, and so that the clean-up can
kill the supervisor together with every worker it left behind.

All supervisors of a user share one endpoint, an abstract socket, whose name
counts only within a network namespace. On Linux a test program therefore
runs in a network namespace of its own where the kernel allows one: its
supervisors and its clients meet there, and neither wait for nor disturb any
other supervisor of this user. Elsewhere each start waits for the endpoint
to be free.
"""

import argparse
import os
import pwd
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TIMEOUT = 15.0  # seconds; every wait is bounded by it (Wine sets more)

PROGRAMS = argparse.Namespace(
    vessamar=os.environ.get("VESSAMAR_BIN"),
    framewright=os.environ.get("FRAMEWRIGHT_BIN"),
    pipe_client=os.environ.get("PIPE_CLIENT_BIN"),
    flood_client=os.environ.get("FLOOD_CLIENT_BIN"),
    stderr_relay=os.environ.get("STDERR_RELAY_BIN"),
    wine=os.environ.get("WINE_BIN"),
)

STARTED = "framewright exited successfully!\n"
CRASHED = "framewright crashed. Restarting...\n"
TERMINATING = "\nTerminating...\n"
NOT_FOUND = "Error: VessamarRunner(FramewrightNotFound)\n"
WORKER_PATH = "./target/debug/framewright"


# Marks a test program started again inside a network namespace of its own.
OWN_NETWORK = "--own-network-namespace"


def main():
    """Runs the calling module's tests; the program paths come as options
    (from CTest) or from the environment. A Linux build's tests start again
    inside a network namespace of their own where one can be made."""
    parser = argparse.ArgumentParser(add_help=False)
    for name in ("vessamar", "framewright", "pipe-client", "flood-client", "stderr-relay",
                 "wine"):
        parser.add_argument("--" + name)
    parser.add_argument(OWN_NETWORK, action="store_true")
    known, rest = parser.parse_known_args()
    options = vars(known)
    in_own_network = options.pop("own_network_namespace")
    for name, value in options.items():
        if value:
            setattr(PROGRAMS, name, value)
    if not in_own_network and is_linux_build() and sys.platform.startswith("linux"):
        enter_own_network()
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


def own_network_command():
    """The unshare command that runs a program in a new network namespace:
    as root a network namespace alone, otherwise one in a user namespace of
    its own (the user becomes root there). None where neither is allowed."""
    for command in (["unshare", "--net"], ["unshare", "--map-root-user", "--net"]):
        try:
            if subprocess.run(command + ["true"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=TIMEOUT).returncode == 0:
                return command
        except (OSError, subprocess.TimeoutExpired):
            pass
    return None


def enter_own_network():
    """Replaces this program with itself run in a network namespace of its
    own; the process stays the same, so CTest's timeout and signals still
    reach it. Where no namespace can be made it goes on as it is."""
    command = own_network_command()
    if command is None:
        print("note: no network namespace of its own; sharing the endpoint with this "
              "user's other supervisors", file=sys.stderr, flush=True)
        return
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvp(command[0], command + ["--", sys.executable] + sys.argv + [OWN_NETWORK])


def debug_quoted(text):
    """The quoted debug form of plain text as the supervisor prints it (enough
    for login names: quotes, backslashes and control characters)."""
    out = []
    for ch in text:
        if ch in "\\\"'":
            out.append("\\" + ch)
        elif ch == "\0":
            out.append("\\0")
        elif ch in "\t\n\r":
            out.append({"\t": "\\t", "\n": "\\n", "\r": "\\r"}[ch])
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\u{%x}" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def unable_to_start(err):
    return 'Unable to start framewright at "%s". Err=%s! Exiting...\n' % (WORKER_PATH, err)


def kill_group(proc):
    """Kills a process started in a session of its own, with everything in
    its group, and waits for its end."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait(TIMEOUT)


def wait_until(predicate, timeout=None, what="condition"):
    timeout = timeout or TIMEOUT
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.01)


def read_count(path):
    """The worker's start count (FW_COUNT_FILE), 0 before the first start."""
    try:
        with open(path) as f:
            return int(f.read().strip() or 0)
    except (FileNotFoundError, ValueError):
        return 0


def make_workspace(test, worker="link", exe_suffix=""):
    """A fresh folder for one supervisor, removed after the test. `worker`:
    "link" puts a link to the built worker at target/debug/framewright,
    "copy" a copy of it, None nothing."""
    folder = tempfile.mkdtemp(prefix="vessamar-e2e-")
    test.addCleanup(shutil.rmtree, folder, True)
    if worker:
        place_worker(folder, worker, exe_suffix)
    return folder


def place_worker(folder, how="link", suffix=""):
    target = os.path.join(folder, "target", "debug", "framewright" + suffix)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if how == "link":
        os.symlink(os.path.abspath(PROGRAMS.framewright), target)
    else:
        shutil.copy(PROGRAMS.framewright, target)
    return target


def write_file(path, content, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(content)
    os.chmod(path, mode)


class Supervisor:
    """One supervisor process in `folder`, standard error captured.

    `env` is added to the test's own environment (the worker inherits it).
    The process group is killed when the test ends, whatever happened."""

    def __init__(self, test, folder, env=None, args=(), command=None, preexec=None):
        self.folder = folder
        self._stderr = b""
        full_env = dict(os.environ)
        full_env.update(env or {})
        self._stdout = tempfile.TemporaryFile()
        command = command or [PROGRAMS.vessamar]
        self.proc = subprocess.Popen(
            list(command) + list(args), cwd=folder, env=full_env,
            stdin=subprocess.DEVNULL, stdout=self._stdout, stderr=subprocess.PIPE,
            start_new_session=True, preexec_fn=preexec)
        self.pid = self.proc.pid
        self._fd = self.proc.stderr.fileno()
        os.set_blocking(self._fd, False)
        self._eof = False
        test.addCleanup(self._clean_up)

    def _clean_up(self):
        try:
            kill_group(self.proc)
        except subprocess.TimeoutExpired:
            pass
        self.proc.stderr.close()
        self._stdout.close()

    def _pump(self, timeout):
        """Reads what standard error holds, waiting at most `timeout`."""
        if self._eof:
            time.sleep(timeout)
            return
        ready, _, _ = select.select([self._fd], [], [], timeout)
        if not ready:
            return
        while True:
            try:
                chunk = os.read(self._fd, 65536)
            except BlockingIOError:
                return
            if not chunk:
                self._eof = True
                return
            self._stderr += chunk

    @property
    def output(self):
        self._pump(0)
        return self._stderr.decode("utf-8", "replace")

    @property
    def stdout_bytes(self):
        self._stdout.seek(0)
        return self._stdout.read()

    def wait_output(self, text, count=1, timeout=None):
        """Waits until `text` has appeared `count` times; gives the output."""
        timeout = timeout or TIMEOUT
        deadline = time.monotonic() + timeout
        while self.output.count(text) < count:
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r x%d; standard error so far: %r"
                                     % (text, count, self.output))
            self._pump(0.05)
        return self.output

    def wait_exit(self, timeout=None):
        """Waits for the supervisor's exit; gives its status. Everything it
        wrote is in the pipe by then, so the output is read to the end of
        what is there (a worker left running keeps the pipe open)."""
        status = self.proc.wait(timeout or TIMEOUT)
        while True:
            before = len(self._stderr)
            self._pump(0.05)
            if len(self._stderr) == before:
                return status

    def kill(self):
        """Kills the supervisor and its workers, and waits for its end."""
        kill_group(self.proc)

    def running(self):
        return self.proc.poll() is None

    def ctrl_c(self):
        """Ctrl-C as a terminal sends it: SIGINT to the whole process group."""
        os.killpg(self.pid, signal.SIGINT)

    def wait_ctrl_c_handler(self):
        """Waits until the supervisor catches Ctrl-C, or has ended. Until
        then a Ctrl-C finds the default action of the start-up, which ends
        it at once."""
        wait_until(lambda: catches_ctrl_c(self.pid) or not self.running(),
                   what="the supervisor's Ctrl-C handler")

    def settle(self, seconds=0.3):
        """Lets the supervisor do whatever it would do next."""
        self._pump(0)
        time.sleep(seconds)


# --- the Linux endpoint -----------------------------------------------------

def login_name():
    try:
        return pwd.getpwuid(os.geteuid()).pw_name
    except KeyError:
        return "unknown"


def endpoint_name():
    return "vessamar_%s.sock" % login_name()


def startup_line():
    return 'Server running at Name(AbstractSocket("%s"))\n' % debug_quoted(endpoint_name())


def connect(timeout=None):
    """A client on the endpoint; raises ConnectionRefusedError without one.
    Like a blocking client it waits for room in the endpoint's queue, for at
    most `timeout` (the kernel bounds that wait by SO_SNDTIMEO)."""
    timeout = timeout or TIMEOUT
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    seconds = int(timeout)
    client.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO,
                      struct.pack("ll", seconds, int((timeout - seconds) * 1e6)))
    try:
        client.connect("\0" + endpoint_name())
    except OSError:
        client.close()
        raise
    client.settimeout(timeout)
    return client


def connect_nonblocking():
    """A client that does not wait for room in the endpoint's queue: raises
    BlockingIOError when there is none."""
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.setblocking(False)
    try:
        client.connect("\0" + endpoint_name())
    except OSError:
        client.close()
        raise
    return client


def endpoint_open():
    try:
        connect_nonblocking().close()
        return True
    except BlockingIOError:
        return True  # there, with no room in its queue
    except ConnectionRefusedError:
        return False


def wait_endpoint_free(timeout=60.0):
    """Where the tests share the endpoint with this user's other supervisors
    (no network namespace of their own), one of another test run or of the
    user would make ours fail at start-up, so wait for it to go first."""
    wait_until(lambda: not endpoint_open(), timeout,
               "the endpoint %s to be free (another supervisor runs)" % endpoint_name())


def send(client, data):
    """Sends what the supervisor may already have refused by closing."""
    try:
        client.sendall(data)
    except (BrokenPipeError, ConnectionResetError):
        pass


def accepted_and_closed():
    """A new client is taken and disconnected by the supervisor."""
    with connect() as client:
        return disconnected(client)


def disconnected(client, timeout=None):
    """True when the supervisor has ended the connection: end of stream or a
    reset (it discards unread data); False when it is still held after
    `timeout`."""
    client.settimeout(timeout or TIMEOUT)
    try:
        return client.recv(1) == b""
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


def processes():
    """(pid, state, parent, process group) of every process in /proc."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        yield int(entry), fields[0], int(fields[1]), int(fields[2])


def children_of(pid):
    """(pid, state) of every process whose parent is `pid`."""
    return [(child, state) for child, state, parent, _ in processes() if parent == pid]


def catches_ctrl_c(pid):
    """True once process `pid` has a handler of its own for SIGINT (SigCgt in
    /proc/<pid>/status, a mask with bit n - 1 for signal n)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)))
    except OSError:
        pass
    return False


def wait_ctrl_c_handler(pid, timeout=None):
    """Waits until process `pid` catches Ctrl-C."""
    wait_until(lambda: catches_ctrl_c(pid), timeout, "a Ctrl-C handler in process %d" % pid)


def is_linux_build():
    return PROGRAMS.vessamar is not None and not PROGRAMS.vessamar.endswith(".exe")


class LinuxTestCase(unittest.TestCase):
    """Base of the Linux tests: a free endpoint before each test."""

    def setUp(self):
        if not is_linux_build() or not sys.platform.startswith("linux"):
            self.skipTest("Linux build only")
        wait_endpoint_free()

    def start(self, env=None, worker="link", args=(), folder=None, command=None, preexec=None):
        """A supervisor in a new folder (or `folder`), once the endpoint is
        free. `command` runs it through another program, `preexec` in the
        child before it starts."""
        wait_endpoint_free()
        if command:
            command = list(command) + [PROGRAMS.vessamar]
        return Supervisor(self, folder or make_workspace(self, worker), env, args,
                          command=command, preexec=preexec)

    def start_ready(self, env=None, worker="link", command=None, preexec=None):
        """A supervisor whose first worker has started (FW_COUNT_FILE)."""
        env = dict(env or {}, FW_COUNT_FILE="starts")
        sup = self.start(env, worker, command=command, preexec=preexec)
        wait_until(lambda: read_count(os.path.join(sup.folder, "starts")) >= 1,
                   what="the worker's start")
        return sup
