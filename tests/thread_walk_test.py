#!/usr/bin/env python3
"""The command line walking forum threads that the fake forum (fake_forum.py) serves on
127.0.0.1, a random port started and stopped here: the files saved from a thread's first
page, the walk's ends (back to the first page, another host, every file complete however
its pages are spread, the thread's end), a page gone after a file was found, a session
cookie, threads as forum software in the wild writes them (junk at every line break of a
post, walked and as saved pages; next links under a <base href>; a "&gt;" next link with a
title past a bare "»"), what a cookies file may be and what one that does not read says, a
walk that ends on a login page told as such, addresses shown without their password or
controls, and the hostile pages, bounded and told with nothing saved.
    tests/thread_walk_test.py ZOLKATTACH"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import fake_forum  # noqa: E402

PROGRAM = os.path.realpath(sys.argv[1])  # also the forum's, once it is served
# The Windows program (under Wine): Windows has no FIFOs.
WINDOWS = os.environ.get("ZOLK_WINDOWS_PROGRAM") == "1"
PAGES = fake_forum.PAGES


Run, Fail = fake_forum.Run, fake_forum.Fail


def Expect(condition, message):
    if not condition:
        Fail(message)
    print("thread_walk_test: ok: " + message)


def Same(folder, files):
    """Whether folder holds exactly files (name: content), byte for byte."""
    if sorted(os.listdir(folder)) != sorted(files):
        return False
    for name, content in files.items():
        with open(os.path.join(folder, name), "rb") as file:
            if file.read() != content:
                return False
    return True


def WildThreads(work, base, forum):
    """The threads as forum software in the wild writes them: walked, and saved as pages."""
    junk, based, pager = forum.wild
    walks = [
        (junk, "/junk?page=1", f"{len(junk.posts)} pages read; the thread ends",
         "posts with junk at every line break"),
        (based, "/bbs/t/5018-1.html", f"{len(based.posts)} pages read; the thread ends",
         "next links read against <base href>"),
        (pager, "/showthread.php?t=9&page=1", f"{len(pager.posts)} pages read; the thread ends",
         "a next link of &gt; with a title, past a bare \u00bb to the last page"),
    ]
    asked = {}
    for i, (thread, address, said, what) in enumerate(walks):
        out = os.path.join(work, f"wild-{i}")
        before = len(forum.gets)
        result = Run("decode", "--rate", "50", "-o", out, base + address, check=0)
        asked[thread] = forum.gets[before:]
        Expect(said in result.stderr and Same(out, thread.files), f"{what}: walked, the files whole")
    Expect(asked[based] == [f"/bbs/t/5018-{n}.html" for n in range(1, len(based.posts) + 1)],
           "no next link read against the page's own address past a <base href>")
    Expect(asked[pager] == [f"/showthread.php?t=9&page={n}" for n in range(1, len(pager.posts) + 1)],
           "the pager's pages in their order, none skipped to the last")

    # The junk thread's pages as a browser saves them.
    saved = []
    for number in range(1, len(junk.posts) + 1):
        with urllib.request.urlopen(f"{base}/junk?page={number}", timeout=10) as answer:
            page = answer.read()
        path = os.path.join(work, f"junk-{number}.html")
        with open(path, "wb") as file:
            file.write(page)
        saved.append(path)
    with open(saved[0], encoding="utf-8", newline="") as file:
        first = file.read()
    Expect('<font class="jammer">' in first and '<br />\r\n<span style="display:none">' in first,
           "the saved pages carry junk in both forms")
    one = os.path.join(work, "saved-one")
    Run("decode", "-o", one, saved[0], check=0)
    Expect(Same(one, {"短.txt": junk.files["短.txt"]}), "a saved page with junk decodes")
    every = os.path.join(work, "saved-every")
    Run("decode", "-o", every, *saved, check=0)
    Expect(Same(every, junk.files), "the saved pages of a thread with junk decode together")


def LoginPages(work, base, cookies):
    """Threads behind a login: a walk without the cookies that ends on the forum's login form
    or its notice says so, and what to give; cookies files that do not read are named with
    what to export instead."""
    cases = [("/members?page=1", [], "it has a password field",
              "a thread behind a login is read with the cookies of a browser"),
             ("/notice", [], "it asks to log in", "a thread behind a login is read"),
             ("/notice", ["--cookies", cookies], "it asks to log in",
              f'the cookies of "{cookies}" did not log in')]
    for path, extra, why, then in cases:
        result = Run("decode", "--rate", "50", *extra, "-l", base + path, check=1)
        Expect(f"page 1 looks like a login page ({why}) and holds no attachment page: {then}"
               in result.stderr, f"{path} {extra}: the login page told, {why}")
    result = Run("decode", "--rate", "50", "--cookies", cookies, "-l", base + "/members?page=1",
                 check=0)
    Expect("early.bin" in result.stdout and "login" not in result.stderr,
           "with the cookies the same thread is read, and no login told")
    exports = [("cookies.json", '[{"domain": "127.0.0.1", "name": "sid", "value": "x"}]\n',
                "It is a JSON export, which is not read: export the forum's cookies in Netscape"),
               ("cookies.csv", "domain,name,value\n127.0.0.1,sid,x\n",
                "It holds no cookie in Netscape format"),
               ("moved.txt", None, "It is not there (moved or deleted?): export")]
    for name, text, said in exports:
        path = os.path.join(work, name)
        if text is not None:
            with open(path, "w") as file:
                file.write(text)
        result = Run("decode", "--cookies", path, "-l", base + "/t/3?page=1", check=1)
        Expect(f'Cannot read cookies file "{path}". {said}' in result.stderr,
               f"{name}: named with what to export instead")


def main():
    work = tempfile.mkdtemp()
    os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    try:
        server, base, forum = fake_forum.Serve(PROGRAM, work)
        cookies = os.path.join(work, "cookies.txt")
        fake_forum.WriteCookies(cookies)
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
        Expect("every file is complete and page 3 added nothing: stopped there\n" in result.stderr
               and os.listdir(early) == ["early.bin"], "the walk stops once every file is complete")
        result = Run("decode", *walk, "--all-pages", "-l", base + "/t/3?page=1", check=0)
        Expect("10 pages read; the thread ends at page 10" in result.stderr,
               "--all-pages walks to the end")

        result = Run("decode", *walk, "-l", base + "/spread?page=1", check=0)
        Expect(f"29 pages read; every file is complete and page 29 added nothing" in result.stderr
               and all(name in result.stdout for name in forum.spread_files),
               "the walk stops once files spread over 28 pages are complete")

        gone = os.path.join(work, "gone")
        result = Run("decode", *walk, "-o", gone, base + "/t/4?page=1", check=1)
        Expect("HTTP 404" in result.stderr and os.listdir(gone) == ["early.bin"],
               "a page gone after a file was found: the file saved, the failure told")

        result = Run("decode", "--rate", "50", "-l", base + "/session?page=1", check=0)
        Expect("early.bin" in result.stdout, "a session cookie set on page 1 is sent on page 2")

        WildThreads(work, base, forum)

        # A password in the address: shown masked in the failure and the closing line.
        secret = base.replace("http://", "http://alice:S3cretPw@")
        for thread, status in [("/t/4?page=1", 1), ("/t/3?page=1", 0)]:
            result = Run("decode", *walk, "-l", secret + thread, check=status)
            Expect("S3cretPw" not in result.stderr + result.stdout and
                   "http://alice:***@127.0.0.1" in result.stderr,
                   f"{thread}: the password of an address is never shown")
        result = Run("decode", *walk, "-l", base + "/rtl", check=1)
        Expect("\u202e" not in result.stderr and "(http://evil_gnp.example)" in result.stderr,
               "a next page's host is shown cleaned")
        result = Run("decode", *walk, "-l", base + "/ctl", check=1)
        Expect("\x01" not in result.stderr and "()" not in result.stderr and
               "/t/1_?page=2" in result.stderr, "a redirect is shown cleaned, by where it leads")
        result = Run("decode", *walk, "-l", base.replace("http:", "https:") + "/t/1", check=1)
        Expect('Cannot fetch "https://127.0.0.1' in result.stderr, "an https address is fetched")

        # What a cookies file may be: a pipe from the shell, not a folder, not a silent FIFO.
        listed = ["-l", base + "/t/3?page=1"]
        result = subprocess.run(["bash", "-c", f'"$0" decode --cookies <(cat "$1") "$@"',
                                 PROGRAM, cookies, "--rate", "50", *listed],
                                capture_output=True, text=True, timeout=60)
        Expect(result.returncode == 0 and "early.bin" in result.stdout,
               "a cookies file given as <(...) is read")
        refused = [(work, "It is a folder")]
        if not WINDOWS:
            fifo = os.path.join(work, "fifo")
            os.mkfifo(fifo)
            refused.append((fifo, "Nothing came through it within 1 second"))
        for given, said in refused:
            result = Run("decode", "--cookies", given, "--timeout", "1", *listed, check=1)
            Expect(f'Cannot read cookies file "{given}". {said}' in result.stderr and
                   not result.stdout, f"{said}: the cookies file refused by name")
        result = Run("decode", "--max-pages", "0", *listed, check=2)
        Expect("invalid number of pages: 0 (1 or more)" in result.stderr,
               "--max-pages 0 is a wrong command line")

        # Hostile servers: bounded, told, nothing saved.
        hostile = os.path.join(work, "hostile")
        cases = [
            ("/endless?page=1", ["--max-pages", "20"], "stopped after 20 pages, the most allowed"),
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
        LoginPages(work, base, cookies)
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
