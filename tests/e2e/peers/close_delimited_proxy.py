"""A reverse proxy on Python's http.server in front of the service.

Its replies are HTTP/1.0 with an interim 100 Continue first, lower-case
field names and no length: the body ends when the connection closes.
Usage: python3 close_delimited_proxy.py SERVICE_PORT; prints
"listening on 127.0.0.1:PORT".
"""
import http.server
import sys
import urllib.error
import urllib.parse
import urllib.request

SERVICE_PORT = int(sys.argv[1])
PASSED_ON = ("content-type", "content-length", "accept", "accept-language", "user-agent")


class Proxy(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.forward(self.rfile.read(int(self.headers.get("Content-Length", 0))))

    def do_GET(self):
        self.forward(None)

    def forward(self, body):
        headers = {k: v for k, v in self.headers.items() if k.lower() in PASSED_ON}
        # The target may come in absolute form (the service's RespURI).
        target = urllib.parse.urlsplit(self.path)
        path = (target.path or "/") + (f"?{target.query}" if target.query else "")
        request = urllib.request.Request(
            f"http://127.0.0.1:{SERVICE_PORT}{path}", data=body, method=self.command, headers=headers)
        try:
            with urllib.request.urlopen(request) as reply:
                status, content_type, data = reply.status, reply.headers.get("Content-Type"), reply.read()
        except urllib.error.HTTPError as error:
            status, content_type, data = error.code, error.headers.get("Content-Type"), error.read()
        self.send_response_only(100)
        self.end_headers()
        self.send_response(status)
        self.send_header("content-type", content_type or "text/plain")
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Proxy)
print(f"listening on 127.0.0.1:{server.server_address[1]}", flush=True)
server.serve_forever()
