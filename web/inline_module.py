#!/usr/bin/env python3
"""Puts the module's script into the page: inline_module.py PAGE MODULE TARGET."""
import sys

page, module, target = sys.argv[1:]
text = open(page, encoding="utf-8").read()
code = open(module, encoding="utf-8").read().replace("</script", "<\\/script")
open(target, "w", encoding="utf-8").write(text.replace("/*ZOLK_MODULE*/", code))
