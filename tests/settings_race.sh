#!/usr/bin/env bash
# Two zolkattach programs that save settings at the same moment: the store must parse
# afterwards and hold one of the two page sizes.
set -euo pipefail
program=$1
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

for round in $(seq 1 25); do
    "$program" settings --page-size 1111 > /dev/null &
    first=$!
    "$program" settings --page-size 2222 > /dev/null &
    second=$!
    wait $first
    wait $second
    pageSize=$("$program" settings | sed -n 's/^PageSize=//p')
    if [ "$pageSize" != 1111 ] && [ "$pageSize" != 2222 ]; then
        echo "round $round: the store holds page size '$pageSize'" >&2
        exit 1
    fi
done
echo "ok: 25 rounds of two saves at once"
