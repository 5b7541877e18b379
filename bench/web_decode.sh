#!/usr/bin/env bash
# Decodes the pages of a 100 MiB random file with the command line (decode -l), with the
# web page's module under Node.js, and in the page in headless Chromium (a paste event
# dispatched, and a real paste of the clipboard by Ctrl+V, with and without an HTML
# flavour, on the page served from 127.0.0.1), then encodes the
# file in the page; prints each one's seconds (and the browser's memory), a round at a
# time. Needs the build (build/) and the page (./dev.sh web).
#   bench/web_decode.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
web=$root/build-web
[ -f "$web/zolk-module.js" ] && [ -d "$web/node_modules/puppeteer-core" ] ||
    { echo "web_decode.sh: build the page and run its test first (./dev.sh test)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work" "$web/web_decode.mjs" "$web/web_encode.mjs" "$web/browser.mjs"' EXIT
export XDG_CONFIG_HOME="$work/config"
head -c 104857600 /dev/urandom > "$work/random.bin"
"$root/build/cli/zolkattach" encode -c never "$work/random.bin" > "$work/random.pages"
# beside the node_modules that hold puppeteer-core
cp "$root/bench/web_decode.mjs" "$root/bench/web_encode.mjs" "$root/bench/browser.mjs" "$web/"

for _ in $(seq "$rounds"); do
    start=$EPOCHREALTIME
    "$root/build/cli/zolkattach" decode -l "$work/random.pages" > /dev/null
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "command line: decode -l %.3f s\n", e - s }'
    node --no-experimental-fetch "$web/web_decode.mjs" module "$web/zolk-module.js" "$work/random.pages"
    node "$web/web_decode.mjs" page "$web/zolkattach.html" "$work/random.pages"
    node "$web/web_decode.mjs" real "$web/zolkattach.html" "$work/random.pages"
    node "$web/web_decode.mjs" real-html "$web/zolkattach.html" "$work/random.pages"
    for mode in 1 0; do # by extension (the default: a .bin file is compressed), never
        start=$EPOCHREALTIME
        "$root/build/cli/zolkattach" encode -c "$([ $mode = 1 ] && echo auto || echo never)" \
            "$work/random.bin" > /dev/null
        end=$EPOCHREALTIME
        awk -v s="$start" -v e="$end" -v m="$mode" \
            'BEGIN { printf "command line: encode -c %s %.3f s\n", (m == 1 ? "auto" : "never"), e - s }'
        node "$web/web_encode.mjs" "$web/zolkattach.html" "$work/random.bin" "$mode"
    done
done
