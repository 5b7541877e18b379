#!/usr/bin/env bash
# Checks the Debian package as a person installing it would meet it: lintian finds no
# error, it installs, both programs' manual pages render, the completion loads and
# completes, the desktop file and the AppStream metadata pass their validators; then the
# package is removed again. Needs root (dpkg) and replaces an installed zolkattach.
#   tests/package_check.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
Fail() { echo "package_check: $*" >&2; exit 1; }

lintian --fail-on error "$deb"

trap 'dpkg -r zolkattach > /dev/null 2>&1 || true' EXIT
dpkg -i "$deb" > /dev/null
version=$(zolkattach --version)
echo "package_check: installed, $version"
[ -x /usr/bin/zolkattach-gui ] || Fail "zolkattach-gui is not installed"

for page in zolkattach zolkattach-gui; do
    man -l "/usr/share/man/man1/$page.1.gz" 2> /dev/null | grep -q "SYNOPSIS" ||
        Fail "man -l does not render $page(1)"
done

completion=/usr/share/bash-completion/completions/zolkattach
bash -c "source $completion; complete -p zolkattach" > /dev/null || Fail "completion does not load"
completed=$(bash -c "source /usr/share/bash-completion/bash_completion; source $completion
    COMP_WORDS=(zolkattach encode -c ''); COMP_CWORD=3; COMP_LINE='zolkattach encode -c '
    COMP_POINT=\${#COMP_LINE}; _zolkattach; echo \${COMPREPLY[*]}")
[ "$completed" = "auto never always" ] || Fail "-c completes to '$completed'"

desktop-file-validate /usr/share/applications/example.zolk.zolkattach.desktop
appstreamcli validate --no-net /usr/share/metainfo/example.zolk.zolkattach.metainfo.xml > /dev/null
for size in 16 48 256; do
    [ -f "/usr/share/icons/hicolor/${size}x$size/apps/zolkattach.png" ] || Fail "no ${size}px icon"
done
echo "package_check: lintian, manual pages, completion, desktop file and metadata pass"
