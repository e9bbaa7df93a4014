#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1 with the two headers that make the page
cross-origin isolated, so that its step may run on threads: python's own static server, one
thread a request. tools/web.sh --serve and the page's tests serve through this alone.

usage: serve_site.py DIRECTORY PORT   (port 0: a free one; the first line says which)
"""

import functools
import http.server
import os
import sys

# Without both, a browser gives the page no shared memory, and the page steps on one thread.
ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        for name, value in ISOLATION_HEADERS.items():
            self.send_header(name, value)
        super().end_headers()


def main(argv):
    if len(argv) != 3 or not argv[2].isdigit() or int(argv[2]) > 65535:
        print("usage: serve_site.py DIRECTORY PORT (a port from 0 to 65535)", file=sys.stderr)
        return 2
    directory, port = argv[1], int(argv[2])
    if not os.path.isdir(directory):
        print(f"serve_site: {directory} is not a folder; nothing is served (build it: bash tools/web.sh)",
              file=sys.stderr)
        return 2
    handler = functools.partial(IsolatedHandler, directory=directory)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        print(f"serve_site: cannot serve on 127.0.0.1 port {port}: {error.strerror}; "
              "nothing is served (try another port)", file=sys.stderr)
        return 1
    print(f"serving {directory} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
