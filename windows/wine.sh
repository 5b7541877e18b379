#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests: the Wine prefix of the build folder
# (never ~/.wine), HOME a scratch folder there, no menus made and no browser engine. No
# display either, but the X display ZOLK_WINE_DISPLAY names (an Xvfb of a test's own).
#   windows/wine.sh BUILD_DIR PROGRAM.exe [ARGS]
set -euo pipefail
root=$1
shift
export WINEPREFIX=$root/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
export HOME=$root/wine-home
mkdir -p "$HOME"
# No display, but for a test that brings its own (ZOLK_WINE_DISPLAY, Xvfb's).
[ -n "${ZOLK_WINE_DISPLAY:-}" ] || unset DISPLAY WAYLAND_DISPLAY
# The prefix's server stays half a minute after its last program: one that starts just as
# it would end by itself otherwise loses it. A server running already keeps running.
wineserver -p30 < /dev/null > /dev/null 2>&1 || true
# The prefix's own programs (services, the desktop), started with the first program that
# needs them, would hold its output open until the server ends: started here without it,
# unless the caller has started them already (ZOLK_WINE_BOOTED).
[ -n "${ZOLK_WINE_BOOTED:-}" ] || wine wineboot < /dev/null > /dev/null 2>&1 || true
exec wine "$@"
