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
unset DISPLAY WAYLAND_DISPLAY
[ -z "${ZOLK_WINE_DISPLAY:-}" ] || export DISPLAY=$ZOLK_WINE_DISPLAY
# The prefix's server stays half a minute after its last program: one that starts just as
# it would end by itself otherwise loses it. A server running already keeps running.
wineserver -p30 < /dev/null > /dev/null 2>&1 || true
exec wine "$@"
