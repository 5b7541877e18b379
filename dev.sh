#!/usr/bin/env bash
# Sets up, builds and runs the project on a Debian 12 machine.
#   ./dev.sh run [ARGS]   install what is missing, build, start the window
#   ./dev.sh test         install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build zlib1g-dev libdeflate-dev libgtest-dev libbenchmark-dev qt6-base-dev
          fonts-wqy-zenhei pigz)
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
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$BUILD_DIR"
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
    ;;
*)
    echo "usage: ./dev.sh run [ARGS] | ./dev.sh test" >&2
    exit 2
    ;;
esac
