#!/usr/bin/env bash
# The Windows demo window under Wine, on a virtual X display of its own (xvfb-run): starts the demo
# on the sample drives, reads its window back with window-probe, compares the texts with those of
# the Linux window, keeps a screenshot, closes the window and expects exit status 0.
#   run-window-test.sh WINE DEMO.exe PROBE.exe EXPECTED.txt ARTEFACT_DIR
# Wine runs in a prefix of its own (ARTEFACT_DIR/wine-prefix-window), whose Wine draws a Windows
# desktop of 800x700 into the X display; it starts as a copy of OVIX_SHARED_WINEPREFIX when that
# exists, which saves Wine's first start.
set -euo pipefail
wine=$1 demo=$2 probe=$3 expected=$4 artefacts=$5
title="OvixSmart demo application"

if [ "${OVIX_WINDOW_TEST_DISPLAY:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env OVIX_WINDOW_TEST_DISPLAY=1 bash "$0" "$@"
fi

export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX=$artefacts/wine-prefix-window
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  if [ -f "${OVIX_SHARED_WINEPREFIX:-}/system.reg" ]; then
    cp -a "$OVIX_SHARED_WINEPREFIX" "$WINEPREFIX"
  else
    "$wine" wineboot --init >/dev/null 2>&1 || true
  fi
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x700 /f >/dev/null 2>&1
fi

work=$(mktemp -d)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

"$wine" "$demo" --sample &
demo_pid=$!

"$wine" "$probe" wait "$title" 120 | tr -d '\r' > "$work/window" || fail "the demo's window did not appear"
read -r _ left top right bottom < "$work/window"
echo "window at $left,$top to $right,$bottom"

# The lists and the status line for every drive, selected in turn by the list's selection message.
"$wine" "$probe" dump "$title" 0 | tr -d '\r' > "$work/window.txt" || fail "the window could not be read"
cp "$work/window.txt" "$artefacts/window-under-wine.txt"
if ! diff -u "$expected" "$work/window.txt"; then
  fail "the window's texts differ from the Linux window's ($expected)"
fi
echo "the window shows the texts of the Linux window"

# The window with drive 0 selected, cut out of the virtual desktop.
sleep 1
import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$artefacts/demo-windows.png" \
  || fail "no screenshot"
echo "screenshot: $artefacts/demo-windows.png"

"$wine" "$probe" close "$title" || fail "WM_CLOSE could not be sent"
status=0
wait "$demo_pid" || status=$?
demo_pid=
[ "$status" = 0 ] || fail "the demo ended with status $status after WM_CLOSE"
echo "closed by WM_CLOSE, exit status 0"
