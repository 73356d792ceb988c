#!/usr/bin/env python3
"""Signs in to the stand-in server as the page does and prints the session cookie (not a test).

    bench/server/signin.py BASE MOBILE PASSWORD

The password is percent-encoded, reversed and raised block by block to the server's public key.
Benchmarks import sign_in() or run this file.
"""
import json
import sys
import urllib.parse
import urllib.request


def sign_in(base, mobile, password):
    def jsonp(path):
        with urllib.request.urlopen(base + path) as reply:
            body = reply.read().decode()
            return json.loads(body[body.index("(") + 1:body.rindex(")")]), reply.headers.get_all("Set-Cookie") or []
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
