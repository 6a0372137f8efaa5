#!/usr/bin/python3
"""Another local program at the clock's lock, an abstract-namespace socket: run as another user,
it knocks at the running clock's socket or takes the name before the clock starts.

  lockpeer.py silent NAME          connects, sends nothing and waits for the clock to close it
  lockpeer.py junk NAME            connects and sends 64 KiB of random bytes
  lockpeer.py many NAME COUNT      opens COUNT connections at once and holds them until the clock
                                   has closed every one
  lockpeer.py flood NAME SECONDS   connects and closes in a loop for that long
  lockpeer.py bound NAME           binds the name without listening
  lockpeer.py full NAME            binds and listens but never accepts, its queue filled
  lockpeer.py accepting NAME       binds, listens and accepts, answering nothing

The knocking ones end with one more connection that waits for the clock to close it: connections
are taken in turn, so by then the clock has taken every one before; then they print what they did
("made=N closed=N"). The ones that take the name print "ready" once they hold it and keep it for at
most a minute, or until they are stopped.
"""
import os
import resource
import select
import signal
import socket
import sys
import time

HOLD_SECONDS = 60
WAIT_SECONDS = 10


def address(name):
    return b"\0" + name.encode()


def closed_by_peer(sock, seconds):
    """Whether the other end closes the connection within that many seconds."""
    sock.settimeout(seconds)
    try:
        while True:
            data = sock.recv(4096)
            if not data:
                return True
    except (socket.timeout, BlockingIOError):
        return False
    except OSError:
        return True  # reset: closed as well


def connect(name, seconds=WAIT_SECONDS):
    """A connection to the clock's socket. A socket with a time-out does not block, and a full
    queue (a flood just before, on a busy machine) refuses it for now (EAGAIN): it is tried again
    until the time is up."""
    deadline = time.monotonic() + seconds
    while True:
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(seconds)
        try:
            sock.connect(address(name))
            return sock
        except BlockingIOError:
            sock.close()
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.005)


def barrier(name):
    """One more connection, closed by the clock once it has taken all that came before."""
    with connect(name) as sock:
        return closed_by_peer(sock, WAIT_SECONDS)


def knock(mode, name, argument):
    made = closed = 0
    if mode == "silent":
        with connect(name) as sock:
            made = 1
            closed = int(closed_by_peer(sock, WAIT_SECONDS))
    elif mode == "junk":
        with connect(name) as sock:
            made = 1
            try:
                sock.sendall(os.urandom(65536))
            except OSError:
                pass  # closed while it was sending
            closed = int(closed_by_peer(sock, WAIT_SECONDS))
    elif mode == "many":
        count = int(argument)
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, count + 64)), hard))
        waiting = [socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) for _ in range(count)]
        connected = []
        deadline = time.monotonic() + WAIT_SECONDS
        # A full queue refuses for now (EAGAIN); those are tried again until the deadline.
        while waiting and time.monotonic() < deadline:
            again = []
            for sock in waiting:
                sock.setblocking(False)
                try:
                    sock.connect(address(name))
                    connected.append(sock)
                except BlockingIOError:
                    again.append(sock)
            waiting = again
            if waiting:
                time.sleep(0.005)
        made = len(connected)
        # Held open until the clock has closed each.
        open_ones = {sock.fileno(): sock for sock in connected}
        poller = select.poll()
        for descriptor in open_ones:
            poller.register(descriptor, select.POLLIN)
        while open_ones and time.monotonic() < deadline:
            for descriptor, _ in poller.poll(500):
                try:
                    if open_ones[descriptor].recv(4096):
                        continue
                except OSError:
                    pass
                poller.unregister(descriptor)
                del open_ones[descriptor]
        closed = made - len(open_ones)
        for sock in connected + waiting:
            sock.close()
    elif mode == "flood":
        end = time.monotonic() + float(argument)
        while time.monotonic() < end:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.settimeout(1)
            try:
                sock.connect(address(name))
                made += 1
            except OSError:
                pass
            sock.close()
        closed = made  # closed here; the barrier tells that the clock took them
    if not barrier(name):
        print("the clock kept the last connection open", file=sys.stderr)
        return 1
    print("made=%d closed=%d" % (made, closed))
    return 0


def squat(mode, name):
    holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    holder.bind(address(name))
    queued = []
    if mode in ("full", "accepting"):
        holder.listen(0)
    if mode == "full":
        while True:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.setblocking(False)
            try:
                sock.connect(address(name))
            except BlockingIOError:
                sock.close()
                break
            queued.append(sock)
    print("ready", flush=True)
    end = time.monotonic() + HOLD_SECONDS
    accepted = []
    while time.monotonic() < end:
        if mode == "accepting":
            readable, _, _ = select.select([holder], [], [], 0.5)
            if readable:
                accepted.append(holder.accept()[0])
        else:
            time.sleep(0.5)
    return 0


def main(argv):
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    mode, name = argv[1], argv[2]
    if mode in ("bound", "full", "accepting"):
        return squat(mode, name)
    return knock(mode, name, argv[3] if len(argv) > 3 else None)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
