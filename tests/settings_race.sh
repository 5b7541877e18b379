#!/usr/bin/env bash
# zolkattach programs that save settings at the same moment. Two that save the same
# setting: the store must parse afterwards and hold one of the two page sizes. Two that
# save different settings: the store must hold both changes.
set -euo pipefail
program=$1
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

# The value of one setting as the program shows it.
setting() {
    "$program" settings | sed -n "s/^$1=//p"
}

for round in $(seq 1 25); do
    "$program" settings --page-size 1111 > /dev/null &
    first=$!
    "$program" settings --page-size 2222 > /dev/null &
    second=$!
    wait $first
    wait $second
    pageSize=$(setting PageSize)
    if [ "$pageSize" != 1111 ] && [ "$pageSize" != 2222 ]; then
        echo "round $round: the store holds page size '$pageSize'" >&2
        exit 1
    fi
done
echo "ok: 25 rounds of two saves of the page size at once"

for round in $(seq 1 25); do
    "$program" settings --page-size 7600 --zip-mode 1 > /dev/null
    "$program" settings --page-size 1234 > /dev/null &
    first=$!
    "$program" settings --zip-mode 2 > /dev/null &
    second=$!
    wait $first
    wait $second
    pageSize=$(setting PageSize)
    zipMode=$(setting ZipMode)
    if [ "$pageSize" != 1234 ] || [ "$zipMode" != 2 ]; then
        echo "round $round: page size '$pageSize' and zip mode '$zipMode'," \
            "not 1234 and 2: a change was lost" >&2
        exit 1
    fi
done
echo "ok: 25 rounds of saves of two different settings at once"
