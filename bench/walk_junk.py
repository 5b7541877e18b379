#!/usr/bin/env python3
"""Walks a thread of one random 1 MiB file whose posts carry anti-copy junk at every line
break (the fake forum's TJunkThread, on 127.0.0.1, a random port) with `decode URL`, then
decodes the same pages saved as HTML files (the walk is served their bytes), and the pages as posted (no junk, no HTML), and
prints the median time of each and the highest peak memory; every file is checked byte for
byte.
    bench/walk_junk.py [PROGRAM] [ROUNDS]"""
import http.server
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import fake_forum  # noqa: E402

PAGES = 10


def Handler(thread, served):
    """Serves the thread's pages, once they are saved their saved bytes (so that the walk is
    not timed against the fake forum's making of its pages)."""
    class THandler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def Send(self, status, body=b"", headers=()):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if self.path in served:
                return self.Send(200, served[self.path],
                                 [("Content-Type", "text/html; charset=utf-8")])
            path, _, query = self.path.partition("?")
            if not thread.Serve(self, path, query):
                self.Send(404, b"no such page")

    return THandler


def Timed(command, rounds, work):
    """The median time and the highest peak (KiB) of the command's runs."""
    times, peaks = [], []
    for _ in range(rounds):
        measure = os.path.join(work, "time.txt")
        start = time.monotonic()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measure, *command], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.monotonic() - start)
        with open(measure) as file:
            peaks.append(int(file.read().split()[-1]))
    return sorted(times)[(rounds - 1) // 2], max(peaks)


def main():
    program = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else
                               os.path.join(HERE, "..", "build", "cli", "zolkattach"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp()
    os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    fake_forum.PROGRAM = program
    try:
        content = random.Random(1).randbytes(1 << 20)
        files = {"说明.txt": "干扰码之下。\n".encode() * 20, "random.bin": content}
        thread = fake_forum.TJunkThread(work, files, PAGES, size=10000)
        served = {}
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler(thread, served))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}"
        saved = []
        for number in range(1, PAGES + 1):
            with urllib.request.urlopen(f"{base}/junk?page={number}", timeout=30) as answer:
                page = answer.read()
            saved.append(os.path.join(work, f"page-{number}.html"))
            with open(saved[-1], "wb") as file:
                file.write(page)
            served[f"/junk?page={number}"] = page
        posted = os.path.join(work, "posted.txt")
        with open(posted, "w", encoding="utf-8", newline="\r\n") as file:
            file.write("".join(post for page in thread.posts for post in page))
        out = os.path.join(work, "out")
        runs = [
            ("the walk (decode URL, 10 pages)",
             ["decode", "-q", "-f", "--rate", "1000", "-o", out, f"{base}/junk?page=1"]),
            ("the saved pages (decode FILE...)", ["decode", "-q", "-f", "-o", out, *saved]),
            ("the pages as posted", ["decode", "-q", "-f", "-o", out, posted]),
        ]
        html = sum(os.path.getsize(path) for path in saved)
        print(f"1 MiB file, {sum(map(len, thread.posts))} pages of posts, "
              f"{html / 1e6:.2f} MB of HTML over {PAGES} forum pages")
        for what, arguments in runs:
            shutil.rmtree(out, ignore_errors=True)
            seconds, peak = Timed([program, *arguments], rounds, work)
            with open(os.path.join(out, "random.bin"), "rb") as file:
                if file.read() != content:
                    sys.exit(f"walk_junk.py: {what}: random.bin is not the file")
            print(f"{what}: {seconds:.3f} s, peak {peak / 1024:.0f} MiB")
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
