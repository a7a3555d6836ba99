#!/usr/bin/env bash
# The Windows demo window under Wine, on a virtual X display of its own (xvfb-run): starts the demo
# on the sample drives, reads its window back with window-probe, compares the texts with those of
# the Linux window, keeps a screenshot, closes the window and expects exit status 0. Then starts it
# once more on a screen of 144 DPI, where the window must open 1.5 times as large.
#   run-window-test.sh WINE DEMO.exe PROBE.exe EXPECTED.txt ARTEFACT_DIR
# Wine runs in a prefix of its own (ARTEFACT_DIR/wine-prefix-window), whose Wine draws a Windows
# desktop of 800x700 into the X display; it starts as a copy of OVIX_SHARED_WINEPREFIX when that
# exists, which saves Wine's first start.
set -euo pipefail
wine=$1 demo=$2 probe=$3 expected=$4 artefacts=$5
title="OvixSmart demo application"
desktop_width=800 desktop_height=700

if [ "${OVIX_WINDOW_TEST_DISPLAY:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env OVIX_WINDOW_TEST_DISPLAY=1 bash "$0" "$@"
fi

export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX=$artefacts/wine-prefix-window
wineserver=$(dirname "$wine")/wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  if [ -f "${OVIX_SHARED_WINEPREFIX:-}/system.reg" ]; then
    cp -a "$OVIX_SHARED_WINEPREFIX" "$WINEPREFIX"
  else
    "$wine" wineboot --init >/dev/null 2>&1 || true
  fi
fi

work=$(mktemp -d)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Sets the screen's DPI and the desktop's size, which Wine reads when it starts. `wine reg` starts Wine
# itself, and with it the desktop as the keys were before: on a fresh prefix, none, so that
# windows would go straight onto the X display's root. So the prefix's server is stopped
# afterwards, and the next program starts a Wine that reads the keys.
configure_wine() {
  local dpi=$1 size=$2
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}

# Starts the demo and waits for its window: sets left, top, right, bottom (its frame on the
# screen), client_width, client_height, and the size of the screen it is on.
start_demo() {
  "$wine" "$demo" --sample &
  demo_pid=$!
  "$wine" "$probe" wait "$title" 120 | tr -d '\r' > "$work/window" || fail "the demo's window did not appear"
  read -r _ left top right bottom _ client_width client_height _ screen_width screen_height < "$work/window"
  echo "window at $left,$top to $right,$bottom, client area ${client_width}x${client_height}," \
    "on a screen of ${screen_width}x${screen_height}"
}

close_demo() {
  "$wine" "$probe" close "$title" || fail "WM_CLOSE could not be sent"
  local status=0
  wait "$demo_pid" || status=$?
  demo_pid=
  [ "$status" = 0 ] || fail "the demo ended with status $status after WM_CLOSE"
  echo "closed by WM_CLOSE, exit status 0"
}

configure_wine 96 "${desktop_width}x${desktop_height}"
start_demo
# In Wine's desktop, windows have the caption and frame that Wine draws; on the bare root of the
# X display they would have none, as no window manager runs there.
if [ "$screen_width" != "$desktop_width" ] || [ "$screen_height" != "$desktop_height" ]; then
  fail "the demo is not in Wine's desktop of ${desktop_width}x${desktop_height}: its screen is ${screen_width}x${screen_height}"
fi
if [ "$left" -lt 0 ] || [ "$top" -lt 0 ] || [ "$right" -gt "$desktop_width" ] || [ "$bottom" -gt "$desktop_height" ]; then
  fail "the window lies outside the desktop of ${desktop_width}x${desktop_height}"
fi
[ "$((right - left))" -gt "$client_width" ] && [ "$((bottom - top))" -gt "$client_height" ] \
  || fail "the window has no frame around its client area"
echo "the window lies inside Wine's desktop of ${desktop_width}x${desktop_height}, with its frame"
design_width=$client_width design_height=$client_height

# The lists and the status line for every drive, selected in turn by the list's selection message.
"$wine" "$probe" dump "$title" 0 | tr -d '\r' > "$work/window.txt" || fail "the window could not be read"
cp "$work/window.txt" "$artefacts/window-under-wine.txt"
if ! diff -u "$expected" "$work/window.txt"; then
  fail "the window's texts differ from the Linux window's ($expected)"
fi
echo "the window shows the texts of the Linux window"

# The window with drive 0 selected, cut out of the virtual desktop, which Wine puts in the X
# display's top left corner. The frame's corner and the caption are drawn, not the black of the
# bare X root.
sleep 1
import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$artefacts/demo-windows.png" \
  || fail "no screenshot"
corners=$(identify -format '%[pixel:p{0,0}] %[pixel:p{20,10}]' "$artefacts/demo-windows.png")
case " $corners " in
  *" black "* | *"(0,0,0)"*) fail "the screenshot shows black where the frame and caption are: $corners" ;;
esac
echo "screenshot: $artefacts/demo-windows.png (frame and caption: $corners)"
close_demo

# At 144 DPI the window opens with everything 1.5 times as large: its client area is the design's
# at 96 DPI, scaled (rounded as MulDiv rounds). The desktop grows so that the window fits: Wine
# keeps a window within the size of the screen.
configure_wine 144 1200x1000
start_demo
wanted_width=$(((design_width * 3 + 1) / 2)) wanted_height=$(((design_height * 3 + 1) / 2))
if [ "$client_width" != "$wanted_width" ] || [ "$client_height" != "$wanted_height" ]; then
  fail "at 144 DPI the client area is ${client_width}x${client_height}, not ${wanted_width}x${wanted_height}"
fi
echo "at 144 DPI the client area is ${client_width}x${client_height}: 1.5 times ${design_width}x${design_height}"
close_demo
