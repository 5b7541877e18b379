#!/usr/bin/env bash
# The Windows installer under Wine, in a copy of the tests' Wine prefix: a silent install
# puts the programs in Program Files, where they run, the Start-menu folder and the entry
# of the list of installed programs; a silent uninstall takes all of it away again and
# leaves the person's settings as they were.
#   windows_installer.sh WINE_SH WINE_ROOT SETUP   (WINE_ROOT holds the prefix "wine")
set -euo pipefail
wine=$(realpath "$1")
prefix=$(realpath "$2")/wine
setup=$(realpath "$3")
work=$(mktemp -d)
export WINEPREFIX=$work/wine
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
cp -a "$prefix" "$WINEPREFIX"

Wine() { "$wine" "$work" "$@"; }
folder="$WINEPREFIX/drive_c/Program Files/ZOLK attachment"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZOLK附件工具"
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZOLK attachment'
settingKey='HKCU\Software\ZOLK attachment\setting'
failed=0
Check() { # WHAT, then a command that holds when it is so
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else
        echo "FAIL: $what"
        failed=1
    fi
}
# A registry key as text (UTF-8, LF), or nothing when it does not exist.
Key() {
    rm -f "$work/key.reg"
    Wine reg export "$1" 'Z:'"$(echo "$work/key.reg" | tr / '\\')" /y > /dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r'
}
Has() { grep -qxF "$2" <<< "$1"; }

Wine "$setup" /S
version=$(Wine 'C:\Program Files\ZOLK attachment\zolkattach.exe' --version | tr -d '\r')
Check "the installed command line runs ($version)" test "${version%% *}" = zolkattach
Check "the manual and the licence are installed" \
    test -s "$folder/zolkattach.txt" -a -s "$folder/LICENCE.txt"
Check "the Start menu holds the uninstaller" test -s "$menu/卸载 ZOLK附件工具.lnk"
# The window is in the installer once the build has it.
if [ -e "$folder/zolkattach-gui.exe" ]; then
    Check "the Start menu holds the window" \
        grep -qF zolkattach-gui.exe <(strings -e l "$menu/ZOLK附件工具.lnk")
else
    echo "note: the installer holds no window, the Start menu none"
fi
entry=$(Key "$uninstallKey")
# The figures of the version resource, as the programs carry them.
resource=$(strings -e l "$folder/zolkattach.exe" | grep -A1 -xE 'CompanyName|ProductVersion')
publisher=$(grep -A1 -x CompanyName <<< "$resource" | tail -1)
productVersion=$(grep -A1 -x ProductVersion <<< "$resource" | tail -1)
location='C:\\Program Files\\ZOLK attachment'
for value in '"DisplayName"="ZOLK附件工具"' "\"DisplayVersion\"=\"$productVersion\"" \
    "\"Publisher\"=\"$publisher\"" "\"InstallLocation\"=\"$location\"" \
    "\"UninstallString\"=\"\\\"$location\\\\uninstall.exe\\\"\"" \
    "\"QuietUninstallString\"=\"\\\"$location\\\\uninstall.exe\\\" /S\"" \
    '"NoModify"=dword:00000001' '"NoRepair"=dword:00000001'; do
    Check "the list of installed programs has $value" Has "$entry" "$value"
done
size=$(sed -n 's/^"EstimatedSize"=dword://p' <<< "$entry")
Check "its estimated size is the files' ($((16#${size:-0})) KiB)" \
    test "$((16#${size:-0}))" -ge "$(($(du -sk "$folder" | cut -f1) / 2))"

# The person's settings, written by the installed program.
Wine 'C:\Program Files\ZOLK attachment\zolkattach.exe' settings --page-size 5000 > /dev/null
Check "the settings are stored" Has "$(Key "$settingKey")" '"PageSize"=dword:00001388'

# The uninstaller hands over to a copy of itself and ends at once; the copy takes the
# folder away last.
Wine 'C:\Program Files\ZOLK attachment\uninstall.exe' /S
for _ in $(seq 1 300); do
    [ -e "$folder" ] || break
    sleep 0.1
done
Check "uninstalling takes the folder away" test ! -e "$folder"
Check "uninstalling takes the Start-menu folder away" test ! -e "$menu"
Check "uninstalling takes the entry of the list away" test -z "$(Key "$uninstallKey")"
Check "uninstalling leaves the settings" Has "$(Key "$settingKey")" '"PageSize"=dword:00001388'
exit "$failed"
