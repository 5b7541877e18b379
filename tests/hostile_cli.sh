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

# SIGKILL, which no handler sees, while the big file is read and written ahead into the
# folder: the new file has no name there until it is complete, so nothing is left.
rm -rf out && mkdir out
for delay in 0.02 0.05 0.1 0.2 0.4; do
    "$program" decode -o out big.txt > /dev/null 2>&1 &
    sleep "$delay"
    kill -s KILL $! 2> /dev/null || true
    wait $! 2> /dev/null || true
    left=$(ls -A out)
    [ -z "$left" ] || [ "$left" = big.bin ] || Fail "SIGKILL after ${delay}s left $left"
    [ -z "$left" ] || cmp -s out/big.bin big.bin || Fail "SIGKILL left a part of big.bin"
    rm -f out/big.bin
done
# Standard error a pipe that nobody reads: the program ends by SIGPIPE as it reports an
# incomplete file, after the big file was written ahead, and leaves nothing behind.
"$program" encode -c never -s 100000 -o quarters random.bin > /dev/null
cat big.txt quarters/random.bin.page-001.txt > mixed.txt
status=$(python3 -c '
import os, subprocess, sys
reading, writing = os.pipe()
os.close(reading)
print(subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=writing).returncode)
' "$program" decode -o out mixed.txt)
[ "$status" = -13 ] || Fail "decode with a closed standard error ended with $status, not by SIGPIPE"
[ -z "$(ls -A out)" ] || Fail "SIGPIPE left $(ls -A out)"
echo "ok: SIGKILL and SIGPIPE leave nothing in the folder"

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

# Inputs without end: a device is refused by name before it is read, and a stream stops at
# 512 MiB of text, long before the machine's memory runs out.
notext="Not a regular file or a pipe"
ExpectFailure "\"/dev/zero\". $notext" timeout 20 "$program" decode /dev/zero
ExpectFailure "\"/dev/urandom\". $notext" timeout 20 "$program" decode -l pages.txt /dev/urandom \
    > /dev/null
limit="\"stdin\": text longer than 512 MiB; a thread's text is never that long"
if [ -x /usr/bin/time ]; then
    ExpectFailure "$limit" timeout 120 /usr/bin/time -v -o time.txt "$program" decode - < /dev/zero
    peak=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' time.txt)
    [ -n "$peak" ] && [ "$peak" -lt 1000000 ] || Fail "decode - </dev/zero took $peak KB at its peak"
    echo "ok: decode - </dev/zero stopped with $peak KB at its peak"
else
    ExpectFailure "$limit" timeout 120 "$program" decode - < /dev/zero
fi
ExpectFailure "zolkattach: Cannot read standard input. Bad file descriptor" "$program" decode <&-
mkfifo pipe
cat pages.txt > pipe &
"$program" decode -l pipe | grep -q "^random.bin" || Fail "a named pipe is not read"
wait $!
echo "ok: devices are refused and streams stop at their limit"

# Standard input that encode copies into a folder of its own: the folder goes whether the
# input is refused or a signal ends the program while it copies or encodes.
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
ExpectFailure "zolkattach: Cannot read standard input. Bad file descriptor" "$program" encode - <&-
head -c 104857601 /dev/zero > over.bin
ExpectFailure "File too large: more than 100 MiB" "$program" encode - < over.bin
[ -z "$(ls -A "$TMPDIR")" ] || Fail "a refused standard input left $(ls "$TMPDIR")"
for delay in 0.05 0.2 0.5 1; do
    for signal in INT TERM HUP; do
        "$program" encode -c always - < big.bin > /dev/null 2>&1 &
        sleep "$delay"
        kill -s "$signal" $! 2> /dev/null || true
        wait $! 2> /dev/null || true
        [ -z "$(ls -A "$TMPDIR")" ] || Fail "encode - left $(ls "$TMPDIR") after SIG$signal"
    done
done
unset TMPDIR
echo "ok: the copy of standard input goes whatever ends the encoding"

# A folder of pages holds one encoding per name: the pages of an earlier one go.
"$program" encode -s 1000 -o paged random.bin > /dev/null
echo "not a page" > paged/random.bin.page-01.txt
"$program" encode -o paged random.bin > /dev/null
cat paged/random.bin.page-???.txt | "$program" decode -l > listed.txt 2> err.txt ||
    Fail "the pages of two encodings mix: $(cat err.txt)"
[ -f paged/random.bin.page-01.txt ] || Fail "a file that is no page was removed"
echo "ok: encoding again into a folder leaves no page of the earlier encoding"
