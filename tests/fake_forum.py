#!/usr/bin/env python3
"""A fake forum on 127.0.0.1 for the tests of the thread walk: a thread of 30 pages whose
next links come in every style the walk knows, behind a login cookie (sid=s3cr3t-value),
one page busy once (503 with Retry-After), one page in GBK, the last page leading back to
the first (/t/1); a thread whose next page is on another host (/t/2); a thread complete on
its first three pages of ten (/t/3); a thread whose second page is gone (/t/4); an endless
thread whose two files are spread one or two pages to a forum page over its first 28
(/spread); a thread behind a session cookie that its first page sets (/session); and hostile
pages: an endless thread (/endless), a page that claims to be huge (/huge), a slow page
(/slow), a redirect off the host (/away), one to an address with a control character (/ctl),
a next page on a host with a right-to-left override (/rtl). Two threads behind a login that
answer a visitor without the login cookie as forums do, with a page of their own: a login
form with a password field (/members, the early file's thread with the cookie) and a notice
in the forum's words whatever the cookies (/notice). Beside them, threads as forum
software in the wild writes them (WildThreads): posts with anti-copy junk at every line
break (/junk), addresses in a folder named by <base href> (/bbs/t/5018-1.html), and a pager
of "&gt;" links with a title after a bare "»" to the last page (/showthread.php?t=9&page=1).
Under /bbs/t/1-N.html (and threads 2 and 3), the first thread again as a Discuz board with
rewritten addresses shows it, with anti-copy junk (RewrittenRoute).
Imported by thread_walk_test.py; run on its own it serves until killed:
    tests/fake_forum.py ZOLKATTACH WORK
prints the forum's address and writes the thread's files and a cookies file into WORK."""
import html
import http.server
import os
import random
import re
import socket
import string
import subprocess
import sys
import threading
import time
import urllib.parse

PROGRAM = None  # zolkattach, which encodes the thread's files
PAGES = 30
SPREAD = 28
COOKIE = "sid=s3cr3t-value"

# The next-link styles, one per page in turn: (in the head, the anchor).
STYLES = [
    ('<link rel="next" href="{href}">', ""),
    ("", '<a rel="next" href="{href}">2</a>'),
    ("", '<a href="{href}">下一页</a>'),
    ("", '<a href="{href}"> 下页 &gt;</a>'),
    ("", '<a href="{href}">Next</a>'),
    ("", '<a href="{href}" aria-label="Next page">&rsaquo;</a>'),
    ("", '<a href="{href}" title="Next Page - Results 11 to 20 of 120">&raquo;</a>'),
    ("", '<a class="nxt" href="{href}">...</a>'),
    ("", '<a class="pg next" href="{href}">more</a>'),
    ("", '<a class="smallfont" href="{href}" title="下一页 - 结果从 11 到 20，共 120 条">&gt;</a>'),
    ("", '<a href="{href}">后页&gt;</a>'),
]


def Run(*args, check=None):
    result = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=120)
    if check is not None and result.returncode != check:
        Fail(f"{args}: exit {result.returncode}, expected {check}\n{result.stderr}")
    return result


def Fail(message):
    print(os.path.basename(sys.argv[0]) + ": " + message, file=sys.stderr)
    sys.exit(1)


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
        self.early_pages = early
        # Two files of 20 pages each, one or two of their pages on each of 28 forum pages, the
        # last page on the 28th.
        self.spread_files = {"spread-a.bin": rng.randbytes(15000),
                             "spread-b.bin": rng.randbytes(15000)}
        spread = []
        for name, content in self.spread_files.items():
            spread += PagesOf(work, name, content, 1000)
        rng.shuffle(spread)
        self.spread = [[block] for block in spread[:SPREAD]]
        for i, block in enumerate(spread[SPREAD:]):
            self.spread[i * 2 % (SPREAD - 1)].append(block)
        self.busy_once = {7}
        self.gets = []
        self.wild = WildThreads(work)

    def Page(self, thread, number, posts, style, last=False):
        head, anchor = ("", "") if last else STYLES[style % len(STYLES)]
        href = f"/t/{thread}?page={number + 1}"
        body = "".join(f'<div class="post"><p>楼主辛苦了！</p><pre>{post}</pre></div>'
                       for post in posts)
        return (f"<!DOCTYPE html><html><head><title>帖子 {thread}</title>"
                + head.format(href=href) + "</head><body>" + body
                + '<div class="pages">' + anchor.format(href=href) + "</div></body></html>")


# Threads as forum software found in the wild writes them, each served by a class of its own
# (Serve answers its own addresses and returns True): posts with anti-copy junk at every line
# break (/junk), addresses rewritten into a folder named by <base href> (/bbs/t/5018-N.html),
# and a pager whose next link is "&gt;" with a title, after a row of page numbers ending in a
# bare "»" to the last page (/showthread.php?t=9&page=N).
JUNK_CHARACTERS = string.ascii_letters + string.digits + "+/ "


def Spread(blocks, pages, rng):
    """The blocks over the pages in shuffled order, the last one on the last page, so that
    the walk has to read them all."""
    blocks = list(blocks)
    rng.shuffle(blocks)
    posts = [[] for _ in range(pages)]
    for i, block in enumerate(blocks[:-1]):
        posts[i % (pages - 1) if pages > 1 else 0].append(block)
    posts[-1].append(blocks[-1])
    return posts


def NumberOf(query, name):
    """The number a query gives name, 1 when it gives none."""
    value = urllib.parse.parse_qs(query).get(name, ["1"])[0]
    return int(value) if value.isdigit() else 1


def SendPage(handler, page):
    handler.Send(200, page.encode(), [("Content-Type", "text/html; charset=utf-8")])


class TJunkThread:
    """A thread whose posts carry the junk that forum software's anti-copy option puts at
    every line break, in both of its forms: a <font class="jammer"> of random letters,
    digits, "+", "/" and blanks before each <br />, and a <span style="display:none"> of
    more after it. Its first page holds the whole of its first file."""

    def __init__(self, work, files, pages, size=2000, seed=38):
        rng = random.Random(seed)
        self.files = files
        names = list(files)
        first = PagesOf(work, names[0], files[names[0]], size)
        rest = []
        for name in names[1:]:
            rest += PagesOf(work, name, files[name], size)
        self.posts = Spread(rest, pages, rng) if rest else [[] for _ in range(pages)]
        self.posts[0][:0] = first
        self.rng = rng

    def Junk(self):
        return "".join(self.rng.choice(JUNK_CHARACTERS) for _ in range(self.rng.randrange(1, 13)))

    def Post(self, text):
        lines = html.escape(text, quote=False).replace("\r\n", "\n").split("\n")
        return "".join(f'{line}<font class="jammer">{self.Junk()}</font><br />\r\n'
                       f'<span style="display:none">{self.Junk()}</span>' for line in lines)

    def Page(self, number):
        posts = "".join(f'<tr><td class="t_f" id="postmessage_{number}{i}">{self.Post(post)}'
                        "</td></tr>" for i, post in enumerate(self.posts[number - 1]))
        after = ("" if number == len(self.posts) else
                 f'<a href="/junk?page={number + 1}" class="nxt">下一页</a>')
        return ("<!DOCTYPE html><html><head><title>干扰码</title></head><body>"
                f'<table class="plhin">{posts}</table><div class="pg">{after}</div>'
                "</body></html>")

    def Serve(self, handler, path, query):
        number = NumberOf(query, "page")
        if path != "/junk" or not 1 <= number <= len(self.posts):
            return False
        SendPage(handler, self.Page(number))
        return True


class TBaseThread:
    """A thread whose addresses forum software rewrote into a folder (/bbs/t/5018-N.html),
    naming the folder in <base href> (the whole address on odd pages, "/bbs/" on even ones),
    its next links relative to it (t/5018-N.html): read against the page's own address, they
    lead to /bbs/t/t/5018-2.html, which is not there."""

    def __init__(self, work, rng):
        self.files = {"base.bin": rng.randbytes(9000)}
        self.posts = Spread(PagesOf(work, "base.bin", self.files["base.bin"], 2000), 4, rng)

    def Serve(self, handler, path, query):
        match = re.fullmatch(r"/bbs/t/5018-(\d+)\.html", path)
        if not match or not 1 <= int(match[1]) <= len(self.posts):
            return False
        number = int(match[1])
        base = f"http://{handler.headers['Host']}/bbs/" if number % 2 else "/bbs/"
        after = ("" if number == len(self.posts) else
                 f'<a href="t/5018-{number + 1}.html" class="nxt">下一页</a>')
        body = "".join(f"<pre>{post}</pre>" for post in self.posts[number - 1])
        SendPage(handler, f'<!DOCTYPE html><html><head><base href="{base}"><title>t</title>'
                          f'</head><body><a href="forum-2-1.html">返回列表</a>{body}'
                          f'<div class="pg">{after}</div></body></html>')
        return True


class TPagerThread:
    """A thread of older board software: above the posts a row of page numbers that ends in
    a bare "»" to the last page, below them its pager, whose next link is "&gt;" with a
    title (Chinese on odd pages, English on even ones)."""

    def __init__(self, work, rng):
        self.files = {"pager.bin": rng.randbytes(12000)}
        self.posts = Spread(PagesOf(work, "pager.bin", self.files["pager.bin"], 2000), 6, rng)

    def Serve(self, handler, path, query):
        number, pages = NumberOf(query, "page"), len(self.posts)
        if path != "/showthread.php" or NumberOf(query, "t") != 9 or not 1 <= number <= pages:
            return False
        link = "showthread.php?t=9&amp;page="
        row = " ".join(f'<a href="{link}{n}">{n}</a>' for n in range(1, 4))
        row += f' <a href="{link}{pages}">&raquo;</a>'
        title = (f"下一页 - 结果从 {number * 10 + 1} 到 {number * 10 + 10}，共 {pages * 10} 条"
                 if number % 2 else
                 f"Next Page - Results {number * 10 + 1} to {number * 10 + 10} of {pages * 10}")
        after = ("" if number == pages else
                 f'<a class="smallfont" href="{link}{number + 1}" title="{title}">&gt;</a>')
        body = "".join(f"<pre>{post}</pre>" for post in self.posts[number - 1])
        SendPage(handler, f'<!DOCTYPE html><html><body><div class="pagenav">{row}</div>{body}'
                          f'<div class="pagenav">{after}</div></body></html>')
        return True


def WildThreads(work):
    """The threads in the wild, each with its files (name: content)."""
    rng = random.Random(9)
    junk = TJunkThread(work, {"短.txt": "干扰码之下的短文件。\n".encode() * 40,
                              "junk.bin": rng.randbytes(30000),
                              "说明-junk.txt": "每一行都有干扰码。\n".encode() * 600}, 5)
    return [junk, TBaseThread(work, rng), TPagerThread(work, rng)]


# The first thread as a board with rewritten addresses serves it: /bbs/t/{thread}-{page}.html,
# every page with <base href> to /bbs/ (and a second base after it, which the browser
# ignores), relative links that resolve only against that base, next links of the styles
# below in turn behind a row of page numbers whose bare arrows lead to the last page, and
# anti-copy junk at every line break of a post: a <font class="jammer"> before the break or
# a <span style="display:none"> after it (on the first page also a class its style sheet
# hides; the first two pages' posts change places for that). One post of the third page stands in a collapsed spoiler, which is read. The
# fourth page drops its connection once, the seventh is busy once, the twelfth is in GBK.
# Thread 2 is the early file's thread whose fourth page always drops its connection;
# thread 3 the same behind a security policy that lets the page fetch nothing.
REWRITTEN_STYLES = [
    ('<link rel="next" href="{href}">', ""),
    ("", '<a rel="next" href="{href}">2</a>'),
    ("", '<a href="{href}">下一页</a>'),
    ("", '<a class="smallfont" href="{href}"'
         ' title="下一页 - 结果从 11 到 20，共 120 条">&gt;</a>'),
    ("", '<a href="{href}" title="Next Page - Results 11 to 20 of 120">&gt;</a>'),
    ("", '<a href="{href}" aria-label="下一页">&rsaquo;</a>'),
    ("", '<a class="nxt" href="{href}">&raquo;</a>'),
    ("", '<a href="{href}" aria-label="Next page"><span class="icon"></span></a>'),
    ("", '<a rel="next" href="{href}">&rsaquo;</a>'),
    ("", '<a href="{href}"> 下页 &gt;</a>'),
]
JUNK = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/ "


def Jammed(post, rng, hidden_class=False):
    """A post as a board with anti-copy junk writes it: junk at every line break."""
    lines = html.escape(post).split("\n")
    out = lines[0]
    for i, line in enumerate(lines[1:]):
        junk = "".join(rng.choice(JUNK) for _ in range(rng.randrange(4, 13)))
        if hidden_class and i == 0:
            out += f'<br />\r\n<span class="zz">{junk}</span>' + line
        elif i % 2:
            out += f'<font class="jammer">{junk}</font><br />\r\n' + line
        else:
            out += f'<br />\r\n<span style="display:none">{junk}</span>' + line
    return out


def RewrittenPage(thread, number, posts, style, host, rng, last_number, next_number):
    head, anchor = REWRITTEN_STYLES[style % len(REWRITTEN_STYLES)] if next_number else ("", "")
    href = f"t/{thread}-{next_number}.html"
    base = "/bbs/" if number % 2 else f"http://{host}/bbs/"
    body = ""
    for i, post in enumerate(posts):
        text = Jammed(post, rng, hidden_class=number == 1 and i == 0)
        if number == 3 and i == 0:
            text = f'<div class="spoiler" style="display:none">{text}</div>'
        body += (f'<table><tr><td class="t_f" id="postmessage_{number}{i}">{text}</td></tr>'
                 "</table><p>楼主辛苦了！</p>")
    pages = (f'<div class="pg"><a href="t/{thread}-1.html">1</a> '
             f'<a href="t/{thread}-{last_number}.html">&raquo;</a> '
             f'<a href="t/{thread}-{last_number}.html">&rsaquo;</a> '
             f'<a href="t/{thread}-{last_number}.html">&gt;</a> '
             + anchor.format(href=href) + "</div>")
    return (f'<!DOCTYPE html><html><head><base href="{base}"><base href="/elsewhere/">'
            f"<title>帖子 {thread}</title>"
            "<style>.zz { display: none } .jammer { color: #fff }</style>"
            + head.format(href=href) + "</head><body>" + body + pages + "</body></html>")


def DropConnection(handler):
    handler.close_connection = True
    handler.connection.shutdown(socket.SHUT_RDWR)


def RewrittenRoute(handler, forum, path):
    """Serves /bbs/t/{thread}-{page}.html."""
    name = path[len("/bbs/t/"):] if path.startswith("/bbs/t/") else ""
    thread, _, rest = name.partition("-")
    number = rest[:-len(".html")] if rest.endswith(".html") else ""
    if thread not in ("1", "2", "3") or not number.isdigit():
        return handler.Send(404, b"no such page")
    number = int(number)
    dropped = forum.__dict__.setdefault("rewritten_dropped", set())
    rng = random.Random(number)
    host = handler.headers.get("Host", "")
    headers = [("Content-Type", "text/html; charset=utf-8")]
    if thread == "1" and 1 <= number <= PAGES:
        if number == 4 and number not in dropped:
            dropped.add(number)
            return DropConnection(handler)
        if number == 7 and number not in dropped:
            dropped.add(number)
            return handler.Send(503, b"busy", [("Retry-After", "1")])
        # The first two pages' posts change places: the first page, read from the live
        # document, has junk the browser's style sheet hides.
        posts = forum.posts[{1: 1, 2: 0}.get(number, number - 1)]
        page = RewrittenPage(1, number, posts, number - 1, host, rng, PAGES, number % PAGES + 1)
        if number == 12:
            page = page.replace("<head>", '<head><meta charset="gbk">')
            return handler.Send(200, page.encode("gbk"), [("Content-Type", "text/html")])
        return handler.Send(200, page.encode(), headers)
    if thread in ("2", "3") and 1 <= number <= len(forum.early):
        if thread == "2" and number == 4:
            return DropConnection(handler)
        if thread == "3":
            headers.append(("Content-Security-Policy", "connect-src 'none'"))
        page = RewrittenPage(thread, number, forum.early[number - 1], 2, host, rng,
                             len(forum.early), number + 1 if number < len(forum.early) else 0)
        return handler.Send(200, page.encode(), headers)
    return handler.Send(404, b"no such page")


# What a forum sends a visitor without the login in a thread's place: its login form (a
# comment with a field in it, which no browser shows, before the real one), and a notice.
LOGIN_PAGE = ('<!DOCTYPE html><html><head><title>提示信息</title></head><body>'
              '<!-- <input type="password"> --><div class="alert">您需要先登录才能继续本操作'
              '</div><form method="post" action="/member.php?mod=logging&amp;action=login">'
              '<input type="text" name="username"><input type="PassWord" name="password">'
              '<button type="submit">登录</button></form></body></html>')
NOTICE_PAGE = ('<!DOCTYPE html><html><head><title>提示信息</title></head><body>'
               '<div class="alert">抱歉，您尚未登录，没有权限访问该版块</div></body></html>')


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
            if any(thread.Serve(self, path, query) for thread in forum.wild):
                return
            html = "text/html; charset=utf-8"
            if path == "/session":  # no login, but a visit's cookie from the first page on
                if number == 1:
                    page = forum.Page("x", 1, forum.early_pages[:1], 2).replace(
                        "/t/x?page=2", "/session?page=2")
                    return self.Send(200, page.encode(), [("Content-Type", html),
                                                          ("Set-Cookie", "visit=v1; Path=/")])
                if "visit=v1" not in self.headers.get("Cookie", ""):
                    return self.Send(403, "请从第一页进入".encode())
                page = forum.Page("x", 2, forum.early_pages[1:], 2, last=True)
                return self.Send(200, page.encode(), [("Content-Type", html)])
            logged_in = COOKIE in self.headers.get("Cookie", "")
            if path == "/members" and not logged_in:  # the login form in the thread's place
                return self.Send(200, LOGIN_PAGE.encode(), [("Content-Type", html)])
            if path == "/members" and number <= len(forum.early):
                page = forum.Page(3, number, forum.early[number - 1], 4,
                                  last=number == len(forum.early)).replace("/t/3?", "/members?")
                return self.Send(200, page.encode(), [("Content-Type", html)])
            if path == "/notice":  # the forum's words, no form: the login is never taken
                return self.Send(200, NOTICE_PAGE.encode(), [("Content-Type", html)])
            if not logged_in:
                return self.Send(403, "请先登录".encode())
            if path.startswith("/bbs/"):
                return RewrittenRoute(self, forum, path)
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
            if path == "/t/4" and number == 1:  # its next page is gone
                page = forum.Page(4, 1, forum.early_pages, 2)
                return self.Send(200, page.encode(), [("Content-Type", html)])
            if path == "/spread":  # endless: the pages after the 28th hold nothing
                posts = forum.spread[number - 1] if number <= SPREAD else []
                page = forum.Page("s", number, posts, number).replace("/t/s?", "/spread?")
                return self.Send(200, page.encode(), [("Content-Type", html)])
            if path == "/rtl":
                page = '<a href="http://evil\u202egnp.example/t?page=2">下一页</a>'
                return self.Send(200, page.encode(), [("Content-Type", html)])
            if path == "/ctl":
                return self.Send(302, b"", [("Location", f"/t/1\x01?page=2")])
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


def Serve(program, work):
    """Starts the forum; returns the server, its address and the forum."""
    global PROGRAM
    PROGRAM = os.path.realpath(program)
    forum = TForum(work)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler(forum))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}", forum


def WriteCookies(path):
    with open(path, "w") as file:
        file.write("# Netscape HTTP Cookie File\n"
                   "this line is junk\n\n"
                   "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\ts3cr3t-value\n"
                   "other.invalid\tFALSE\t/\tFALSE\t0\tsid\tnot-for-this-host\n"
                   "\t\t\t\n")


if __name__ == "__main__":
    server, base, forum = Serve(sys.argv[1], sys.argv[2])
    for name, content in forum.files.items():
        with open(os.path.join(sys.argv[2], "file-" + name), "wb") as file:
            file.write(content)
    WriteCookies(os.path.join(sys.argv[2], "cookies.txt"))
    print(base, flush=True)
    threading.Event().wait()
