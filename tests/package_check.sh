#!/usr/bin/env bash
# Checks the Debian package as a person installing it would meet it: lintian finds no
# error, and with its files unpacked into a throw-away root, the command-line program runs
# and shows its version, both manual pages render, the completion loads and completes, the
# desktop file and the AppStream metadata pass their validators and the icons are there.
# Nothing is installed into the system: a zolkattach the person has installed stays as it is.
#   tests/package_check.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
Fail() { echo "package_check: $*" >&2; exit 1; }

lintian --fail-on error "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
version=$("$root/usr/bin/zolkattach" --version)
[ -n "$version" ] || Fail "zolkattach --version prints nothing"
echo "package_check: unpacked, $version"
[ -x "$root/usr/bin/zolkattach-gui" ] || Fail "zolkattach-gui is not in the package"

# Rendered whole: the last section is there too (a page cut short once shipped its synopsis
# alone).
for page in zolkattach zolkattach-gui; do
    rendered=$(man -l "$root/usr/share/man/man1/$page.1.gz" 2> /dev/null)
    grep -q "SYNOPSIS" <<< "$rendered" && grep -q "SEE ALSO" <<< "$rendered" ||
        Fail "man -l does not render $page(1) whole"
done

completion=$root/usr/share/bash-completion/completions/zolkattach
bash -c "source $completion; complete -p zolkattach" > /dev/null || Fail "completion does not load"
completed=$(bash -c "source /usr/share/bash-completion/bash_completion; source $completion
    COMP_WORDS=(zolkattach encode -c ''); COMP_CWORD=3; COMP_LINE='zolkattach encode -c '
    COMP_POINT=\${#COMP_LINE}; _zolkattach; echo \${COMPREPLY[*]}")
[ "$completed" = "auto never always" ] || Fail "-c completes to '$completed'"

desktop-file-validate "$root/usr/share/applications/example.zolk.zolkattach.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.zolk.zolkattach.metainfo.xml" \
    > /dev/null
for size in 16 48 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/zolkattach.png" ] ||
        Fail "no ${size}px icon"
done
echo "package_check: lintian, manual pages, completion, desktop file and metadata pass"
