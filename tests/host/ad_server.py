#!/usr/bin/env python3
"""A local HTTPS stand-in for the advertising configuration server, for the tests.

Makes its own certificates in DIR (server.pem for 127.0.0.1, signed by nobody else, and other.pem,
a certificate the server never uses), listens on 127.0.0.1 at a free port, writes the port to
DIR/port once it accepts connections, and appends every request it receives to DIR/received as a
JSON line. The first part of the path chooses the answer: /good/..., /empty/..., /404/...;
/timer/VALUE/... is the good answer with "adTimer" set to VALUE (JSON text, percent-encoded), or
without it for /timer/absent/...
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

GOOD = {
    "status": 1,
    "message": "ok",
    "ads": {
        "id": "7",
        "game_name": "Whirligo",
        "package_name": "com.zelmoria.cricket.crestvale.cupwyn",
        "adTimer": "60",
        "intertialAdSequence": [{"ad_name": "ADMOB", "ad_id": "1"}],
        "bannerAdSequence": [{"ad_name": "STARTAPP", "ad_id": "2"}, {"ad_name": "ADMOB", "ad_id": "3"}],
        "rewardedAdSequence": [{"ad_name": "UNITY", "ad_id": "4"}],
    },
}

ANSWERS = {
    "good": (200, json.dumps(GOOD)),
    "empty": (200, ""),
    "404": (404, json.dumps(GOOD)),
    "500": (500, json.dumps(GOOD)),
    "invalid": (200, '{"ads": {"adTimer": "60",'),
    "noads": (200, json.dumps({"status": 1, "message": "no ads here"})),
    "wrongtypes": (200, json.dumps({"ads": {"adTimer": 60, "intertialAdSequence": "ADMOB",
                                            "bannerAdSequence": [{"ad_name": 5}, "UNITY"],
                                            "rewardedAdSequence": {"ad_name": "UNITY"}}})),
    "huge": (200, json.dumps({"ads": {"adTimer": "60", "padding": "x" * 200000}})),
    "slow": (200, json.dumps(GOOD)),
}
SLOW_SECONDS = 4


def make_certificate(folder, name):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    return key, cert


def main():
    folder = sys.argv[1]
    key, cert = make_certificate(folder, "server")
    make_certificate(folder, "other")
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace")
            with lock, open(os.path.join(folder, "received"), "a") as out:
                out.write(json.dumps({"path": self.path, "body": body,
                                      "type": self.headers.get("Content-Type", "")}) + "\n")
            parts = self.path.strip("/").split("/")
            case = parts[0]
            status, text = ANSWERS.get(case, (404, ""))
            if case == "timer" and len(parts) > 1:
                ads = dict(GOOD["ads"])
                del ads["adTimer"]
                if parts[1] != "absent":
                    ads["adTimer"] = json.loads(urllib.parse.unquote(parts[1]))
                status, text = 200, json.dumps(dict(GOOD, ads=ads))
            if case == "slow":
                time.sleep(SLOW_SECONDS)
            data = text.encode()
            try:
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(os.path.join(folder, "port.tmp"), "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
