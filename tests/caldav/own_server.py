# SPDX-License-Identifier: MIT
"""A CalDAV calendar of the tests' own, for what no real server does on request.

It keeps one collection in memory (PROPFIND Depth 0 and 1, calendar-query
and calendar-multiget REPORT, conditional PUT and DELETE, GET) on
127.0.0.1, in a thread of the
test. A hook answers in its place: a 207 with a 412 inside, a refusal
with a reason of any bytes, 429 and 503 with Retry-After, an answer that
drips, one beyond any size, an ETag with a line end, names and titles
that would steer a terminal.
"""

import gzip
import http.server
import re
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape

COLLECTION = "/anna/geburtstage/"


def xml_text(text):
    """Text for an XML element: line ends as character references, so that
    they reach the program as the server meant them."""
    return escape(text).replace("\r", "&#13;").replace("\n", "&#10;")


class OwnServer:
    """The collection, its items by (decoded) name, and what the program asked."""

    scheme = "http"

    def __init__(self, root=None, tls=None):
        self.items = {}  # name -> [etag, data]
        self.log = []  # (method, path) of the program's requests
        # hook(handler, method, name, body): True when it answered itself.
        self.hook = lambda handler, method, name, body: False
        self.etags = 0
        self.lock = threading.Lock()
        own = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def answer(self, status, body=b"", headers=(), line=None):
                """An answer; `line` a status line of any bytes in place of the usual one."""
                if line is not None:
                    self.wfile.write(line + b"\r\n")
                else:
                    self.send_response_only(status)
                for key, value in headers:
                    self.send_header(key, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                path = urllib.parse.unquote(self.path, errors="surrogateescape")
                name = path[len(COLLECTION):] if path.startswith(COLLECTION) else None
                if self.headers.get("User-Agent") == "zwrk-birthdays":
                    with own.lock:
                        own.log.append((self.command, self.path))
                if own.hook(self, self.command, name, body):
                    return
                with own.lock:
                    self.answer(*own.respond(self.command, name, body, self.headers))

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = serve

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def url(self, path=COLLECTION, port=None):
        return f"http://127.0.0.1:{port or self.port}{path}"

    def make_calendar(self, path=COLLECTION):
        pass

    def requests(self):
        with self.lock:
            return list(self.log)

    def put(self, name, data):
        self.etags += 1
        self.items[name] = [f'"{self.etags}"', data]

    def respond(self, method, name, body, headers):
        """(status, body, headers) as a server that keeps to the rules answers."""
        multistatus = ('<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">', "</d:multistatus>")
        query = method == "REPORT" and b"calendar-query" in body
        if (method == "PROPFIND" or query) and name == "":
            responses = [] if query else [
                f"<d:response><d:href>{COLLECTION}</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
                "<c:calendar/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"]
            for item, (etag, _) in sorted(self.items.items()) if query or headers.get("Depth") != "0" else ():
                href = COLLECTION + urllib.parse.quote(item, safe="@", errors="surrogateescape")
                responses.append(f"<d:response><d:href>{xml_text(href)}</d:href><d:propstat><d:prop><d:getetag>{xml_text(etag)}"
                                 "</d:getetag><d:resourcetype/></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")
            return 207, (multistatus[0] + "".join(responses) + multistatus[1]).encode(), ()
        if method == "REPORT" and name == "":
            responses = []
            for href in re.findall(r"<D:href>(.*?)</D:href>", body.decode()):
                item = urllib.parse.unquote(href[len(COLLECTION):], errors="surrogateescape")
                if item not in self.items:
                    responses.append(f"<d:response><d:href>{href}</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>")
                    continue
                etag, data = self.items[item]
                responses.append(f"<d:response><d:href>{href}</d:href><d:propstat><d:prop><d:getetag>{xml_text(etag)}</d:getetag>"
                                 f"<c:calendar-data>{xml_text(data)}</c:calendar-data></d:prop>"
                                 "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")
            return 207, (multistatus[0] + "".join(responses) + multistatus[1]).encode(), ()
        found = self.items.get(name)
        if method == "GET":
            return (200, found[1].encode(), (("ETag", found[0]),)) if found else (404, b"", ())
        if_match, if_none = headers.get("If-Match"), headers.get("If-None-Match")
        if (if_match and (not found or found[0] != if_match)) or (if_none == "*" and found):
            return 412, b"", ()
        if method == "DELETE":
            if not found:
                return 404, b"", ()
            del self.items[name]
            return 204, b"", ()
        if method == "PUT":
            self.put(name, body.decode())
            return (204 if found else 201), b"", (("ETag", self.items[name][0]),)
        return 405, b"", ()

    @staticmethod
    def drip(handler, every=0.2):
        """An answer that never ends: its head, then a byte now and then."""
        handler.send_response_only(207)
        handler.send_header("Content-Length", "1000000")
        handler.end_headers()
        try:
            while True:
                handler.wfile.write(b" ")
                handler.wfile.flush()
                time.sleep(every)
        except OSError:
            handler.close_connection = True

    @staticmethod
    def packed(handler, size):
        """An answer of `size` bytes once unpacked, sent gzip-compressed (a
        few dozen kilobytes)."""
        body = gzip.compress(b"<" * size, compresslevel=9)
        handler.send_response_only(207)
        handler.send_header("Content-Encoding", "gzip")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        try:
            handler.wfile.write(body)
        except OSError:
            handler.close_connection = True

    @staticmethod
    def endless(handler, declared=None):
        """An answer larger than anything: declared so, or sent in chunks for ever."""
        handler.send_response_only(207)
        if declared is not None:
            handler.send_header("Content-Length", str(declared))
        else:
            handler.send_header("Transfer-Encoding", "chunked")
        handler.end_headers()
        chunk = b"<" * (1024 * 1024)
        try:
            while True:
                if declared is None:
                    handler.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
                else:
                    handler.wfile.write(chunk)
        except OSError:
            handler.close_connection = True
