#!/usr/bin/env bash
# Builds zolkattach.exe (and zolkattach-gui.exe, the window, when the build has it) for
# 64-bit Windows on Debian 12 with mingw-w64, their zip and their installer.
#   windows/build.sh [OUT_DIR]     (default build-windows; the zip is
#                                   OUT_DIR/zolkattach-VERSION-windows-x86_64.zip, the
#                                   installer OUT_DIR/zolkattach-VERSION-setup.exe)
# libdeflate, ISA-L's portable erasure code, gumbo, curl (Schannel, the system's TLS, and no
# certificate path of this machine's baked in) and GoogleTest are built for Windows from
# Debian's source packages, fetched with a sources list of the build's own, once per build
# folder; zlib is Debian's mingw-w64 build. The GBK tables come from the building machine's
# glibc. Then CMake builds the program and its tests with windows/mingw-w64.cmake.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$(realpath -m "${1:-$root/build-windows}")
mkdir -p "$out"
cd "$out"
jobs=${ZOLK_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
cc=$host-gcc-posix
deps=$out/deps
toolchain=$here/mingw-w64.cmake

# Debian's sources of the libraries, once.
Fetch() {
    local apt=(-o Dir::Etc::SourceList="$out/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o Dir::State::Lists="$out/apt/lists" -o Dir::Cache="$out/apt/cache")
    mkdir -p apt/lists/partial apt/cache/archives/partial src
    local mirror
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2> /dev/null)
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "${mirror:-http://deb.debian.org/debian} bookworm main" > apt/sources.list
    apt-get "${apt[@]}" -qq update
    (cd src && apt-get "${apt[@]}" -qq source --download-only libdeflate libisal gumbo-parser \
        curl googletest 2> /dev/null)
    # Unpacked with Debian's own patches (curl's security fixes among them).
    for name in libdeflate libisal gumbo-parser curl googletest; do
        rm -rf "src/$name"
        dpkg-source --no-check -x src/"${name}"_*.dsc "src/$name" > /dev/null
    done
}

# Each library's C sources into a static library for Windows.
Library() {
    local name=$1 include=$2
    shift 2
    rm -rf "$out/obj/$name"
    mkdir -p "$out/obj/$name"
    printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
        '"$5" -O2 -I"$1" -c "$2" -o "$4/obj/$3/$(echo "$2" | tr / _).o"' _ "$include" {} "$name" "$out" "$cc"
    rm -f "$deps/lib/lib$name.a"
    $host-ar rcs "$deps/lib/lib$name.a" "$out"/obj/"$name"/*.o
}

# A library with a CMake build of its own, installed into deps.
CMakeLibrary() {
    local name=$1
    shift
    cmake -S "src/$name" -B "obj/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$deps" \
        -DBUILD_SHARED_LIBS=OFF "$@" > "obj/$name.log"
    cmake --build "obj/$name" -j "$jobs" >> "obj/$name.log"
    cmake --install "obj/$name" >> "obj/$name.log"
}

if [ ! -f deps/done ]; then
    [ -d src/googletest ] || Fetch
    mkdir -p deps/lib/pkgconfig deps/include/isa-l obj
    (cd src/libdeflate && Library deflate . lib/*.c lib/x86/*.c)
    (cd src/libisal && Library isal include erasure_code/ec_base.c erasure_code/ec_base_aliases.c)
    (cd src/gumbo-parser && Library gumbo src src/*.c)
    cp src/libdeflate/libdeflate.h src/gumbo-parser/src/gumbo.h src/gumbo-parser/src/tag_enum.h deps/include/
    cp src/libisal/include/*.h deps/include/isa-l/
    printf '%s\n' "prefix=$deps" 'Name: gumbo' 'Description: HTML5 parser' 'Version: 0.10.1' \
        'Cflags: -I${prefix}/include' 'Libs: -L${prefix}/lib -lgumbo' > deps/lib/pkgconfig/gumbo.pc
    # Only what the thread walk uses: HTTP and HTTPS through Schannel, cookies, gzip.
    CMakeLibrary curl -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON \
        -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
        -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON \
        -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF
    CMakeLibrary googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
    touch deps/done
fi

# The GBK tables' generator, built for this machine: it reads them off its glibc.
[ -x GbkTableGen ] || g++ -O2 -std=c++20 "$root/platform/tools/GbkTableGen.cpp" -o GbkTableGen

# ZOLK_LINUX_CLI, the Linux program, adds the test that both give the same pages.
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZOLK_WINDOWS_DEPS="$deps" \
    -DZOLK_GBK_TABLE_GEN="$out/GbkTableGen" -DZOLK_WITH_GUI=OFF -DZOLK_BENCH=OFF \
    -DZOLK_LINUX_CLI="${ZOLK_LINUX_CLI:-}" > /dev/null
# The Wine prefix of the tests, made once before test programs start in it side by side,
# with WenQuanYi Zen Hei standing in for the Chinese fonts and the dialog font, which
# Wine has not: Chinese glyphs then show in the window and its dialogs. The registry file
# is UTF-16, as regedit reads it whatever this machine's locale.
if [ ! -f "$out/cmake/wine/fonts.done" ]; then
    "$here/wine.sh" "$out/cmake" wineboot -i > /dev/null 2>&1
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        for key in 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            'HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements'; do
            printf '[%s]\r\n' "$key"
            for font in 宋体 SimSun 新宋体 NSimSun 微软雅黑 'Microsoft YaHei' 'MS Shell Dlg' \
                'MS Shell Dlg 2'; do
                printf '"%s"="WenQuanYi Zen Hei"\r\n' "$font"
            done
            printf '\r\n'
        done
    } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$out/cmake/fonts.reg"
    "$here/wine.sh" "$out/cmake" regedit /S 'Z:'"$(echo "$out/cmake/fonts.reg" | tr / '\\')"
    WINEPREFIX="$out/cmake/wine" wineserver -k
    touch "$out/cmake/wine/fonts.done"
fi
cmake --build "$out/cmake" -j "$jobs" --target zolkattach zolkattach-gui
gui=$out/cmake/win32/zolkattach-gui.exe

# The zip: the programs (without their debugging information), the manual as text and the
# licence, with Windows line breaks.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/cmake/CMakeCache.txt")
stage=$out/zip/zolkattach-$version-windows-x86_64
rm -rf "$out/zip"
mkdir -p "$stage"
$host-strip -o "$stage/zolkattach.exe" "$out/cmake/cli/zolkattach.exe"
[ -z "$gui" ] || $host-strip -o "$stage/zolkattach-gui.exe" "$gui"
scdoc < "$root/packaging/zolkattach.1.scd" > "$out/zip/zolkattach.1"
# Unhyphenated, so that an option is never cut in two.
groff -man -Tutf8 -rHY=0 -rLL=78n "$out/zip/zolkattach.1" 2> /dev/null | col -bx |
    sed 's/$/\r/' > "$stage/zolkattach.txt"
[ -s "$stage/zolkattach.txt" ] || { echo "windows/build.sh: the manual came out empty" >&2; exit 1; }
sed 's/$/\r/' "$root/packaging/copyright" > "$stage/LICENCE.txt"
zip="$out/zolkattach-$version-windows-x86_64.zip"
rm -f "$zip"
(cd "$out/zip" && zip -qr -X "$zip" "zolkattach-$version-windows-x86_64")

# The installer of the same files, with the publisher and version of the programs' version
# resource and the licence's copyright.
rc=$out/cmake/cli/zolkattach.rc
publisher=$(sed -n 's/.*VALUE "CompanyName", "\(.*\)"/\1/p' "$rc")
product_version=$(sed -n 's/.*VALUE "ProductVersion", "\(.*\)"/\1/p' "$rc")
copyright=$(sed -n 's/^Copyright: //p' "$root/packaging/copyright" | head -1)
setup=$out/zolkattach-$version-setup.exe
rm -f "$out"/zolkattach-*-setup.exe
makensis -INPUTCHARSET UTF8 -NOCD -V2 -DVERSION="$product_version" -DPUBLISHER="$publisher" \
    -DCOPYRIGHT="$copyright" -DSTAGE="$stage" -DOUTFILE="$setup" \
    -DSIZE_KB="$(du -sk "$stage" | cut -f1)" \
    ${gui:+-DGUI} "$here/zolkattach.nsi" > "$out/makensis.log" ||
    { cat "$out/makensis.log" >&2; exit 1; }
echo "$zip"
echo "$setup"
