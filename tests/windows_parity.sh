#!/usr/bin/env bash
# The Linux and the Windows programs (the latter under Wine) give byte-identical pages for
# the same inputs and options, and each decodes the other's pages to the same files.
#   windows_parity.sh LINUX_PROGRAM WINE_SH WINE_ROOT WINDOWS_PROGRAM
set -euo pipefail
linux=$(realpath "$1")
wine=$(realpath "$2")
root=$(realpath "$3")
windows=$(realpath "$4")
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
trap 'rm -rf "$work"' EXIT
cd "$work"

Windows() {
    "$wine" "$root" "$windows" "$@"
}

# Inputs: binary with 0x1A, CR LF and NUL inside, a Chinese name, text that compresses,
# random bytes, one byte.
printf 'a\x1ab\r\nc\x00d\r\r\n\x1a\n' > binary.bin
printf '中文内容\r\n第二行\n' > 中文名字.txt
seq 1 4000 > numbers.log
head -c 30000 /dev/urandom > random.bin
printf 'x' > one

failed=0
Check() { # WHAT, then the options and the file
    local what=$1
    shift
    "$linux" encode "$@" > linux.txt
    Windows encode "$@" > windows.txt
    if ! cmp -s linux.txt windows.txt; then
        echo "FAIL: $what: the pages differ"
        failed=1
        return
    fi
    local file=${*: -1}
    rm -rf from-linux from-windows
    Windows decode -q -o from-linux linux.txt > /dev/null
    "$linux" decode -q -o from-windows windows.txt > /dev/null
    if [ "$file" != - ] && { ! cmp -s "$file" "from-linux/$file" ||
        ! cmp -s "$file" "from-windows/$file"; }; then
        echo "FAIL: $what: a program did not decode the other's pages to the same file"
        failed=1
        return
    fi
    echo "ok: $what"
}

Check "binary with 0x1A, CR LF and NUL" -s 7600 -c never -r 0 binary.bin
Check "a Chinese name" -s 7600 -c never -r 0 中文名字.txt
Check "compressed" -s 2000 -c always -r 0 numbers.log
Check "recovery pages" -s 3000 -c never -r 3 random.bin
Check "recovery pages by share" -s 1000 -c auto -r 20% random.bin
Check "one byte, small pages" -s 1 -c never -r 0 one

# Standard input: the same pages, named "stdin", from either program.
"$linux" encode -s 5000 -c never -r 0 - < random.bin > linux.txt
Windows encode -s 5000 -c never -r 0 - < random.bin > windows.txt
if cmp -s linux.txt windows.txt; then echo "ok: standard input"; else
    echo "FAIL: standard input: the pages differ"
    failed=1
fi
# Pages read from standard input, with their CR LF line breaks.
rm -rf from-stdin
"$linux" encode -s 7600 -c never -r 0 binary.bin | Windows decode -q -o from-stdin - > /dev/null
if cmp -s binary.bin from-stdin/binary.bin; then echo "ok: pages from standard input"; else
    echo "FAIL: pages from standard input"
    failed=1
fi

# Page files in a folder: the same names and contents.
mkdir -p pages-linux pages-windows
"$linux" encode -q -s 400 -c never -r 0 -o pages-linux numbers.log > /dev/null
Windows encode -q -s 400 -c never -r 0 -o pages-windows numbers.log > /dev/null
if diff -r pages-linux pages-windows > /dev/null; then echo "ok: page files"; else
    echo "FAIL: page files differ"
    failed=1
fi
# Names that Windows takes for a device (CON, nul.txt) or for another name ("a.txt." is
# a.txt): the Linux program's pages of such files are saved by the Windows one as files of
# their own, with a "_" in front of a device's name and in place of a trailing dot.
mkdir -p devices
printf 'console' > devices/CON
printf 'null' > devices/nul.txt
printf 'dotted' > devices/a.txt.
printf 'plain' > devices/a.txt
for name in CON nul.txt a.txt. a.txt; do
    "$linux" encode -s 7600 -c never -r 0 "devices/$name"
done > devices.txt
rm -rf from-devices
if Windows decode -q -o from-devices devices.txt > saved.txt &&
    [ "$(cd from-devices && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "_CON _nul.txt a.txt a.txt_ " ] &&
    [ "$(cat from-devices/_CON from-devices/_nul.txt from-devices/a.txt_ from-devices/a.txt)" = \
        consolenulldottedplain ]; then
    echo "ok: device names and trailing dots"
else
    echo "FAIL: device names and trailing dots: $(ls -A from-devices 2>&1 | tr '\n' ' ')"
    cat saved.txt
    failed=1
fi
exit "$failed"
