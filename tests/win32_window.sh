#!/usr/bin/env bash
# Runs the Win32 window's test program under Wine on an X display of its own (Xvfb at
# 1024 x 768), as Wine draws windows only on a display.
#   tests/win32_window.sh WINE_SH BUILD_DIR TEST.exe [ARGS]
set -euo pipefail
wine_sh=$1
shift
exec xvfb-run -a -s "-screen 0 1024x768x24" env ZOLK_WINE_DISPLAY=1 "$wine_sh" "$@"
