#!/usr/bin/env python3
"""Joins the page's sources into the one HTML file that is shipped, and writes the service
worker beside it:
join_page.py TEMPLATE STYLE WORKER SCRIPT MODULE BOOKMARKLET POSTER THREAD_LINKS ICON
SERVICE_WORKER TARGET.
The template (the markup) holds a marker for each of the others: the styles, the worker's
script with the codec's module before it (texts the page starts its workers from), and the
page's script; each bookmarklet's source (整帖复制 and 自动发帖, with what both read of a
forum's pages put in at its marker) goes into its link and the icon into the manifest the
page makes. Every part stands inside the file, so that it works from file:// and
offline."""
import base64
import os
import re
import shutil
import sys
import urllib.parse

(template, style, worker, script, module, bookmarklet, poster, thread_links, icon, service_worker,
 target) = sys.argv[1:12]


def Read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def InScript(text):
    # Nothing of a script's text can end the element it stands in.
    return text.replace("</script", "<\\/script")


css = Read(style)
if re.search(r"</style", css, re.IGNORECASE):
    sys.exit(f"{style}: the styles may not hold </style")
parts = {
    "ZOLK_STYLE": css,
    "ZOLK_MODULE": InScript(Read(module)),
    "ZOLK_WORKER": InScript(Read(worker)),
    "ZOLK_SCRIPT": InScript(Read(script)),
}
text = Read(template)
for name in parts:
    if text.count(f"/*{name}*/") != 1:
        sys.exit(f"{template}: the marker /*{name}*/ stands there once")
# One pass, so that nothing put in is read for markers again.
text = re.sub(r"/\*(ZOLK_[A-Z]+)\*/", lambda match: parts.get(match.group(1), match.group(0)), text)
links = Read(thread_links)


def Bookmarklet(path):
    # A javascript: address keeps the source's line breaks as %0A, so its comments end where
    # they did; nothing of it can close the attribute it stands in.
    source = Read(path)
    if source.count("/*ZOLK_THREAD_LINKS*/") != 1:
        sys.exit(f"{path}: the marker /*ZOLK_THREAD_LINKS*/ stands there once")
    return "javascript:" + urllib.parse.quote(source.replace("/*ZOLK_THREAD_LINKS*/", links),
                                              safe="")


for marker, path in (("%ZOLK_BOOKMARKLET%", bookmarklet), ("%ZOLK_POSTER%", poster)):
    if text.count(marker) != 1:
        sys.exit(f"{template}: the marker {marker} stands there once")
    text = text.replace(marker, Bookmarklet(path))
with open(icon, "rb") as file:
    svg = base64.b64encode(file.read()).decode("ascii")
text = text.replace("%ZOLK_ICON%", "data:image/svg+xml;base64," + svg)
with open(target, "w", encoding="utf-8") as file:
    file.write(text)
shutil.copyfile(service_worker, os.path.join(os.path.dirname(os.path.abspath(target)),
                                             "zolkattach-sw.js"))
