#!/usr/bin/env bash
# An interrupt (Ctrl+C: Wine hands SIGINT to the program as the console's CTRL_C_EVENT) at
# any moment of a decode into a folder leaves either the whole file or nothing there: the
# file being written ahead goes with the program. The interrupts fall at fractions of the
# time a whole run takes, so that some of them cut the writing.
#   windows_interrupt.sh PROGRAM   (zolkattach.exe behind a script that execs Wine on it)
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 60000000 /dev/urandom > big.bin
"$program" encode -c never -r 0 -s 7600 big.bin > pages.txt
# The prefix's services run now: an interrupt falls on the program, never on their start.
export ZOLK_WINE_BOOTED=1

start=$(date +%s%N)
"$program" decode -q -o "$work/out" "$work/pages.txt" > /dev/null
whole=$((($(date +%s%N) - start) / 1000000))
cmp big.bin out/big.bin
failed=0
cut=0
# A second pass when no interrupt of the first fell while a file was written.
for pass in 1 2; do
    for percent in $(seq 25 5 95); do
        rm -rf out
        "$program" decode -q -o "$work/out" "$work/pages.txt" > /dev/null 2>&1 &
        runner=$!
        sleep "$(awk "BEGIN { print $whole * $percent / 100000 }")"
        writing=$(ls -A out 2> /dev/null | grep -c '^\.zolk-' || true)
        kill -INT "$runner" 2> /dev/null || true # the script and Wine exec: the program's own
        status=0
        wait "$runner" || status=$?
        left=$(ls -A out 2> /dev/null || true)
        if [ -z "$left" ]; then
            [ "$status" -ne 0 ] && [ "$writing" -gt 0 ] && cut=$((cut + 1))
        elif [ "$left" != big.bin ] || ! cmp -s big.bin out/big.bin; then
            echo "FAIL: an interrupt at $percent% left: $left"
            failed=1
        fi
    done
    [ "$cut" -gt 0 ] && break
done
echo "a whole run: $whole ms; runs cut while a file was written, leaving nothing: $cut"
if [ "$cut" -eq 0 ]; then
    echo "FAIL: no interrupt fell while a file was written"
    failed=1
fi
exit "$failed"
