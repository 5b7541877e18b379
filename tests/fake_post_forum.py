#!/usr/bin/env python3
"""A fake forum on 127.0.0.1 that takes replies, for the tests of posting: each thread
(/p/NAME/thread?page=N, ten posts a page, next links between them) carries a quick-reply form
as forum software writes one: under a <base href> with a relative action, a hidden token
(formhash) that changes after every post, a form time (posttime) that must be some seconds
old, a hidden subject in the forum's own character set, a checked box, a list, a preview
button before the reply button. A reply is refused without the login cookie (a login page),
without the thread page as Referer (403), with an old token, a young form or the preview
button. What a thread does besides (TThread's options): GBK pages and forms, multipart
forms, flood control that names its seconds or says nothing of them and restarts its window
on every refused try, a length limit in bytes, consecutive replies of one member merged into
one post, a moderation queue (accepted, not shown), a captcha page in place of the answer, a
session that ends after some replies, a reply form that sends to another host, a thread that
takes replies through its script alone (no form), one that shows a reply a while after it
took it.
Imported by thread_post_test.py."""
import html
import http.server
import re
import secrets
import threading
import time
import urllib.parse

COOKIE = "sid=s3cr3t-value"
PER_PAGE = 10
SUBJECT = "回复：测试帖"


class TThread:
    def __init__(self, name, charset="utf-8", multipart=False, min_age=0.2, flood=0,
                 flood_says_seconds=True, flood_restarts=False, limit=0, merge=False,
                 moderate=False, captcha=False, session_replies=0, away=False,
                 script_only=False, late=0):
        self.name, self.charset, self.multipart = name, charset, multipart
        self.min_age, self.flood, self.flood_says_seconds = min_age, flood, flood_says_seconds
        self.flood_restarts, self.limit, self.merge = flood_restarts, limit, merge
        self.moderate, self.captcha, self.away = moderate, captcha, away
        self.script_only = script_only  # replies through the page's script alone: no form
        self.late = late  # seconds before a reply taken is shown
        self.pending = []  # (when shown, text) of replies taken and not shown yet
        self.session_replies = session_replies  # the login ends after so many replies (0: never)
        self.posts = [["楼主", "请把文件发在下面。"]]
        self.token = secrets.token_hex(4)
        self.last_try = 0.0
        self.accepted = 0  # replies taken (shown or queued)
        self.queued = []
        self.refusals = []  # (why, seconds since the thread started)
        self.previews = 0
        self.lock = threading.Lock()

    def ShowDue(self):
        while self.pending and self.pending[0][0] <= time.time():
            self.posts.append(["发帖人", self.pending.pop(0)[1]])

    def Pages(self):
        return max(1, (len(self.posts) + PER_PAGE - 1) // PER_PAGE)


class TForum:
    def __init__(self):
        self.threads = {}
        self.requests = []  # (method, path, headers)

    def Add(self, thread):
        self.threads[thread.name] = thread
        return thread


def Encoded(text, charset):
    return text.encode(charset)


def PostHtml(text):
    return html.escape(text).replace("\r\n", "\n").replace("\n", "<br />\r\n")


def ThreadPage(thread, number, host):
    first = (number - 1) * PER_PAGE
    posts = "".join(f'<div class="post"><p class="author">{html.escape(member)}</p>'
                    f'<div class="message">{PostHtml(text)}</div></div>'
                    for member, text in thread.posts[first:first + PER_PAGE])
    after = (f'<a class="nxt" href="thread?page={number + 1}">下一页</a>'
             if number < thread.Pages() else "")
    action = (f'http://other.invalid/p/{thread.name}/reply.php?tid=1' if thread.away
              else "reply.php?tid=1&amp;extra=page%3D1")
    enctype = ' enctype="multipart/form-data"' if thread.multipart else ""
    form = (f'<form method="post" id="fastpostform" action="{action}"{enctype}>'
            f'<input type="hidden" name="formhash" value="{thread.token}">'
            f'<input type="hidden" name="posttime" value="{time.time():.3f}">'
            f'<input type="hidden" name="subject" value="{SUBJECT}">'
            '<input type="checkbox" name="usesig" value="1" checked>'
            '<input type="checkbox" name="hiddenreply" value="1">'
            '<select name="replycredit"><option value="0">0</option>'
            '<option value="5" selected>5</option></select>'
            '<textarea name="message" rows="5" cols="80"></textarea>'
            '<button type="submit" name="previewpost" value="yes">预览</button>'
            '<button type="submit" name="replysubmit" value="true" class="pn">'
            '<strong>发表回复</strong></button>'
            '<a href="forum.php?mod=post&amp;action=reply">高级模式</a></form>')
    if thread.script_only:
        form = ('<div id="editor" contenteditable="true"></div>'
                '<script>document.getElementById("send").onclick = () => fetch("/api/reply",'
                ' {method: "POST"});</script><button id="send">发表回复</button>')
    meta = f'<meta charset="{thread.charset}">'
    return (f'<!DOCTYPE html><html><head>{meta}<base href="/p/{thread.name}/">'
            f"<title>测试帖</title></head><body>{posts}"
            f'<div class="pg">{after}</div>{form}</body></html>')


LOGIN_PAGE = ('<!DOCTYPE html><html><body><p>请先登录后才能继续浏览或发帖。</p>'
              '<form method="post" action="/member.php?mod=logging">'
              '<input name="username"><input type="password" name="password">'
              '<button type="submit">登录</button></form></body></html>')


def Message(text):
    return f'<!DOCTYPE html><html><body><div id="messagetext"><p>{text}</p></div></body></html>'


def ReadFields(body, content_type, charset):
    """The fields of a form's body, decoded in the forum's character set."""
    if content_type.startswith("multipart/form-data"):
        boundary = content_type.split("boundary=", 1)[1].encode()
        fields = []
        for part in body.split(b"--" + boundary)[1:]:
            if part.startswith(b"--"):
                break
            head, _, value = part[2:].partition(b"\r\n\r\n")
            name = re.search(rb'name="([^"]*)"', head).group(1).decode(charset)
            fields.append((name, value[:-2].decode(charset)))
        return fields
    return urllib.parse.parse_qsl(body.decode("ascii"), keep_blank_values=True,
                                  encoding=charset, errors="strict")


def Handler(forum):
    class THandler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def Send(self, status, body, thread=None, headers=()):
            charset = thread.charset if thread else "utf-8"
            data = body.encode(charset)
            self.send_response(status)
            self.send_header("Content-Type", f"text/html; charset={charset}")
            self.send_header("Content-Length", str(len(data)))
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)

        def Thread(self):
            match = re.fullmatch(r"/p/([a-z0-9-]+)/(thread|reply\.php)", self.path.split("?")[0])
            return (forum.threads.get(match[1]), match[2]) if match else (None, None)

        def LoggedIn(self, thread):
            if COOKIE not in self.headers.get("Cookie", ""):
                return False
            return not thread.session_replies or thread.accepted < thread.session_replies

        def do_GET(self):
            forum.requests.append(("GET", self.path, dict(self.headers)))
            thread, what = self.Thread()
            if thread is None or what != "thread":
                return self.Send(404, "no such page")
            if not self.LoggedIn(thread):
                return self.Send(200, LOGIN_PAGE)
            query = urllib.parse.parse_qs(self.path.partition("?")[2])
            number = int(query.get("page", ["1"])[0])
            with thread.lock:
                thread.ShowDue()
            if not 1 <= number <= thread.Pages():
                return self.Send(404, "no such page")
            with thread.lock:
                thread.ShowDue()
                page = ThreadPage(thread, number, self.headers.get("Host", ""))
            self.Send(200, page, thread)

        def do_POST(self):
            forum.requests.append(("POST", self.path, dict(self.headers)))
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            thread, what = self.Thread()
            if thread is None or what != "reply.php":
                return self.Send(404, "no such page")
            with thread.lock:
                self.Reply(thread, body)

        def Refuse(self, thread, why, status=200):
            thread.refusals.append(why)
            return self.Send(status, Message(why), thread)

        def Reply(self, thread, body):
            host = self.headers.get("Host", "")
            if not self.LoggedIn(thread):
                return self.Send(200, LOGIN_PAGE)
            referer = self.headers.get("Referer", "")
            if not referer.startswith(f"http://{host}/p/{thread.name}/thread"):
                return self.Refuse(thread, "来路不正确，请从帖子页面回复", 403)
            if thread.captcha:
                return self.Send(200, Message('请输入验证码后继续：<input name="seccodeverify">'
                                              '<img src="misc.php?mod=seccode">'), thread)
            fields = dict(ReadFields(body, self.headers.get("Content-Type", ""), thread.charset))
            if fields.get("subject") != SUBJECT or fields.get("usesig") != "1" \
                    or fields.get("replycredit") != "5" or "hiddenreply" in fields:
                return self.Refuse(thread, "表单内容有误", 400)
            if "previewpost" in fields:
                thread.previews += 1
                return self.Send(200, Message("预览：" + html.escape(fields.get("message", ""))),
                                 thread)
            if fields.get("replysubmit") != "true":
                return self.Refuse(thread, "表单内容有误", 400)
            if fields.get("formhash") != thread.token:
                return self.Refuse(thread, "表单已过期，请刷新页面后重试")
            now = time.time()
            if now - float(fields.get("posttime", "0")) < thread.min_age:
                return self.Refuse(thread, "您提交得太快，请返回重新提交")
            if thread.flood and now - thread.last_try < thread.flood:
                if thread.flood_restarts:
                    thread.last_try = now
                said = (f"抱歉，您两次发表间隔少于 {thread.flood} 秒，请稍候再发表"
                        if thread.flood_says_seconds else "抱歉，您发帖太快了，请休息一下再来")
                return self.Refuse(thread, said)
            message = fields.get("message", "")
            if thread.limit and len(message.encode(thread.charset)) > thread.limit:
                return self.Refuse(thread, f"您的帖子长度超过 {thread.limit} 字节的限制")
            thread.last_try = now
            thread.accepted += 1
            thread.token = secrets.token_hex(4)
            if thread.moderate:
                thread.queued.append(message)
                return self.Send(200, Message("您的帖子需要审核后才能显示，请耐心等待"), thread)
            if thread.late:
                thread.pending.append((now + thread.late, message))
                return self.Send(200, Message("回复发布成功"), thread)
            if thread.merge and thread.posts[-1][0] == "发帖人":
                thread.posts[-1][1] += "\r\n" + message
            else:
                thread.posts.append(["发帖人", message])
            if thread.accepted % 2:
                return self.Send(302, "", thread,
                                 [("Location", f"/p/{thread.name}/thread?page={thread.Pages()}")])
            return self.Send(200, Message("非常感谢，回复发布成功，现在将转入主题页"), thread)

    return THandler


def Serve(forum):
    """Starts the forum; returns the server and its address."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler(forum))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"
