#!/usr/bin/env bash
# Encodes and decodes files from one byte to 100 MiB with the zolkattach program and
# checks that every file comes back byte for byte.
set -euo pipefail
program=$1
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
trap 'rm -rf "$work"' EXIT

RoundTrip() { # NAME PAGE_SIZE MODE
    local name=$1 pageSize=$2 mode=$3
    rm -rf "$work/out" && mkdir "$work/out"
    "$program" encode -s "$pageSize" -c "$mode" "$work/$name" > "$work/pages.txt"
    # Linux line breaks, as a text copied on Linux has them.
    tr -d '\r' < "$work/pages.txt" | "$program" decode -o "$work/out" > /dev/null
    cmp "$work/$name" "$work/out/$name"
    echo "ok: $name, page size $pageSize, compression $mode"
}

printf 'x' > "$work/one"
head -c 2 /dev/urandom > "$work/two"
head -c 3 /dev/urandom > "$work/three"
head -c 65543 /dev/urandom > "$work/random.bin"
seq 1 200000 > "$work/numbers.txt"
for mode in never always; do
    for pageSize in 1 7 7600; do
        RoundTrip one $pageSize $mode
        RoundTrip two $pageSize $mode
        RoundTrip three $pageSize $mode
    done
    for pageSize in 7 7600 1000000; do
        RoundTrip random.bin $pageSize $mode
        RoundTrip numbers.txt $pageSize $mode
    done
done

head -c 104857600 /dev/urandom > "$work/large.bin"
RoundTrip large.bin 7600 never
rm "$work/large.bin"
{ seq 1 20000000 || true; } | head -c 104857600 > "$work/large.txt"
RoundTrip large.txt 7600 auto
