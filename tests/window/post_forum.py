#!/usr/bin/env python3
"""The fake forum that takes replies (fake_post_forum.py) on 127.0.0.1, for the window's
tests: threads "first" and "again" as forum software keeps them (a quick-reply form with a
changing token, a form time, a preview button, a Referer check, a login page without the
cookie). Writes cookies.txt with the login into FOLDER, prints its address, and serves until
standard input closes or it is killed.
    tests/window/post_forum.py FOLDER"""
import os
import sys

here = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, os.path.dirname(here))
import fake_forum  # noqa: E402
import fake_post_forum  # noqa: E402

if __name__ == "__main__":
    forum = fake_post_forum.TForum()
    for name in ("first", "again"):
        forum.Add(fake_post_forum.TThread(name))
    server, base = fake_post_forum.Serve(forum)
    fake_forum.WriteCookies(os.path.join(sys.argv[1], "cookies.txt"))
    print(base, flush=True)
    sys.stdin.read()
    server.shutdown()
