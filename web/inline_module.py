#!/usr/bin/env python3
"""Puts the module's script into the page, the bookmarklet's source into its link and the
icon into the page's manifest; writes the service worker beside the page:
inline_module.py PAGE MODULE TARGET [BOOKMARKLET ICON SERVICE_WORKER]."""
import base64
import os
import shutil
import sys
import urllib.parse

page, module, target = sys.argv[1:4]
text = open(page, encoding="utf-8").read()
code = open(module, encoding="utf-8").read().replace("</script", "<\\/script")
text = text.replace("/*ZOLK_MODULE*/", code)
if len(sys.argv) > 6:
    bookmarklet, icon, worker = sys.argv[4:7]
    # A javascript: address keeps the source's line breaks as %0A, so its comments end
    # where they did; nothing of it can close the attribute it stands in.
    source = open(bookmarklet, encoding="utf-8").read()
    text = text.replace("%ZOLK_BOOKMARKLET%", "javascript:" + urllib.parse.quote(source, safe=""))
    svg = base64.b64encode(open(icon, "rb").read()).decode("ascii")
    text = text.replace("%ZOLK_ICON%", "data:image/svg+xml;base64," + svg)
    shutil.copyfile(worker, os.path.join(os.path.dirname(os.path.abspath(target)),
                                         "zolkattach-sw.js"))
open(target, "w", encoding="utf-8").write(text)
