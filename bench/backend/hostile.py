#!/usr/bin/env python3
"""The hostile-client table as a load: endless header lines, a header flood, slowloris and huge
announced bodies against a running service, for a bounded time. Prints nothing; the caller reads
the service's peak memory afterwards."""
import socket, sys, threading, time

port = int(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 12.0
end = time.time() + seconds

def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=2)
    s.settimeout(2)
    return s

def endless(start, piece, limit=256 * 1024 * 1024):
    try:
        s = connect()
        s.sendall(start)
        sent = 0
        while time.time() < end and sent < limit:
            s.sendall(piece)
            sent += len(piece)
    except OSError:
        pass

def slowloris(count=500):
    conns = []
    for _ in range(count):
        try:
            conns.append(connect())
        except OSError:
            break
    head = b"GET /functions/v1/version HTTP/1.1\r\nHost: x\r\nX-Slow: "
    i = 0
    while time.time() < end:
        for c in conns:
            try:
                c.send(head[i % len(head):i % len(head) + 1])
            except OSError:
                pass
        i += 1
        time.sleep(0.5)

def huge_body(count=8):
    for _ in range(count):
        try:
            s = connect()
            s.sendall(b"POST /functions/v1/crash-report HTTP/1.1\r\nHost: x\r\napikey: bench-key\r\n"
                      b"Content-Type: application/json\r\nContent-Length: 1000000000000\r\n\r\n")
            chunk = b"x" * 65536
            while time.time() < end:
                s.sendall(chunk)
        except OSError:
            pass

threads = [threading.Thread(target=endless, args=(b"GET /", b"a" * 65536)) for _ in range(4)]
threads += [threading.Thread(target=endless, args=(b"GET / HTTP/1.1\r\n", b"X-A: b\r\n" * 8192)) for _ in range(2)]
threads += [threading.Thread(target=slowloris)]
threads += [threading.Thread(target=huge_body, args=(1,)) for _ in range(8)]
for t in threads:
    t.daemon = True
    t.start()
for t in threads:
    t.join(max(0.1, end - time.time() + 3))
