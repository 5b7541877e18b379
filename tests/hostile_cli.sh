#!/usr/bin/env bash
# The zolkattach program against what its surroundings do to it: standard output on a full
# disk, signals in the middle of a save, settings stores that are no regular file, and
# files already where a decode saves. Each must end with a clear message and the right
# exit status, and lose nothing.
set -euo pipefail
program=$1
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
trap 'rm -rf "$work"' EXIT
cd "$work"

Fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ExpectFailure MESSAGE COMMAND...: exit status 1 and the message on standard error.
ExpectFailure() {
    local message=$1 status=0
    shift
    "$@" 2> err.txt || status=$?
    [ "$status" -eq 1 ] || Fail "$* exited $status"
    grep -qF -- "$message" err.txt || Fail "$*: '$(cat err.txt)' lacks '$message'"
}

head -c 300000 /dev/urandom > random.bin
"$program" encode random.bin > pages.txt

# Standard output that cannot be written.
full="zolkattach: Cannot write standard output. No space left on device"
ExpectFailure "$full" "$program" encode random.bin > /dev/full
ExpectFailure "$full" "$program" decode -l pages.txt > /dev/full
ExpectFailure "$full" "$program" settings > /dev/full
ExpectFailure "$full" "$program" --version > /dev/full
echo "ok: output on a full disk is a failure"

# Signals while a big file is saved: whenever the signal comes, the folder holds the old
# target or the whole new file, and no temporary file.
head -c 60000000 /dev/urandom > big.bin
"$program" encode -c never big.bin > big.txt
mkdir out
echo old > old.txt
for delay in 0.02 0.05 0.1 0.2 0.4; do
    for signal in INT TERM; do
        cp old.txt out/big.bin
        "$program" decode -f -o out big.txt > /dev/null 2>&1 &
        sleep "$delay"
        kill -s "$signal" $! 2> /dev/null || true
        wait $! || true
        [ -z "$(find out -name '.zolk-*' -print -quit)" ] || Fail "a temporary file is left after SIG$signal"
        cmp -s out/big.bin old.txt || cmp -s out/big.bin big.bin ||
            Fail "the target is neither old nor new after SIG$signal"
    done
done
echo "ok: an interrupted save leaves the old file and nothing else"

# Existing files: never replaced without -f; the same content counts as saved.
mkdir kept && echo precious > kept/random.bin
ExpectFailure "Cannot create file \"kept/random.bin\". File exists" "$program" decode -o kept pages.txt
[ "$(cat kept/random.bin)" = precious ] || Fail "an existing file was replaced"
"$program" decode -f -o kept pages.txt > /dev/null
cmp -s kept/random.bin random.bin || Fail "-f did not replace"
"$program" decode -o kept pages.txt > /dev/null || Fail "the same content is not counted as saved"
echo "ok: existing files are kept unless forced"

# Settings stores that are not a regular file of at most 1 MiB: a clear error, no hang.
mkdir -p config/zolkattach
store=config/zolkattach/user.reg
rm -f "$store" && mkfifo "$store"
ExpectFailure "is not a regular file" timeout 20 "$program" settings
rm "$store" && ln -s /dev/zero "$store"
ExpectFailure "is not a regular file" timeout 20 "$program" settings
rm "$store" && head -c 3000000 /dev/zero | tr '\0' ';' > "$store"
ExpectFailure "is larger than 1 MiB" timeout 20 "$program" settings
# A linked store is written through to its target and stays a link.
rm "$store" && ln -s ../real.reg "$store"
"$program" settings --page-size 1234 > /dev/null
[ -L "$store" ] || Fail "the linked store was replaced by a plain file"
grep -q '"PageSize"=dword:000004d2' config/real.reg || Fail "the link's target lacks the change"
echo "ok: odd settings stores are refused or written through"
