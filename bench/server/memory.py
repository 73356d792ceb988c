#!/usr/bin/env python3
"""Memory of the stand-in server under clients that send or take without end (not a test).

    bench/server/memory.py [path/to/platform-server]

Starts the server on a free loopback port with a fresh data folder and prints its peak resident
memory (VmHWM) before and after each case, each bounded in time:
  chunk-size   one request whose chunk size line never ends: up to 400 MB sent
  downloads    128 connections that ask for an 8.7 MB client download and never read
  statement    the statement export of 100,000 orders, once and then eight at once
Use a build without sanitizers for figures worth comparing.
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

from signin import sign_in, start_server

SERVER = sys.argv[1] if len(sys.argv) > 1 else "build/bin/platform-server"
MOBILE = "13900000001"
PASSWORD = "bench-password-1"


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def chunk_size(port, pid):
    sock = socket.create_connection(("127.0.0.1", port))
    sock.settimeout(1)
    sock.sendall(f"POST /zs1/zs_up_order.htm HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                 "Content-Type: multipart/form-data; boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n1;".encode())
    piece = b"e" * (1024 * 1024)
    sent = 0
    deadline = time.time() + 60
    answer = b""
    try:
        while sent < 400 * 1024 * 1024 and time.time() < deadline:
            sock.sendall(piece)
            sent += len(piece)
    except (BrokenPipeError, ConnectionResetError, socket.timeout):
        pass
    try:
        answer = sock.recv(64)
    except (socket.timeout, ConnectionResetError):
        pass
    sock.close()
    status = answer.split(b"\r\n")[0].decode(errors="replace") or "no answer"
    return f"{sent // (1024 * 1024)} MB sent, {status}"


def downloads(port, pid, data):
    os.makedirs(os.path.join(data, "update"), exist_ok=True)
    with open(os.path.join(data, "update", "drayko.exe"), "wb") as program:
        program.write(os.urandom(8_700_000))
    socks = []
    for _ in range(128):
        sock = socket.create_connection(("127.0.0.1", port))
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.sendall(f"GET /api/download.drayko.exe HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        socks.append(sock)
    time.sleep(5)
    for sock in socks:
        sock.close()
    return "128 connections held for 5 s"


def statement(port, pid, cookie, at_once):
    sizes = []

    def export():
        request = urllib.request.Request(f"http://127.0.0.1:{port}/amd/get.order.xls?ListType=100",
                                         headers={"Cookie": cookie})
        try:
            with urllib.request.urlopen(request, timeout=300) as reply:
                sizes.append(f"{reply.status} {len(reply.read()) / 1e6:.1f} MB")
        except urllib.error.HTTPError as refused:
            sizes.append(f"{refused.code}")
    threads = [threading.Thread(target=export) for _ in range(at_once)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return f"{at_once} at once: " + ", ".join(sorted(sizes))


def main():
    with tempfile.TemporaryDirectory(prefix="drayko-memory-") as work:
        data = os.path.join(work, "data")
        subprocess.run([SERVER, "user", "add", "--mobile", MOBILE, "--name", "Bench", "--company", "Bench",
                        "--certified", "--data", data], input=PASSWORD + "\n", text=True, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([SERVER, "fill", "orders", "--mobile", MOBILE, "--count", "100000", "--data", data],
                       check=True, stdout=subprocess.DEVNULL)
        cases = [("chunk-size", lambda port, pid, cookie: chunk_size(port, pid)),
                 ("downloads", lambda port, pid, cookie: downloads(port, pid, data)),
                 ("statement", lambda port, pid, cookie: statement(port, pid, cookie, 1)),
                 ("statement", lambda port, pid, cookie: statement(port, pid, cookie, 8))]
        # Each case on a server of its own, since the peak only ever rises.
        for name, run in cases:
            process, port = start_server(SERVER, data)
            try:
                cookie = sign_in(f"http://127.0.0.1:{port}", MOBILE, PASSWORD)
                before = peak_kb(process.pid)
                what = run(port, process.pid, cookie)
                time.sleep(0.5)
                print(f"{name:11s} peak {before / 1024:7.1f} MB -> {peak_kb(process.pid) / 1024:7.1f} MB  ({what})",
                      flush=True)
            finally:
                process.terminate()
                process.wait()

if __name__ == "__main__":
    main()
