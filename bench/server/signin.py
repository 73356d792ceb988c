#!/usr/bin/env python3
"""Signs in to the stand-in server as the page does and prints the session cookie (not a test).

    bench/server/signin.py BASE MOBILE PASSWORD

The password is percent-encoded, reversed and raised block by block to the server's public key.
Benchmarks import sign_in(), and start_server() and jsonp_value() beside it, or run this file.
"""
import json
import os
import subprocess
import sys
import time
import urllib.parse
import urllib.request


def start_server(program, data):
    """The server on a port of its own for the data folder; its output goes beside the folder."""
    out = open(os.path.join(data, "..", "server.out"), "w+")
    log = open(os.path.join(data, "..", "server.log"), "a")
    process = subprocess.Popen([program, "--listen", "127.0.0.1:0", "--data", data], stdout=out, stderr=log)
    for _ in range(200):
        out.seek(0)
        text = out.read()
        if "listening on" in text:
            port = int(text.split("http://127.0.0.1:")[1].split()[0])
            return process, port
        time.sleep(0.05)
    process.kill()
    sys.exit("server did not start")


def jsonp_value(body):
    """The value a JSONP reply's body hands its callback."""
    text = body.decode()
    return json.loads(text[text.index("(") + 1:text.rindex(")")])


def sign_in(base, mobile, password):
    def jsonp(path):
        with urllib.request.urlopen(base + path) as reply:
            return jsonp_value(reply.read()), reply.headers.get_all("Set-Cookie") or []
    key, _ = jsonp("/restful/commonservice/getpubkeysjsonp?callback=cb")
    n, e = int(key["rsaModulus"], 16), int(key["rsaPublicExponent"], 16)
    size = 2 * ((n.bit_length() + 15) // 16 - 1)
    data = urllib.parse.quote(password, safe="-_.!~*'()").encode()[::-1]
    data += b"\0" * (-len(data) % size)

    def digits(value):
        text = format(value, "x") if value else ""
        return "0" * (-len(text) % 4 or (4 if not text else 0)) + text
    blocks = [digits(pow(int.from_bytes(data[i:i + size], "little"), e, n)) for i in range(0, len(data), size)]
    query = urllib.parse.urlencode({"callback": "cb", "j_mode": "static", "j_username": mobile,
                                    "j_password": " ".join(blocks)})
    reply, cookies = jsonp("/j_login_security_check?" + query)
    if not reply.get("success"):
        sys.exit("sign-in failed: %s" % reply)
    return next(c.split(";")[0] for c in cookies if c.startswith("drayko_session="))


if __name__ == "__main__":
    print(sign_in(*sys.argv[1:4]))
