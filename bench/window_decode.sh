#!/usr/bin/env bash
# Decodes the pages of a 100 MiB file three ways: with the command line from the file of
# pages, in the window from the same file (its "decode from files" button), and in the
# window from the clipboard, where xclip serves the same pages (under Xvfb); prints each
# one's time and peak memory against the file's size, and for the window the longest time
# its event loop went without running.
#   bench/window_decode.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
rounds=${2:-3}
for tool in xvfb-run xclip /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "window_decode.sh: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"
head -c 104857600 /dev/urandom > random.bin
"$build/cli/zolkattach" encode -c never random.bin > random.pages
size=$(stat -c %s random.bin)

for _ in $(seq "$rounds"); do
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o time.txt "$build/cli/zolkattach" decode -l random.pages > /dev/null
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" -v m="$(cat time.txt)" -v f="$size" \
        'BEGIN { printf "command line: decode %.3fs, peak %.2f x file\n", e - s, m * 1024 / f }'
done

# The window's run: xclip holds the pages on the clipboard of a fresh X server.
cat > window.sh <<SCRIPT
xclip -selection clipboard -i random.pages
for _ in \$(seq $rounds); do
    "\$WINDOW_BENCH" $size random.pages | awk '{ printf "window, from the file: decode %.3fs, peak %.2f x file, %d file(s), event loop idle at most %.3fs\\n", \$3, \$4, \$5, \$6 }'
    "\$WINDOW_BENCH" $size | awk '{ printf "window, from the clipboard: handed over in %.3fs (peak growth %.2f x file); decode %.3fs, peak %.2f x file, %d file(s), event loop idle at most %.3fs\\n", \$1, \$2, \$3, \$4, \$5, \$6 }'
done
SCRIPT
WINDOW_BENCH="$build/bench/WindowDecodeBench" xvfb-run -a bash window.sh
