#!/usr/bin/env python3
"""The command line walking forum threads served by a fake forum on 127.0.0.1 (a random
port, started and stopped here): a thread of 30 pages whose next links come in every style
the walk knows, behind a login cookie, one page busy once (503 with Retry-After), one page
in GBK, the last page leading back to the first; a thread whose next page is on another
host; a thread complete long before its end; and hostile servers: an endless thread, a page
that claims to be huge, a slow page, a redirect off the host, a missing cookie.
    tests/thread_walk_test.py ZOLKATTACH"""
import http.server
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM = os.path.realpath(sys.argv[1])
PAGES = 30
COOKIE = "sid=s3cr3t-value"

# The next-link styles, one per page in turn: (in the head, the anchor).
STYLES = [
    ('<link rel="next" href="{href}">', ""),
    ("", '<a rel="next" href="{href}">2</a>'),
    ("", '<a href="{href}">下一页</a>'),
    ("", '<a href="{href}"> 下页 &gt;</a>'),
    ("", '<a href="{href}">Next</a>'),
    ("", '<a href="{href}">&rsaquo;</a>'),
    ("", '<a href="{href}">&raquo;</a>'),
    ("", '<a class="nxt" href="{href}">...</a>'),
    ("", '<a class="pg next" href="{href}">more</a>'),
]


def Run(*args, check=None):
    result = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=120)
    if check is not None and result.returncode != check:
        Fail(f"{args}: exit {result.returncode}, expected {check}\n{result.stderr}")
    return result


def Fail(message):
    print("thread_walk_test: " + message, file=sys.stderr)
    sys.exit(1)


def Expect(condition, message):
    if not condition:
        Fail(message)
    print("thread_walk_test: ok: " + message)


def PagesOf(work, name, content, size):
    path = os.path.join(work, name)
    with open(path, "wb") as file:
        file.write(content)
    folder = os.path.join(work, "pages-" + name)
    Run("encode", "-s", str(size), "-c", "never", "-o", folder, path, check=0)
    return [open(os.path.join(folder, page), encoding="utf-8").read()
            for page in sorted(os.listdir(folder))]


class TForum:
    """The threads the server holds: each a list of page bodies (str) and their styles."""

    def __init__(self, work):
        rng = random.Random(5)
        self.files = {
            "a.bin": rng.randbytes(40000),
            "说明.txt": "第二个文件。\n".encode() * 400,
            "c.bin": rng.randbytes(9000),
        }
        blocks = []
        for name, content in self.files.items():
            blocks += PagesOf(work, name, content, 2000)
        rng.shuffle(blocks)
        # Every forum page holds some blocks; the last block stands on the last page.
        self.posts = [[] for _ in range(PAGES)]
        for i, block in enumerate(blocks[:-1]):
            self.posts[rng.randrange(PAGES - 1)].append(block)
        self.posts[PAGES - 1].append(blocks[-1])
        # A thread complete on its first three pages, with seven more of chatter.
        early = PagesOf(work, "early.bin", rng.randbytes(3000), 2000)
        self.early = [early[:1], early[1:], [], [], [], [], [], [], [], []]
        self.busy_once = {7}
        self.gets = []

    def Page(self, thread, number, posts, style, last=False):
        head, anchor = ("", "") if last else STYLES[style % len(STYLES)]
        href = f"/t/{thread}?page={number + 1}"
        body = "".join(f'<div class="post"><p>楼主辛苦了！</p><pre>{post}</pre></div>'
                       for post in posts)
        return (f"<!DOCTYPE html><html><head><title>帖子 {thread}</title>"
                + head.format(href=href) + "</head><body>" + body
                + '<div class="pages">' + anchor.format(href=href) + "</div></body></html>")


def Handler(forum):
    class THandler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def Send(self, status, body=b"", headers=()):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            if not any(name == "Content-Length" for name, _ in headers):
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            forum.gets.append(self.path)
            path, _, query = self.path.partition("?")
            number = int(query.split("=")[1]) if query.startswith("page=") else 1
            if COOKIE not in self.headers.get("Cookie", ""):
                return self.Send(403, "请先登录".encode())
            html = "text/html; charset=utf-8"
            if path == "/t/1":
                if number in forum.busy_once:
                    forum.busy_once.discard(number)
                    return self.Send(503, b"busy", [("Retry-After", "1")])
                page = forum.Page(1, number, forum.posts[number - 1], number - 1)
                if number == PAGES:  # back to the first page, as threads do
                    page = page.replace(f"/t/1?page={PAGES + 1}", "/t/1?page=1")
                if number == 12:  # a page in GBK, as its meta says
                    page = page.replace("<head>", '<head><meta charset="gbk">')
                    return self.Send(200, page.encode("gbk"), [("Content-Type", "text/html")])
                return self.Send(200, page.encode(), [("Content-Type", html)])
            if path == "/t/2":  # its second page's next page is on another host
                page = forum.Page(2, number, forum.posts[0] if number == 1 else [], 2)
                if number == 2:
                    page = page.replace("/t/2?page=3", "http://other.invalid/t/2?page=3")
                return self.Send(200, page.encode(), [("Content-Type", html)])
            if path == "/t/3" and number <= len(forum.early):
                page = forum.Page(3, number, forum.early[number - 1], 4,
                                  last=number == len(forum.early))
                return self.Send(200, page.encode(), [("Content-Type", html)])
            if path == "/endless":
                return self.Send(200, f'<a href="/endless?page={number + 1}">下一页</a>'.encode(),
                                 [("Content-Type", html)])
            if path == "/huge":
                return self.Send(200, b"x", [("Content-Length", str(600 << 20))])
            if path == "/slow":
                time.sleep(4)
                return self.Send(200, b"late")
            if path == "/away":
                return self.Send(302, b"", [("Location", "http://other.invalid/t/1")])
            return self.Send(404, b"no such page")

    return THandler


def main():
    work = tempfile.mkdtemp()
    os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    try:
        forum = TForum(work)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler(forum))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}"
        cookies = os.path.join(work, "cookies.txt")
        with open(cookies, "w") as file:
            file.write("# Netscape HTTP Cookie File\n"
                       "this line is junk\n\n"
                       "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\ts3cr3t-value\n"
                       "other.invalid\tFALSE\t/\tFALSE\t0\tsid\tnot-for-this-host\n"
                       "\t\t\t\n")
        walk = ["--cookies", cookies, "--rate", "50", "--timeout", "10"]

        out = os.path.join(work, "out")
        result = Run("decode", *walk, "-o", out, base + "/t/1?page=1", check=0)
        for name, content in forum.files.items():
            with open(os.path.join(out, name), "rb") as file:
                Expect(file.read() == content, f"{name} saved from the thread's first page")
        Expect(f"{PAGES} pages read; page {PAGES} leads back to a page read before"
               in result.stderr, "the walk ends where the thread loops back")
        Expect(forum.gets.count(f"/t/1?page=7") == 2, "the busy page was fetched again")
        Expect("s3cr3t" not in result.stderr + result.stdout, "the cookie is never printed")

        result = Run("decode", *walk, "-l", base + "/t/2?page=1", check=1)
        Expect("next page is on another host (http://other.invalid)" in result.stderr,
               "a next page on another host is not followed")
        Expect(not any("other.invalid" in get for get in forum.gets), "nothing asked of it")

        early = os.path.join(work, "early")
        result = Run("decode", *walk, "-o", early, base + "/t/3?page=1", check=0)
        Expect("every file is complete and page 3 added nothing" in result.stderr and
               os.listdir(early) == ["early.bin"], "the walk stops once every file is complete")
        result = Run("decode", *walk, "--all-pages", "-l", base + "/t/3?page=1", check=0)
        Expect("10 pages read; the thread ends at page 10" in result.stderr,
               "--all-pages walks to the end")

        # Hostile servers: bounded, told, nothing saved.
        hostile = os.path.join(work, "hostile")
        cases = [
            ("/endless?page=1", ["--max-pages", "20"], "stopped after 20 pages (--max-pages)"),
            ("/huge", [], "longer than 512 MiB"),
            ("/slow", ["--timeout", "1"], "Cannot fetch"),
            ("/away", [], "redirects to another host (http://other.invalid)"),
        ]
        for path, extra, said in cases:
            result = Run("decode", *walk, *extra, "-o", hostile, base + path, check=1)
            Expect(said in result.stderr, f"{path}: {said}")
            Expect(not os.path.exists(hostile) or not os.listdir(hostile),
                   f"{path}: nothing saved")
        result = Run("decode", "--rate", "50", "-l", base + "/t/1?page=1", check=1)
        Expect("HTTP 403" in result.stderr, "without the cookie the forum's refusal is told")
        result = Run("decode", "--cookies", os.path.join(work, "none.txt"), base + "/t/1", check=1)
        Expect("none.txt" in result.stderr, "a cookies file that cannot be read is named")
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
