#!/usr/bin/env bash
# Sets up, builds and runs the project on a Debian 12 machine.
#   ./dev.sh run [ARGS]   install what is missing, build, start the window
#   ./dev.sh test         install what is missing, build, run every test; the Windows
#                         build's under Wine; then again under AddressSanitizer and
#                         UndefinedBehaviorSanitizer, and each fuzz target for a short while
#   ./dev.sh quick        build and run the tests once, nothing else: the loop while
#                         changing code (the full check is ./dev.sh test)
#   ./dev.sh fuzz TARGET SECONDS   run one fuzz target longer (see fuzz/)
#   ./dev.sh package      install what is missing, build, make the Debian package
#                         (build/zolkattach_VERSION_ARCH.deb)
#   ./dev.sh web          install what is missing, build the web page
#                         (build-web/zolkattach.html)
#   ./dev.sh windows      install what is missing, cross-build the programs for Windows, their
#                         zip and their installer (build-windows/zolkattach-VERSION-windows-
#                         x86_64.zip, build-windows/zolkattach-VERSION-setup.exe)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build zlib1g-dev libdeflate-dev libgtest-dev libbenchmark-dev qt6-base-dev
          fonts-wqy-zenhei pigz clang libclang-rt-14-dev libisal-dev qt6-translations-l10n
          scdoc librsvg2-bin dpkg-dev lintian desktop-file-utils appstream bash-completion man-db
          emscripten chromium time libcurl4-openssl-dev libgumbo-dev pkg-config
          g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 zip nsis xvfb xauth)
FUZZ_TARGETS=(CollectFuzz BlockFuzz TextCodecFuzz DecompressFuzz StoreFuzz PageSizeFuzz ThreadFuzz
              EncodeFuzz RecoveryFuzz NextLinkFuzz ReplyFormFuzz TypedSettingsFuzz LoginPageFuzz)
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
BUILD_DIR=build

InstallMissing() {
    local missing=() package
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

Build() {
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLK_PACKAGE=ON
    cmake --build "$BUILD_DIR"
}

# The Debian package of what Build made; prints its path.
Package() {
    rm -f "$BUILD_DIR"/zolkattach_*.deb
    (cd "$BUILD_DIR" && cpack -G DEB > cpack.log) || { cat "$BUILD_DIR/cpack.log" >&2; return 1; }
    ls "$BUILD_DIR"/zolkattach_*.deb
}

# The whole suite once more with the sanitizers on; any report fails it.
SanitizedTests() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZOLK_SANITIZE=address,undefined
    cmake --build build-asan
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure -j 2
}

BuildFuzzers() {
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZOLK_FUZZ=ON -DZOLK_SANITIZE=address,undefined -DZOLK_WITH_GUI=OFF -DBUILD_TESTING=OFF
    cmake --build build-fuzz --target "${FUZZ_TARGETS[@]}"
}

# The web page, and puppeteer-core (from the npm registry, for Debian's Chromium) and axe's
# accessibility rules to test it.
PUPPETEER_VERSION=26.1.0
AXE_PUPPETEER_VERSION=4.11.0
AXE_CORE_VERSION=4.11.4
BuildWeb() {
    web/build/build.sh build-web
}

# The programs for Windows (mingw-w64), their zip and installer; their tests run under Wine.
BuildWindows() {
    ZOLK_JOBS=${ZOLK_JOBS:-$(nproc)} ZOLK_LINUX_CLI=$PWD/$BUILD_DIR/cli/zolkattach \
        windows/build.sh build-windows
}

TestWindows() {
    cmake --build build-windows/cmake ${ZOLK_JOBS:+-j "$ZOLK_JOBS"}
    ctest --test-dir build-windows/cmake --output-on-failure -j 2
    # The tests' own Wine server, when it still runs.
    WINEPREFIX=$PWD/build-windows/cmake/wine wineserver -k 2> /dev/null || true
    # The installer that BuildWindows made, installed and uninstalled in a copy of the prefix.
    tests/windows_installer.sh windows/wine.sh build-windows/cmake build-windows/zolkattach-*-setup.exe
}

TestWeb() {
    local node_modules=build-web/node_modules
    if [ ! -d "$node_modules/puppeteer-core" ] || [ ! -d "$node_modules/@axe-core/puppeteer" ]; then
        # @axe-core/puppeteer names the whole of puppeteer as its peer, which would fetch a
        # browser of its own: its peers are left out (puppeteer-core drives Debian's Chromium).
        PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix build-web --no-audit --no-fund --silent \
            --legacy-peer-deps "puppeteer-core@$PUPPETEER_VERSION" \
            "@axe-core/puppeteer@$AXE_PUPPETEER_VERSION" "axe-core@$AXE_CORE_VERSION"
    fi
    # The codec's own tests, as the page runs it (WebAssembly, no helper threads).
    node --no-experimental-fetch build-web/cmake/web/web-codec-tests.js --gtest_brief=1
    # The page's test, one file per area over a shared harness, beside the packages it takes.
    rm -rf build-web/page
    cp -r web/tests/page_test.mjs web/tests/page build-web/
    local work
    work=$(mktemp -d)
    node build-web/page_test.mjs build-web/zolkattach.html "$BUILD_DIR/cli/zolkattach" "$work"
    rm -rf "$work"
    # The bookmarklet on the fake forum, its copied thread decoded by the command line.
    cp web/tests/bookmarklet_test.mjs build-web/
    work=$(mktemp -d)
    node build-web/bookmarklet_test.mjs build-web/zolkattach.html tests/fake_forum.py \
        "$BUILD_DIR/cli/zolkattach" "$work"
    rm -rf "$work"
    # The 自动发帖 bookmarklet posting to the fake forum that takes replies, its thread walked
    # back by the command line.
    cp web/tests/poster_test.mjs build-web/
    work=$(mktemp -d)
    node build-web/poster_test.mjs build-web/zolkattach.html web/tests/post_forum.py tests \
        "$BUILD_DIR/cli/zolkattach" "$work"
    rm -rf "$work"
}

# Runs one target from its seed corpus (copied, so the repository stays as it is). A
# finding stops it with a non-zero status and leaves the input in build-fuzz/findings.
RunFuzzer() {
    local target=$1 seconds=$2 corpus
    corpus=$(mktemp -d)
    cp fuzz/corpus/"$target"/* "$corpus"/
    mkdir -p build-fuzz/findings
    local status=0
    build-fuzz/fuzz/"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix=build-fuzz/findings/"$target"- -print_final_stats=1 "$corpus" \
        > build-fuzz/"$target".log 2>&1 || status=$?
    grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|check failed|Test unit written' \
        build-fuzz/"$target".log || true
    rm -rf "$corpus"
    return "$status"
}

case "${1:-}" in
run)
    shift
    InstallMissing
    Build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "dev.sh: no display to show the window on (DISPLAY is not set)" >&2
        exit 1
    fi
    exec "$BUILD_DIR/ui/zolkattach-gui" "$@"
    ;;
test)
    InstallMissing
    Build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j 2
    BuildWindows
    TestWindows
    SanitizedTests
    BuildFuzzers
    for target in "${FUZZ_TARGETS[@]}"; do
        echo "fuzzing $target for $FUZZ_SECONDS s"
        RunFuzzer "$target" "$FUZZ_SECONDS"
    done
    tests/package_check.sh "$(Package)"
    BuildWeb
    TestWeb
    ;;
quick)
    Build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j 2
    ;;
web)
    InstallMissing
    BuildWeb
    ;;
windows)
    InstallMissing
    BuildWindows
    ;;
package)
    InstallMissing
    Build
    Package
    ;;
fuzz)
    InstallMissing
    BuildFuzzers
    RunFuzzer "${2:?target}" "${3:-3600}"
    ;;
*)
    echo "usage: ./dev.sh run [ARGS] | ./dev.sh test | ./dev.sh quick |" \
        "./dev.sh fuzz TARGET [SECONDS] | ./dev.sh package | ./dev.sh web | ./dev.sh windows" >&2
    exit 2
    ;;
esac
