#!/usr/bin/env bash
# Runs zolkattach side by side with the standard tools on the same work and prints the
# ratio of the median times (alternating runs) and each run's peak memory against the size
# of the file.
#   bench/compare.sh [PROGRAM] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/cli/zolkattach}")
rounds=${2:-5}
for tool in pigz gzip md5sum /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"

# Inputs: 100 MiB of random bytes, and 16 MiB of real text (this machine's C++ and Linux
# headers in sorted path order).
head -c 104857600 /dev/urandom > random.bin
{ find /usr/include/c++ /usr/include/linux /usr/include/x86_64-linux-gnu /usr/include/asm-generic \
    -type f 2>/dev/null | LC_ALL=C sort | xargs cat || true; } | head -c 16777216 > text.txt
"$program" encode -c never random.bin > random.pages
"$program" encode -c always text.txt > text.pages
gzip -c text.txt > text.gz
# decode -f: every run after the first replaces the file the run before saved.
mkdir out
# The inputs just written go to disk before anything is timed, so that their writing
# back does not share the processor with the runs.
sync

# Seconds of one run of the command (the shell's microsecond clock: time's own is in
# hundredths) and its peak memory in KiB.
Measure() {
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time.txt" "$@" > /dev/null
    local end=$EPOCHREALTIME
    echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(cat "$work/time.txt")"
}

Median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# NAME GOAL SIZE -- OURS... -- ANCHOR...
Compare() {
    local name=$1 goal=$2 size=$3
    shift 4
    local ours=() anchor=()
    while [ "$1" != "--" ]; do ours+=("$1"); shift; done
    shift
    anchor=("$@")
    : > ours.txt
    : > anchor.txt
    # One untimed run of each first: on a virtual machine the first touch of memory that the
    # host has taken back costs far more than any later one.
    "${ours[@]}" > /dev/null
    "${anchor[@]}" > /dev/null
    sync # what the last comparison (and the warm-up) wrote, likewise
    for _ in $(seq "$rounds"); do
        Measure "${ours[@]}" >> ours.txt
        Measure "${anchor[@]}" >> anchor.txt
    done
    local oursTime anchorTime peak
    oursTime=$(cut -d' ' -f1 ours.txt | Median)
    anchorTime=$(cut -d' ' -f1 anchor.txt | Median)
    peak=$(cut -d' ' -f2 ours.txt | sort -n | tail -1)
    awk -v n="$name" -v o="$oursTime" -v a="$anchorTime" -v g="$goal" -v p="$peak" -v s="$size" \
        'BEGIN { r = o / (a > 0 ? a : 0.001); m = p * 1024 / s;
                 printf "%-44s %6.3fs vs %6.3fs  ratio %5.2f (goal %.1f) %s  memory %4.2f x file (goal 2.5) %s\n",
                        n, o, a, r, g, (r <= g ? "ok" : "OVER"), m, (m <= 2.5 ? "ok" : "OVER") }'
}

randomSize=$(stat -c %s random.bin)
textSize=$(stat -c %s text.txt)
Compare "encode -c never, 100 MiB random / md5sum" 1.3 "$randomSize" -- \
    "$program" encode -c never random.bin -- md5sum random.bin
# pigz takes every processor it sees; zolkattach is made for two cores, so pigz gets two.
Compare "encode -c always, 16 MiB text / pigz -9 -p 2" 1.0 "$textSize" -- \
    "$program" encode -c always text.txt -- pigz -9 -p 2 -c text.txt
Compare "decode random pages / md5sum of the pages" 1.0 "$randomSize" -- \
    "$program" decode -f -o out random.pages -- md5sum random.pages
Compare "decode text pages / gzip -dc" 1.2 "$textSize" -- \
    "$program" decode -f -o out text.pages -- gzip -dc text.gz
cmp random.bin out/random.bin
cmp text.txt out/text.txt

# Recovery pages: writing a tenth more against writing none, and decoding with as many
# consecutive data pages lost as there are recovery pages against decoding all of them.
mkdir recovered pages
"$program" encode -c never -r 10% -o pages random.bin > page-list.txt
recoveryPages=$(grep -l ZOLKRcvM pages/* | wc -l)
awk -v from=5001 -v count="$recoveryPages" 'NR < from || NR >= from + count' page-list.txt |
    xargs cat > lost.pages
sync
Compare "encode -c never -r 10%, 100 MiB / without -r" 1.5 "$randomSize" -- \
    "$program" encode -c never -r 10% random.bin -- "$program" encode -c never random.bin
Compare "decode, 10 % of pages lost in a run / none lost" 2.0 "$randomSize" -- \
    "$program" decode -f -o recovered lost.pages -- "$program" decode -f -o out random.pages
cmp random.bin recovered/random.bin
