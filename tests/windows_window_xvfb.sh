#!/usr/bin/env bash
# The Windows window under Wine on a real X server (Xvfb), driven as a person would with
# xdotool, with the X clipboard (xclip) on the other side of Wine's: a file is encoded and
# its page copied (the X clipboard holds the page the command line writes), decoded from
# that copy and saved through the save dialog; then a forum thread copied from another
# program (xclip) is decoded and its file saved; both saved files are compared byte for
# byte. Leaves a screenshot of each tab, of the layout at 96 dpi:
# windows-{encode,decode,help,settings}-tab.png in SHOTS_DIR.
#   tests/windows_window_xvfb.sh [BUILD_DIR] [SHOTS_DIR]
# BUILD_DIR is the Windows build's CMake folder (default build-windows/cmake: its Wine
# prefix, copied, and its programs win32/zolkattach-gui.exe and cli/zolkattach.exe).
# Needs xvfb-run, xdotool, xclip, xwininfo (x11-utils) and ImageMagick's import.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build-windows/cmake}")
shots=$(realpath -m "${2:-$here/../docs}")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$shots"
fi
gui=${ZOLK_WINDOW_PROGRAM:-$build/win32/zolkattach-gui.exe}
work=$(mktemp -d)
export WINEPREFIX=$work/wine
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
cp -a "$build/wine" "$WINEPREFIX"
Wine() { ZOLK_WINE_DISPLAY=1 "$here/../windows/wine.sh" "$work" "$@"; }
Cli() { Wine "$build/cli/zolkattach.exe" "$@"; }
WindowsPath() { echo "Z:$1" | tr / '\\'; }
mkdir -p "$shots"
cd "$work"
# A file of one page, and one of three pages in a thread with replies between them.
printf '第一行\r\nthe second line\n' > one.txt
head -c 16000 /dev/urandom > three.bin
mkdir pages-one pages-three
Cli encode -q -o pages-one one.txt > /dev/null
Cli encode -q -s 7600 -c never -r 0 -o pages-three three.bin > /dev/null
{
    for page in pages-three/*; do
        printf 'Thanks, here is the next part:\r\n'
        cat "$page"
    done
} > thread.txt

status=0
Check() { # WHAT, then a command that holds when it is so
    local what=$1
    shift
    if "$@"; then echo "windows_window_xvfb: $what"; else
        echo "windows_window_xvfb: FAIL: $what" >&2
        status=1
    fi
}
# Waits until COUNT top-level windows show, at most ten seconds.
WaitForWindows() {
    for _ in $(seq 1 50); do
        [ "$(xdotool search --onlyvisible --name . 2> /dev/null | wc -l)" -ge "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

# The window's first start, as a person's: no settings stored yet.
Wine reg delete 'HKCU\Software\ZOLK attachment' /f > /dev/null 2>&1 || true
Wine "$gui" > gui.log 2>&1 &
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^ZOLK 附件工具 1\.0\$" | head -1) || true
if [ -z "$window" ]; then
    echo "windows_window_xvfb: FAIL: no window titled \"ZOLK 附件工具 1.0\" within a minute" >&2
    cat gui.log >&2
    exit 1
fi
sleep 1
Check "the window has its title" test "$(xdotool getwindowname "$window")" = "ZOLK 附件工具 1.0"
# The client area's place on the screen: the X window is the client area alone, or with a
# window manager's frame around it (the same on three sides, the title bar on top).
read -r x y width height < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { print x, y, w, $NF }')
border=$(((width - 619) / 2))
left=$((x + border))
top=$((y + height - 587 - border))
Check "the client area is 619 x 587" test "$((width - 2 * border))" -eq 619
Check "the window is centred on the screen" \
    test "$(((1024 - width) / 2 - x))" -ge -1 -a "$(((1024 - width) / 2 - x))" -le 1
KeyExists() { Wine reg query "$1" > /dev/null 2>&1; }
Check "the settings key is made at the first start" KeyExists 'HKCU\Software\ZOLK attachment\setting'

Click() { xdotool mousemove "$((left + $1))" "$((top + $2))" click 1; sleep 0.5; }
# The design's places, client coordinates at 96 dpi: the tabs' captions in the row of the
# page control at 8, 8, and a control at X, Y of its tab page, which begins at 12, 33.
Tab() {
    local centre=(41 105 169 232)
    Click "${centre[$1]}" 20
}
Control() { Click "$((12 + $1))" "$((33 + $2))"; }
# The pointer is moved off the window first, so that no tip covers what the tab shows.
Shot() {
    xdotool mousemove 1020 760
    sleep 0.8
    import -window root -crop "619x587+$left+$top" +repage "$shots/windows-$1-tab.png"
}
# Saves the selected file through the save dialog as PATH.
Save() {
    local before
    before=$(xdotool search --onlyvisible --name . | wc -l)
    Control 516 132 # 保存...
    WaitForWindows "$((before + 1))" || true
    sleep 0.5
    # The dialog proposes the file's name, selected; the whole path replaces it.
    xdotool key End shift+Home
    xdotool type --delay 20 "$(WindowsPath "$1")"
    xdotool key Return
    for _ in $(seq 1 50); do
        [ -s "$1" ] && break
        sleep 0.2
    done
    sleep 0.5
}

Shot help # the tab shown at the start

# Encode: the file's path typed into the field, 编码 (&C), 拷贝.
Tab 0
Control 228 22 # eFileName
xdotool key End shift+Home
xdotool type --delay 20 "$(WindowsPath "$work/one.txt")"
Control 532 22 # 编码 (&C)
sleep 2
Shot encode
Control 381 508 # 拷贝 (Panel1 at 0, 40)
sleep 1
xclip -selection clipboard -o > copied.txt 2> /dev/null || true
Check "拷贝 puts the page on the clipboard as the command line writes it" \
    cmp -s <(tr -d '\r' < copied.txt) <(tr -d '\r' < pages-one/one.txt.page-001.txt)

# Decode the copy, and save the file found.
Tab 1
Control 76 28 # 对剪贴板解码
sleep 2
Save "$work/saved-one.txt"
Check "the copied page decodes and saves to the file encoded" cmp -s one.txt saved-one.txt

# A thread copied in another program.
xclip -selection clipboard -i thread.txt 2> /dev/null
sleep 0.5
Control 76 28 # 对剪贴板解码
sleep 2
Save "$work/saved-three.bin"
Shot decode # with the line of what the save did
Check "a thread copied in another program decodes and saves byte for byte" \
    cmp -s three.bin saved-three.bin

Tab 2
Tab 3
sleep 0.5
Shot settings
Runs() { xdotool getwindowname "$window" > /dev/null 2>&1; }
Check "the window still runs" Runs
exit "$status"
