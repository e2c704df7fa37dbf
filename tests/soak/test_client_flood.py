"""1,000 clients, twenty at a time, in every manner of leaving: the
supervisor disconnects each, keeps no descriptor of theirs, prints nothing,
and still accepts afterwards."""

import socket

import soak_support as soak

e2e = soak.e2e

CLIENTS = 1000
AT_ONCE = 20  # more than the endpoint queues, so some connects wait for room


# How each client behaves once connected; True: it waits to be disconnected.
def waits(client):
    return True


def writes_then_waits(client):
    e2e.send(client, b"request?" * 512)
    return True


def half_closes_then_waits(client):
    client.shutdown(socket.SHUT_WR)
    return True


def closes_at_once(client):
    client.close()
    return False


def writes_then_closes(client):
    e2e.send(client, b"bye" * 100)
    client.close()
    return False


BEHAVIOURS = [waits, writes_then_waits, half_closes_then_waits, closes_at_once,
              writes_then_closes]


class ClientFloodTest(e2e.LinuxTestCase):

    def test_thousand_clients(self):
        sup = self.start()
        sup.wait_output(e2e.STARTED)
        sup.settle()
        before = soak.open_fds(sup.pid)

        for first in range(0, CLIENTS, AT_ONCE):
            waiting = []
            for n in range(first, first + AT_ONCE):
                client = e2e.connect()
                self.addCleanup(client.close)
                if BEHAVIOURS[n % len(BEHAVIOURS)](client):
                    waiting.append((n, client))
            for n, client in waiting:
                self.assertTrue(e2e.disconnected(client), "client %d (%s) was kept"
                                % (n, BEHAVIOURS[n % len(BEHAVIOURS)].__name__))
                client.close()

        self.assertTrue(sup.running())
        self.assertTrue(e2e.accepted_and_closed())
        e2e.wait_until(lambda: len(soak.open_fds(sup.pid)) == len(before),
                       what="the supervisor's descriptors back to %d" % len(before))
        self.assertEqual(soak.fd_kinds(soak.open_fds(sup.pid)), soak.fd_kinds(before))
        self.assertEqual(sup.output, e2e.startup_line() + e2e.STARTED)


if __name__ == "__main__":
    e2e.main()
