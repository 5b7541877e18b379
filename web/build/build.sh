#!/usr/bin/env bash
# Builds the web page: the codec compiled to WebAssembly with Debian's emscripten, run in a
# worker behind one HTML file that also works from file://. The libraries come first; then
# CMake builds the module and the page with the "web" preset (CMakePresets.json).
#   web/build/build.sh [OUT_DIR]      (default build-web; the page is OUT_DIR/zolkattach.html)
# zlib, libdeflate and ISA-L are built for the web from Debian's source packages, fetched
# with a sources list of the build's own; the GBK tables come from the building machine's
# glibc. The codec's x86 kernels stay out and its helper threads are turned off.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
out=$(realpath -m "${1:-$root/build-web}")
mkdir -p "$out"
cd "$out"
export NODE_PATH=/usr/share/nodejs # Debian's emcc finds its Node.js modules there
jobs=${ZOLK_JOBS:-$(nproc)} # ZOLK_JOBS: at most this many at once

# Debian's sources of the libraries, once.
Fetch() {
    local apt=(-o Dir::Etc::SourceList="$out/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o Dir::State::Lists="$out/apt/lists" -o Dir::Cache="$out/apt/cache")
    mkdir -p apt/lists/partial apt/cache/archives/partial src
    # The same mirror as the system's own packages come from.
    local mirror
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2> /dev/null)
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "${mirror:-http://deb.debian.org/debian} bookworm main" > apt/sources.list
    apt-get "${apt[@]}" -qq update
    (cd src && apt-get "${apt[@]}" -qq source --download-only zlib libdeflate libisal 2> /dev/null)
    for name in zlib libdeflate libisal; do
        mkdir -p "src/$name"
        tar xf src/"${name}"_*.orig.tar.* -C "src/$name" --strip-components=1
    done
}

# Each library's C sources into a static library for the web.
Library() {
    local name=$1 include=$2
    shift 2
    mkdir -p "$out/obj/$name"
    printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
        'emcc -O2 -I"$1" -c "$2" -o "$4/obj/$3/$(echo "$2" | tr / _).o"' _ "$include" {} "$name" "$out"
    emar rcs "$out/lib/lib$name.a" "$out"/obj/"$name"/*.o
}

if [ ! -f lib/libisal.a ]; then
    [ -d src/libisal ] || Fetch
    mkdir -p lib include/isa-l
    (cd src/zlib && Library z . adler32.c compress.c crc32.c deflate.c infback.c inffast.c \
        inflate.c inftrees.c trees.c uncompr.c zutil.c)
    (cd src/libdeflate && Library deflate . lib/*.c)
    (cd src/libisal && Library isal include erasure_code/ec_base.c erasure_code/ec_base_aliases.c)
    cp src/zlib/zlib.h src/zlib/zconf.h src/libdeflate/libdeflate.h include/
    cp src/libisal/include/*.h include/isa-l/
fi

# The GBK tables' generator, built for this machine: it reads them off its glibc.
g++ -O2 -std=c++20 "$root/platform/tools/GbkTableGen.cpp" -o GbkTableGen

# The module and the page, by CMake with Emscripten's toolchain (the "web" preset).
cmake --preset web -S "$root" -B "$out/cmake" -DZOLK_WEB_DEPS="$out" \
    -DZOLK_GBK_TABLE_GEN="$out/GbkTableGen" > /dev/null
cmake --build "$out/cmake" -j "$jobs"
cp "$out/cmake/web/zolk-module.js" "$out/cmake/web/zolkattach.html" "$out/cmake/web/zolkattach-sw.js" "$out/"
echo "$out/zolkattach.html"
