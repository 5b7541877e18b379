#!/usr/bin/env python3
"""The command line posting files as replies to the threads of a fake forum on 127.0.0.1
(fake_post_forum.py), a random port started and stopped here: a 40-page file posted through
a form with a preview button, a token that changes and a Referer check, and walked back to the
same bytes; a GBK forum with multipart forms; flood control that names its seconds, and one
that names none and restarts its window; consecutive replies merged into one post; replies shown a while after they were taken; the
forum's length limit and the command's own; moderation, a captcha, a login page, a form that
sends to another host, a thread with no reply form, each stopping the post with what it is; a post cut short by the end of
the session and resumed, and one killed and resumed; --dry-run, --pages, and --yes off a terminal. The forms' minimum age
is short here and the command's wait after fetching a form set to match
(ZOLKATTACH_FORM_WAIT), so that the whole runs in seconds.
    tests/thread_post_test.py ZOLKATTACH"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import fake_forum  # noqa: E402
import fake_post_forum  # noqa: E402
from fake_post_forum import TThread  # noqa: E402

PROGRAM = os.path.realpath(sys.argv[1])
# The Windows program (under Wine) keeps its records in the prefix's local application data.
WINDOWS = os.environ.get("ZOLK_WINDOWS_PROGRAM") == "1"


def Fail(message):
    print("thread_post_test: " + message, file=sys.stderr)
    sys.exit(1)


def Expect(condition, message):
    if not condition:
        Fail("FAILED: " + message)
    print("thread_post_test: ok: " + message)


def Run(*args, check=None, env=None):
    result = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=300,
                            stdin=subprocess.DEVNULL, env=env)
    if check is not None and result.returncode != check:
        Fail(f"{args}: exit {result.returncode}, expected {check}\n{result.stdout}{result.stderr}")
    return result


def Blocks(thread):
    """The blocks' first lines in the thread's posts, in order (a page's line of its magic)."""
    text = "\n".join(post for _, post in thread.posts)
    return [line for line in text.replace("\r\n", "\n").split("\n") if line.startswith("ZOLKAttM")]


def main():
    work = tempfile.mkdtemp()
    os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    os.environ["XDG_CACHE_HOME"] = os.path.join(work, "cache")
    os.environ["ZOLKATTACH_FORM_WAIT"] = "0.3"
    forum = fake_post_forum.TForum()
    server, base = fake_post_forum.Serve(forum)
    try:
        cookies = os.path.join(work, "cookies.txt")
        fake_forum.WriteCookies(cookies)
        rng = random.Random(44)

        def File(name, size):
            path = os.path.join(work, name)
            with open(path, "wb") as file:
                file.write(rng.randbytes(size))
            return path

        def Post(thread, path, *extra, check=None, cookie=True):
            url = f"{base}/p/{thread.name}/thread?page=1"
            return Run("post", *(["--cookies", cookies] if cookie else []), "--rate", "50",
                       "--interval", "0.05", "--yes", "-c", "never", *extra, url, path,
                       check=check)

        def WalkedBack(thread, path, what):
            out = os.path.join(work, "out-" + thread.name)
            Run("decode", "--cookies", cookies, "--rate", "50", "-o", out,
                f"{base}/p/{thread.name}/thread?page=1", check=0)
            with open(path, "rb") as one, open(os.path.join(out, os.path.basename(path)),
                                                 "rb") as two:
                Expect(one.read() == two.read(), f"{what}: the thread decodes to the same bytes")

        # 40 pages through a form with a preview button, a changing token, a Referer check.
        main_thread = forum.Add(TThread("main"))
        big = File("forty.bin", 6000)
        result = Post(main_thread, big, "-s", "200", check=0)
        Expect(main_thread.accepted == 40 and len(Blocks(main_thread)) == 40,
               "40 pages, 40 replies, each once")
        Expect(main_thread.previews == 0 and not main_thread.refusals,
               "never the preview button, no refusal (token, Referer, form age)")
        Expect("posted pages 1-40" in result.stderr and "every page is in the thread"
               in result.stderr, "the end says what was done")
        Expect("s3cr3t" not in result.stderr + result.stdout and main_thread.token not in
               result.stderr, "neither the cookie nor a token printed")
        Expect(all(host == f"127.0.0.1:{server.server_address[1]}" for host in
                   (headers.get("Host") for _, _, headers in forum.requests)),
               "every request to the thread's host")
        WalkedBack(main_thread, big, "40 pages")
        result = Post(main_thread, big, "-s", "200", check=0)
        Expect(main_thread.accepted == 40 and "posted no page" in result.stderr,
               "posted again: nothing sent, the thread holds every page")

        # A GBK forum with multipart forms.
        gbk = forum.Add(TThread("gbk", charset="gbk", multipart=True))
        small = File("gbk.bin", 1500)
        Post(gbk, small, "-s", "400", check=0)
        Expect(gbk.accepted == 5 and not gbk.refusals,
               "GBK multipart: the hidden subject sent back in GBK")
        WalkedBack(gbk, small, "GBK")

        # Flood control that names its seconds: refused once, then never faster.
        flood = forum.Add(TThread("flood", flood=1))
        four = File("four.bin", 1000)
        result = Post(flood, four, "-s", "400", check=0)
        Expect(flood.accepted == 4 and len(flood.refusals) == 1,
               "flood control naming its seconds: one refusal, the pace kept after it")
        restart = forum.Add(TThread("restart", flood=1, flood_says_seconds=False,
                                    flood_restarts=True))
        Post(restart, four, "-s", "400", check=0)
        Expect(restart.accepted == 4 and len(restart.refusals) == 1,
               "flood control restarting its window, naming no seconds: a longer wait kept")

        merged = forum.Add(TThread("merge", merge=True))
        Post(merged, small, "-s", "400", check=0)
        Expect(len(merged.posts) == 2 and merged.accepted == 5,
               "replies merged into one post are found")
        WalkedBack(merged, small, "merged replies")

        late = forum.Add(TThread("late", late=0.5))
        Post(late, small, "-s", "1000", check=0)
        Expect(late.accepted == 2 and len(Blocks(late)) == 2,
               "replies shown late are found before they are sent again")

        # The stops, each saying what it is and what was done.
        stops = [
            (TThread("limit", limit=1000), "the forum refused the text as too long", 0),
            (TThread("moderate", moderate=True), "holds the reply for moderation", 1),
            (TThread("captcha", captcha=True), "asks for a captcha", 0),
            (TThread("away", away=True), "sends to another host", 0),
            (TThread("script", script_only=True), "holds no reply form", 0),
        ]
        for thread, said, accepted in stops:
            forum.Add(thread)
            result = Post(thread, small, "-s", "1000", check=1)
            Expect(said in result.stderr and "page 1: " in result.stderr and
                   thread.accepted == accepted and "pages 1-2 are left" in result.stderr,
                   f"{thread.name}: stopped at page 1, told ({said})")
        Expect(not any("other.invalid" in path or headers.get("Host") == "other.invalid"
                       for _, path, headers in forum.requests), "nothing sent to another host")
        login = forum.Add(TThread("login"))
        result = Post(login, small, "-s", "400", check=1, cookie=False)
        Expect("login page" in result.stderr and login.accepted == 0,
               "without the cookie: the login page told, nothing posted")
        result = Post(forum.Add(TThread("own-limit")), small, "-s", "4000", "--max-length",
                      "2000", check=1)
        Expect("more than the 2000 bytes a reply may hold" in result.stderr and
               "page size 1" in result.stderr and forum.threads["own-limit"].accepted == 0,
               "--max-length: nothing posted, a page size that fits suggested")

        # Cut short by the session's end after 5 replies, then resumed.
        cut = forum.Add(TThread("cut", session_replies=5))
        ten = File("ten.bin", 3000)
        result = Post(cut, ten, "-s", "400", check=1)
        Expect("login page" in result.stderr and "stopped at page 5" in result.stderr and
               "pages 5-10 are left" in result.stderr and cut.accepted == 5,
               "the session ends with page 5 sent: stopped there, told")
        cut.session_replies = 0
        result = Post(cut, ten, "-s", "400", check=0)
        Expect(cut.accepted == 10 and len(Blocks(cut)) == 10 and
               "pages 1-4 were posted before" in result.stderr and
               "page 5 was there already" in result.stderr and
               "posted pages 6-10" in result.stderr,
               "resumed: page 5 found in the thread, only pages 6-10 posted")
        if not WINDOWS:
            Expect(os.listdir(os.path.join(work, "cache", "zolkattach", "posts")),
                   "what was done is kept in the cache folder")
        WalkedBack(cut, ten, "a resumed post")
        # A page the thread lost (a moderator removed it): --pages posts it again, whatever the
        # record says.
        lost = next(i for i, (_, text) in enumerate(cut.posts) if "ZOLKAttM" in text)
        del cut.posts[lost]
        result = Post(cut, ten, "-s", "400", "--pages", "1", check=0)
        Expect(cut.accepted == 11 and len(Blocks(cut)) == 10, "--pages posts a lost page again")
        WalkedBack(cut, ten, "a lost page posted again")
        result = Post(cut, ten, "-s", "1000", check=0)
        Expect(cut.accepted == 15 and "posted before" not in result.stderr,
               "the same file cut into other pages: none of them taken as posted before")

        # Killed in the middle of a post (the process gone without a word), then resumed:
        # Windows programs under Wine are not killed so.
        if not WINDOWS:
            killed = forum.Add(TThread("killed"))
            args = ["post", "--cookies", cookies, "--rate", "50", "--interval", "0.05", "--yes",
                    "-c", "never", "-s", "400", f"{base}/p/killed/thread?page=1", ten]
            process = subprocess.Popen([PROGRAM, *args], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 60
            while killed.accepted < 3 and time.time() < deadline:
                time.sleep(0.01)
            process.kill()
            process.wait()
            before = killed.accepted
            result = Run(*args, check=0)
            Expect(3 <= before < 10 and killed.accepted == 10 and len(Blocks(killed)) == 10,
                   f"killed after {before} replies, resumed: every page once")
            WalkedBack(killed, ten, "a post killed and resumed")

        # --dry-run, --pages, --yes.
        dry = forum.Add(TThread("dry"))
        result = Post(dry, ten, "-s", "400", "--dry-run", check=0)
        Expect("text field: message" in result.stdout and "formhash = ***" in result.stdout and
               "10 replies" in result.stdout and dry.token not in result.stdout and
               "previewpost" not in result.stdout and dry.accepted == 0,
               "--dry-run: the form shown, secrets masked, nothing posted")
        Post(dry, ten, "-s", "400", "--pages", "2,4-5", check=0)
        Expect(dry.accepted == 3, "--pages posts those pages alone")
        result = Run("post", "--cookies", cookies, "-s", "400",
                     f"{base}/p/dry/thread?page=1", ten, check=2)
        Expect("--yes" in result.stderr and dry.accepted == 3,
               "more than a few replies off a terminal need --yes")

        # The wait after fetching a form as it is, against a forum's two seconds.
        slow = forum.Add(TThread("slow", min_age=2))
        env = dict(os.environ)
        del env["ZOLKATTACH_FORM_WAIT"]
        url = f"{base}/p/slow/thread?page=1"
        Run("post", "--cookies", cookies, "--rate", "50", "--interval", "0", "-c", "never",
            "-s", "1000", url, small, check=0, env=env)
        Expect(slow.accepted == 2 and not slow.refusals,
               "a form sent a few seconds after it was fetched")
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
