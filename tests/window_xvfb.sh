#!/usr/bin/env bash
# The window on a real X server (Xvfb), driven as a person would with xdotool and a real
# X clipboard (xclip): a thread of three files over three forum pages, the last one copied
# from a browser as HTML, is gathered page by page as each is copied, and every file is
# saved through the folder dialog and compared byte for byte. Then the same thread is read
# from its three files through the file dialog, and dropped from another program (the
# X server's drag and drop), and saved again each time. Then a file is opened where the
# desktop's opener finds no application for it (xdg-open ends with status 3): the window
# says so and offers to save it elsewhere. Leaves two screenshots of the decode tab: the
# pages gathered after two forum pages, and a thread with a damaged page and recovery pages
# (SCREENSHOT with "-recovery" before its extension), and one of the encode tab with a page
# copied ("-encode"). Last, the window at a scale of 2 opens inside the screen, frame
# included, with its pages scrolling ("-scaled"). With WINDOW_MANAGER set (openbox,
# say), it runs under that window manager; the drag from another program then depends on
# where the manager places that program's window.
#   tests/window_xvfb.sh [BUILD_DIR] [SCREENSHOT]
# Needs xvfb-run, xdotool, xclip, xwininfo and xprop (x11-utils) and ImageMagick's import.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
shot=$(realpath -m "${2:-decode-tab.png}")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$shot"
fi
work=$(mktemp -d)
trap 'kill "${gui:-}" "${dragger:-}" "${manager:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -n "${WINDOW_MANAGER:-}" ]; then
    "$WINDOW_MANAGER" > /dev/null 2>&1 &
    manager=$!
    sleep 1
fi
export XDG_CONFIG_HOME="$work/config"
cd "$work"

# Three files, their pages, and the thread's three forum pages.
head -c 16000 /dev/urandom > a.bin
printf 'the second file\n' > b.txt
head -c 9000 /dev/urandom > c.bin
for file in a.bin b.txt c.bin; do
    mkdir -p "pages-$file"
    "$build/cli/zolkattach" encode -s 7600 -c never -o "pages-$file" "$file" > /dev/null
done
reply=$'\r\nThanks!\r\n'
{ cat pages-a.bin/a.bin.page-001.txt; printf '%s' "$reply"; cat pages-b.txt/*.txt; } > forum-1.txt
{ printf '%s' "$reply"; cat pages-a.bin/a.bin.page-002.txt; cat pages-c.bin/c.bin.page-001.txt; } \
    > forum-2.txt
{
    printf '<html><body><div class="post"><pre>'
    cat pages-c.bin/c.bin.page-002.txt pages-a.bin/a.bin.page-003.txt
    printf '</pre></div></body></html>'
} > forum-3.html

# The desktop's opener as a desktop without an application for the type has it.
mkdir bin
printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' > bin/xdg-open
chmod +x bin/xdg-open
PATH="$work/bin:$PATH" "$build/ui/zolkattach-gui" > gui.log 2>&1 &
gui=$!
window=$(xdotool search --sync --name "ZOLK 附件工具" | head -1)
sleep 1
# Places inside the window, as designed: the decode tab's label, the gathering box and
# "全部保存到...".
# The client area's place on the screen, inside a window manager's frame.
read -r left top < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { print x, $NF }')
Click() { xdotool mousemove "$((left + $1))" "$((top + $2))" click 1; sleep 0.5; }
Click 117 22  # 解码
Click 322 64  # 累积多次解码

xclip -selection clipboard -i forum-1.txt; sleep 1
xclip -selection clipboard -i forum-2.txt; sleep 1
import -window root -crop "619x587+$left+$top" +repage "$shot"
xclip -selection clipboard -t text/html -i forum-3.html; sleep 2

status=0
# Saves every file listed into the folder through the folder dialog and compares them.
SaveAll() {
    mkdir "$1"
    Click 526 208 # 全部保存到...
    sleep 1
    xdotool type --delay 20 "$work/$1"
    xdotool key Return
    sleep 2
    for file in a.bin b.txt c.bin; do
        if cmp -s "$file" "$1/$file"; then
            echo "window_xvfb: $file $2, saved byte for byte"
        else
            echo "window_xvfb: $file $2, not saved as it was" >&2
            status=1
        fi
    done
}
SaveAll gathered "gathered from three copies"

Click 728 64  # 重新开始
Click 322 64  # gathering off
Click 442 64  # 从文件解码...
sleep 1
xdotool type --delay 20 '"forum-1.txt" "forum-2.txt" "forum-3.html"'
xdotool key Return
sleep 2
SaveAll opened "read from three files"

# The three files dragged from another program and dropped on the list, emptied first by
# decoding a copy without pages.
echo "thanks" | xclip -selection clipboard -i
Click 86 64   # 对剪贴板解码
"$build/tests/DragSource" "$work/forum-1.txt" "$work/forum-2.txt" "$work/forum-3.html" &
dragger=$!
source_window=$(xdotool search --sync --name "DragSource" | head -1)
sleep 1
read -r fromX fromY < <(xwininfo -id "$source_window" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { print x + 60, $NF + 30 }')
xdotool mousemove "$fromX" "$fromY" mousedown 1
for step in $(seq 1 10); do
    xdotool mousemove "$((fromX + (left + 200 - fromX) * step / 10))" \
        "$((fromY + (top + 300 - fromY) * step / 10))"
    sleep 0.1
done
xdotool mouseup 1
sleep 2
kill "$dragger" 2>/dev/null || true
SaveAll dropped "dropped from another program"

# Opening the first file: the opener ends in failure, and the window says so in a box of
# its own, which Escape answers (no, not saved elsewhere).
Click 526 128 # 打开...
sleep 2
if [ "$(xdotool search --name "ZOLK 附件工具" | wc -l)" -ge 2 ]; then
    echo "window_xvfb: an opener that finds no application is told in a box"
    xdotool key Escape
    sleep 1
else
    echo "window_xvfb: an opener that finds no application is not told" >&2
    status=1
fi

# A file of four data pages and a recovery page whose second page came damaged and whose
# third never came.
head -c 20000 /dev/urandom > d.bin
mkdir pages-d.bin
"$build/cli/zolkattach" encode -s 7600 -c never -r 1 -o pages-d.bin d.bin > /dev/null
sed '5s/A/B/; 5s/a/b/' pages-d.bin/d.bin.page-002.txt > damaged-002.txt
cat pages-d.bin/d.bin.page-001.txt damaged-002.txt pages-d.bin/d.bin.page-00[45].txt |
    xclip -selection clipboard -i
Click 86 64 # 对剪贴板解码
sleep 2
import -window root -crop "619x587+$left+$top" +repage "${shot%.*}-recovery.${shot##*.}"

# The encode tab with page 1 of a file of six pages copied.
head -c 40000 /dev/urandom > report.pdf
Click 30 22   # 编码
Click 200 58  # the file field
xdotool type --delay 10 "$work/report.pdf"
xdotool key Return
sleep 2
Click 390 544 # 拷贝
import -window root -crop "619x587+$left+$top" +repage "${shot%.*}-encode.${shot##*.}"

# At a scale of 2 the window is larger than the screen: it opens inside the screen, frame
# included, its pages scrolling.
kill "$gui"
wait "$gui" 2>/dev/null || true
QT_SCALE_FACTOR=2 "$build/ui/zolkattach-gui" > gui-scaled.log 2>&1 &
gui=$!
window=$(xdotool search --sync --name "ZOLK 附件工具" | head -1)
sleep 2
read -r screenWidth screenHeight < <(xwininfo -root |
    awk '/^  Width/ { w = $NF } /^  Height/ { print w, $NF }')
read -r left top width height < <(xwininfo -id "$window" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^  Width/ { w = $NF } /^  Height/ { print x, y, w, $NF }')
# The frame around it, where a window manager drew one.
read -r frameLeft frameRight frameTop frameBottom < <(
    xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',' | grep . ||
        echo 0 0 0 0)
if [ "$((left - frameLeft))" -ge 0 ] && [ "$((top - frameTop))" -ge 0 ] &&
    [ "$((left + width + frameRight))" -le "$screenWidth" ] &&
    [ "$((top + height + frameBottom))" -le "$screenHeight" ]; then
    echo "window_xvfb: at a scale of 2 the window opens inside the screen" \
        "(${width}x${height}+${left}+${top}, frame $frameLeft $frameRight $frameTop $frameBottom)"
else
    echo "window_xvfb: at a scale of 2 the window stands outside the screen" \
        "(${width}x${height}+${left}+${top}, frame $frameLeft $frameRight $frameTop $frameBottom," \
        "screen ${screenWidth}x${screenHeight})" >&2
    status=1
fi
xdotool mousemove "$((left + 60))" "$((top + 44))" click 1 # 编码
sleep 1
import -window root -crop "${width}x${height}+$left+$top" +repage "${shot%.*}-scaled.${shot##*.}"
exit "$status"
