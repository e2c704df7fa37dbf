"""Clients of the supervisor's endpoint on Linux: each is disconnected unread,
and only when the run loop is free to take it."""

import os

import e2e_support as e2e


class ClientsTest(e2e.LinuxTestCase):

    def idle_supervisor(self):
        """A supervisor whose worker has exited with 0: nothing but the
        listener left to serve."""
        sup = self.start()
        sup.wait_output(e2e.STARTED)
        return sup

    def test_client_that_writes_is_disconnected_unread(self):
        sup = self.idle_supervisor()
        with e2e.connect() as client:
            e2e.send(client, b"hello supervisor\n" * 100)
            self.assertTrue(e2e.disconnected(client))
        sup.settle()
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED)

    def test_hundred_clients_in_a_row(self):
        sup = self.idle_supervisor()
        for i in range(100):
            with e2e.connect() as client:
                e2e.send(client, b"x")
                self.assertTrue(e2e.disconnected(client), "client %d was kept" % i)
        self.assertTrue(sup.running())
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED)

    def test_clients_wait_while_a_worker_runs(self):
        """One accepted and one waiting in the queue are held, as a named
        pipe holds one accepted and one on its spare instance; a third
        finds no room (a non-blocking connect fails at once)."""
        sup = self.start_ready({"FW_WAIT_FILE": "go"})
        first = e2e.connect()
        self.addCleanup(first.close)
        sup.settle(0.2)  # taken by the waiting accept, out of the queue
        second = e2e.connect()
        self.addCleanup(second.close)
        with self.assertRaises(BlockingIOError):
            e2e.connect_nonblocking().close()
        self.assertFalse(e2e.disconnected(first, timeout=0.3), "accepted client closed too early")
        self.assertFalse(e2e.disconnected(second, timeout=0.3), "waiting client closed too early")

        open(os.path.join(sup.folder, "go"), "w").close()
        sup.wait_output(e2e.STARTED)
        self.assertTrue(e2e.disconnected(first))
        self.assertTrue(e2e.disconnected(second))
        self.assertTrue(e2e.accepted_and_closed(), "the supervisor accepts again")
        sup.settle()
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED)

    def test_client_gone_before_its_accept_is_closed_like_any_other(self):
        sup = self.start_ready({"FW_WAIT_FILE": "go"})
        first = e2e.connect()
        self.addCleanup(first.close)
        sup.settle(0.1)
        # Connected and closed while it waited for an accept.
        e2e.connect().close()
        self.assertFalse(e2e.disconnected(first, timeout=0.3))

        open(os.path.join(sup.folder, "go"), "w").close()
        sup.wait_output(e2e.STARTED)
        self.assertTrue(e2e.disconnected(first))
        self.assertTrue(e2e.accepted_and_closed(), "the supervisor accepts again")
        sup.settle()
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED)


if __name__ == "__main__":
    e2e.main()
