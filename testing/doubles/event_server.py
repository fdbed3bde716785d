#!/usr/bin/env python3
"""A stand-in for the event-collection service, for tests.

Usage: event_server.py DIR [--certs CERTS] [--port 443] [--lifetime SECONDS]
                       [--max-tls 1.1]
       event_server.py --make-certs CERTS

Answers HTTPS requests on 127.0.0.1:PORT with the certificate for
"localhost" in CERTS (server.pem, server.key; made once by --make-certs
together with the CA that signed it, ca.der, which the test prefix trusts).
Without --certs it makes a CA and a certificate of its own in DIR, which no
client trusts. Each request is written, before the answer, to
DIR/request_NNNN.json as {"method", "path", "headers": [[name, value]...],
"body_hex", "received_ms"}. The answer is 200 with the bytes of
DIR/response (read anew for each request), or {"e":0} when that file does
not exist. When DIR/raw_response
exists, its bytes are sent instead as they stand, status line and headers
included, and the connection is closed: a broken answer.

DIR/ready appears once the port is bound (or DIR/failed with the reason);
the server ends when DIR/stop appears, after --lifetime seconds, or when the
script run it belongs to has ended (the last "pid-starttime" of
STOVREL_RUNS, which the tools' scripts set), and then writes DIR/stopped.
"""

import argparse
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import time


def find_openssl():
    found = shutil.which("openssl")
    if found:
        return found
    # Started from a Windows process under Wine, PATH may hold Windows
    # folders only.
    for candidate in ("/usr/bin/openssl", "/usr/local/bin/openssl", "/bin/openssl"):
        if os.path.exists(candidate):
            return candidate
    raise RuntimeError("openssl not found")


def make_certificates(directory, days):
    """A CA (ca.pem, ca.key, ca.der) and a certificate for "localhost" that it
    signed (server.pem, server.key), all in directory."""
    openssl = find_openssl()

    def run(*args):
        subprocess.run([openssl, *args], check=True, cwd=directory,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key",
        "-out", "ca.pem", "-days", str(days),
        "-subj", "/CN=Stovrel Test Event CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der.tmp")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key",
        "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(directory, "server.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost\n"
                  "extendedKeyUsage=serverAuth\n"
                  "basicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey",
        "ca.key", "-CAcreateserial", "-out", "server.pem", "-days", str(days),
        "-extfile", "server.ext")
    # Last: its presence says the set is complete.
    os.replace(os.path.join(directory, "ca.der.tmp"),
               os.path.join(directory, "ca.der"))


def start_time(pid):
    """The start time of process pid (clock ticks since boot), or None."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rpartition(")")[2].split()[19]
    except (OSError, IndexError):
        return None


def run_is_over():
    """A function that says whether the script run this server belongs to
    (the last entry of STOVREL_RUNS) has ended; never, outside such a run."""
    runs = os.environ.get("STOVREL_RUNS", "")
    pid, _, started = runs.rpartition(",")[2].partition("-")
    if not pid.isdigit():
        return lambda: False
    return lambda: start_time(int(pid)) != started


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        server = self.server
        server.count += 1
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body_hex": body.hex(),
            # When the whole request had arrived, in ms since 1970 (UTC).
            "received_ms": int(time.time() * 1000),
        }
        write_atomically(
            os.path.join(server.directory, "request_%04d.json" % server.count),
            json.dumps(record).encode())
        raw_path = os.path.join(server.directory, "raw_response")
        if os.path.exists(raw_path):
            with open(raw_path, "rb") as source:
                self.wfile.write(source.read())
            self.wfile.flush()
            self.close_connection = True
            return
        response_path = os.path.join(server.directory, "response")
        answer = b'{"e":0}'
        if os.path.exists(response_path):
            with open(response_path, "rb") as source:
                answer = source.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(answer)
        self.wfile.flush()
        self.close_connection = True

    do_POST = handle_any
    do_GET = handle_any
    do_PUT = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory", nargs="?")
    parser.add_argument("--certs")
    parser.add_argument("--make-certs")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--lifetime", type=float, default=300)
    # A server stuck on old protocol versions: "1.1" speaks TLS 1.0 and 1.1
    # only.
    parser.add_argument("--max-tls", choices=["1.1"], default=None)
    args = parser.parse_args()
    if args.make_certs:
        os.makedirs(args.make_certs, exist_ok=True)
        make_certificates(args.make_certs, 3650)
        return 0
    if not args.directory:
        parser.error("DIR is required")
    directory = args.directory
    deadline = time.monotonic() + args.lifetime

    try:
        certs = args.certs
        if not certs:
            make_certificates(directory, 2)
            certs = directory
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(certs, "server.pem"),
                                os.path.join(certs, "server.key"))
        if args.max_tls == "1.1":
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
        server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    except Exception as error:  # reported to the test, which fails
        detail = str(error)
        if isinstance(error, subprocess.CalledProcessError) and error.stderr:
            detail += ": " + error.stderr.decode(errors="replace")
        write_atomically(os.path.join(directory, "failed"), detail.encode())
        return 1

    server.directory = directory
    server.count = 0
    server.timeout = 0.1
    write_atomically(os.path.join(directory, "ready"), b"%d" % os.getpid())
    stop = os.path.join(directory, "stop")
    over = run_is_over()
    try:
        while (not os.path.exists(stop) and time.monotonic() < deadline and
               not over()):
            server.handle_request()
    finally:
        server.server_close()
        write_atomically(os.path.join(directory, "stopped"), b"")
    return 0


if __name__ == "__main__":
    sys.exit(main())
