// The DPI that a window is drawn at, and a frame measured for it. The per-window calls exist from
// Windows 10 version 1607 on, so they are looked up when first needed; older systems give the
// system DPI (the screen's LOGPIXELSY) for every window.
#pragma once

#include <windows.h>

namespace win32 {

// The screen's DPI: the scale of every window of a program that is not per-monitor aware.
int SystemDpi();
// The DPI of the monitor `window` is on (GetDpiForWindow), or the system DPI.
int WindowDpi(HWND window);
// Grows a client rectangle to its window's rectangle with the caption and borders of `style`, in
// pixels of `dpi` (AdjustWindowRectExForDpi), or of the system DPI where only AdjustWindowRectEx is.
void AddFrame(RECT& area, DWORD style, DWORD extendedStyle, int dpi);

}  // namespace win32
