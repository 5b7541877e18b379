#!/usr/bin/env python3
"""The fake forum that takes replies (tests/fake_post_forum.py) on 127.0.0.1 for the 自动发帖
bookmarklet's test, with the threads it posts to: "main" (a form with a preview button, a
changing token, a Referer check, a form time), "gbk" (GBK pages and multipart forms),
"flood" (flood control naming its seconds), "restart" (flood control naming none that
restarts its window on every refused try), "ends" (the login ends after two replies),
"cancel", "recovery", "forged" (where a stranger posts what POST /stranger/NAME
carries, as it stands), and one for each stop: a length limit, moderation, a captcha, a form
that sends to another host. It prints its address, then serves until stopped; GET /state tells each thread's
replies taken and refused and the pages' banners its posts hold
(read back in the thread's character set), as JSON.
    post_forum.py FAKE_POST_FORUM_DIR"""
import http.server
import json
import sys
import threading

sys.path.insert(0, sys.argv[1])
import fake_post_forum  # noqa: E402
from fake_post_forum import TThread  # noqa: E402

forum = fake_post_forum.TForum()
for thread in (TThread("main"), TThread("gbk", charset="gbk", multipart=True),
               TThread("flood", flood=1),
               TThread("restart", flood=1, flood_says_seconds=False, flood_restarts=True), TThread("ends", session_replies=2), TThread("cancel"),
               TThread("recovery"), TThread("forged"), TThread("limit", limit=500), TThread("moderate", moderate=True),
               TThread("captcha", captcha=True), TThread("away", away=True)):
    forum.Add(thread)


class THandler(fake_post_forum.Handler(forum)):
    def do_POST(self):
        if not self.path.startswith("/stranger/"):
            return super().do_POST()
        thread = forum.threads[self.path.split("/")[2]]
        text = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
        with thread.lock:
            thread.posts.append(["路人", text])
        self.send_response(204)
        self.end_headers()

    def do_GET(self):
        if self.path != "/state":
            return super().do_GET()
        state = {name: {"accepted": thread.accepted, "refusals": thread.refusals,
                        "previews": thread.previews, "posts": len(thread.posts),
                        "banners": sum(post.count("========= ZOLK 附件，由") for _, post in thread.posts)}
                 for name, thread in forum.threads.items()}
        hosts = sorted({headers.get("Host", "") for _, _, headers in forum.requests})
        body = json.dumps({"threads": state, "hosts": hosts}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), THandler)
print(f"http://127.0.0.1:{server.server_address[1]}", flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
try:
    sys.stdin.read()  # until the test closes it or ends
finally:
    server.shutdown()
