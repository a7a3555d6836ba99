// The per-window DPI calls of user32, looked up once; the system-wide ones where they are missing.
#include "Win32Dpi.h"

#include <algorithm>

namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

struct DpiCalls {
  GetDpiForWindowCall GetDpiForWindow = nullptr;
  AdjustWindowRectExForDpiCall AdjustWindowRectExForDpi = nullptr;
};

// GetProcAddress hands back a generic function pointer; the detour through void(*)() says that
// the cast to the call's own type is meant.
template <typename Call>
Call Lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const DpiCalls& Calls() {
  static const DpiCalls calls = [] {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return DpiCalls{Lookup<GetDpiForWindowCall>(user32, "GetDpiForWindow"),
                    Lookup<AdjustWindowRectExForDpiCall>(user32, "AdjustWindowRectExForDpi")};
  }();
  return calls;
}

}  // namespace

int win32::SystemDpi() {
  int dpi = USER_DEFAULT_SCREEN_DPI;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  return std::max(dpi, 1);
}

int win32::WindowDpi(HWND window) {
  if (Calls().GetDpiForWindow != nullptr && window != nullptr) {
    // 0 means the handle is not a window.
    if (const UINT dpi = Calls().GetDpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

void win32::AddFrame(RECT& area, DWORD style, DWORD extendedStyle, int dpi) {
  if (Calls().AdjustWindowRectExForDpi != nullptr &&
      Calls().AdjustWindowRectExForDpi(&area, style, FALSE, extendedStyle, static_cast<UINT>(dpi)) != FALSE) {
    return;
  }
  AdjustWindowRectEx(&area, style, FALSE, extendedStyle);
}
