#!/usr/bin/env python3
"""Serves the game's page (build-web/page) with Python's own http.server.

Usage: serve.py FOLDER [PORT] [--bind ADDR]   (port 8080 and 127.0.0.1 unless told otherwise)
Every answer says to check with the server before using a cached copy, so that a new build and
its service worker are seen at the next visit; the game needs no shared memory, so no COOP/COEP.
"""
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if "--quiet" not in sys.argv:
            super().log_message(format, *args)


def main(argv):
    args = [a for a in argv if a != "--quiet"]
    bind = "127.0.0.1"
    if "--bind" in args:
        i = args.index("--bind")
        if i + 1 >= len(args):
            sys.exit("serve.py: --bind needs an address")
        bind = args[i + 1]
        del args[i : i + 2]
    if not args or len(args) > 2 or (len(args) == 2 and not args[1].isdigit()):
        sys.exit("usage: serve.py FOLDER [PORT] [--bind ADDR]")
    folder, port = args[0], int(args[1]) if len(args) == 2 else 8080
    handler = functools.partial(PageHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer((bind, port), handler)
    except OSError as e:
        sys.exit(f"serve.py: cannot listen on {bind}:{port}: {e.strerror}")
    host = f"[{bind}]" if ":" in bind else bind
    print(f"whirligo: the game is served at http://{host}:{server.server_port}/ (Ctrl-C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main(sys.argv[1:])
