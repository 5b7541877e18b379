#!/usr/bin/env bash
# Runs the Win32 window's test program under Wine on an X display of its own (Xvfb at
# 1024 x 768), as Wine draws windows only on a display; beside it the fake forum that takes
# replies (tests/window/post_forum.py) on 127.0.0.1, whose address and cookies file (as a
# Windows path) the program reads from ZOLK_TEST_POST_FORUM and ZOLK_TEST_POST_COOKIES.
#   tests/win32_window.sh WINE_SH BUILD_DIR TEST.exe [ARGS]
set -euo pipefail
wine_sh=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
forum=
Stop() {
    exec 3>&- || true # the forum ends when its standard input closes
    if [ -n "$forum" ]; then
        for _ in $(seq 50); do kill -0 "$forum" 2>/dev/null || break; sleep 0.1; done
        kill "$forum" 2>/dev/null || true
        wait "$forum" 2>/dev/null || true
    fi
    rm -rf "$folder"
}
trap Stop EXIT
mkfifo "$folder/in"
python3 "$here/window/post_forum.py" "$folder" < "$folder/in" > "$folder/address" &
forum=$!
exec 3> "$folder/in"
for _ in $(seq 300); do
    [ -s "$folder/address" ] && break
    kill -0 "$forum" 2>/dev/null || { echo "the fake forum did not start" >&2; exit 1; }
    sleep 0.1
done
base=$(head -n 1 "$folder/address")
case $base in
http://127.0.0.1:*) ;;
*) echo "the fake forum gave no address: $base" >&2; exit 1 ;;
esac
export ZOLK_TEST_POST_FORUM=$base
export ZOLK_TEST_POST_COOKIES="Z:${folder//\//\\}\\cookies.txt"
xvfb-run -a -s "-screen 0 1024x768x24" env ZOLK_WINE_DISPLAY=1 "$wine_sh" "$@" 3>&-
