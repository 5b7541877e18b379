#!/usr/bin/env bash
# Decodes the pages of random files of 25, 50 and 100 MiB as posted, and as the HTML source
# of a saved forum page (lines ended by <br />, "/" and "+" as character references, a
# <wbr> in every line), and prints each run's time and peak memory: per MiB of the file,
# the time of the HTML page should stay the same from size to size, and its peak stay
# within one copy of the page above the pages' own.
#   bench/html_decode.sh [PROGRAM] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/cli/zolkattach}")
rounds=${2:-3}
command -v /usr/bin/time > /dev/null || { echo "html_decode.sh: /usr/bin/time is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"
mkdir out

# The pages of file as a saved forum page.
AsHtml() {
    echo '<!DOCTYPE html><html><body><div class="post"><table><tr><td>'
    sed 's#^\(.\{40\}\)#\1\x01#; s#/#\&\#47;#g; s#+#\&\#x2B;#g; s#\x01#<wbr>#; s#\r$#<br />\r#' "$1"
    echo '</td></tr></table></div></body></html>'
}

# The median time and the highest peak (KiB) of decoding the text.
Decode() {
    : > runs.txt
    for _ in $(seq "$rounds"); do
        local start=$EPOCHREALTIME
        /usr/bin/time -f '%M' -o time.txt "$program" decode -f -o out "$1" > /dev/null
        local end=$EPOCHREALTIME
        echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(cat time.txt)" >> runs.txt
    done
    cmp random.bin out/random.bin
    echo "$(cut -d' ' -f1 runs.txt | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') $(cut -d' ' -f2 runs.txt | sort -n | tail -1)"
}

for mib in 25 50 100; do
    head -c $((mib << 20)) /dev/urandom > random.bin
    "$program" encode -c never random.bin > random.pages
    AsHtml random.pages > random.html
    sync
    read -r pagesTime pagesPeak < <(Decode random.pages)
    read -r htmlTime htmlPeak < <(Decode random.html)
    awk -v n="$mib" -v pt="$pagesTime" -v pp="$pagesPeak" -v ht="$htmlTime" -v hp="$htmlPeak" \
        -v ps="$(stat -c %s random.pages)" -v hs="$(stat -c %s random.html)" \
        'BEGIN { printf "%3d MiB: pages %.3fs (%.1f ms/MiB) peak %4.0f MiB | HTML page %4.0f MiB %.3fs (%.1f ms/MiB) peak %4.0f MiB, %.2f pages above the pages'"'"' peak\n",
                        n, pt, pt * 1000 / n, pp / 1024, hs / 1048576, ht, ht * 1000 / n, hp / 1024, (hp - pp) * 1024 / hs }'
done
