#!/usr/bin/env python3
"""Puts the module's script into the page, and the bookmarklet's source into its link:
inline_module.py PAGE MODULE TARGET [BOOKMARKLET]."""
import sys
import urllib.parse

page, module, target = sys.argv[1:4]
text = open(page, encoding="utf-8").read()
code = open(module, encoding="utf-8").read().replace("</script", "<\\/script")
text = text.replace("/*ZOLK_MODULE*/", code)
if len(sys.argv) > 4:
    # A javascript: address keeps the source's line breaks as %0A, so its comments end
    # where they did; nothing of it can close the attribute it stands in.
    source = open(sys.argv[4], encoding="utf-8").read()
    link = "javascript:" + urllib.parse.quote(source, safe="")
    text = text.replace("%ZOLK_BOOKMARKLET%", link)
open(target, "w", encoding="utf-8").write(text)
