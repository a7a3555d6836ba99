// The widget base on Windows: subclassing, fonts, colours, cursors and the notifications of
// child controls passed to the child's widget.
#include "Win32Widget.h"

#include <algorithm>

namespace {

constexpr char kWidgetProperty[] = "OvixSmart.Widget";

LRESULT CALLBACK WidgetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* widget = reinterpret_cast<Win32WidgetHandle*>(data);
  LRESULT result = 0;
  // Nothing may unwind through the system's message dispatch; the handlers report their own
  // errors (CallEventHandler), so what could arrive here is a failure to allocate.
  try {
    if (widget != nullptr && widget->HandleMessage(message, wParam, lParam, result)) return result;
  } catch (...) {
    return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

Win32WidgetHandle* win32::WidgetOf(HWND window) {
  return window != nullptr ? static_cast<Win32WidgetHandle*>(GetPropA(window, kWidgetProperty)) : nullptr;
}

COLORREF win32::ToColorRef(TColor color) {
  const auto value = static_cast<std::uint32_t>(color);
  // A system colour names its index in the low byte, as GetSysColor numbers them.
  if ((value & 0x80000000u) != 0) return GetSysColor(static_cast<int>(value & 0xFFu));
  return static_cast<COLORREF>(value & 0x00FFFFFFu);
}

Win32WidgetHandle::Win32WidgetHandle() { win32::Register(this); }

Win32WidgetHandle::~Win32WidgetHandle() {
  win32::Unregister(this);
  if (FWindow != nullptr) {
    win32::SetToolTip(FWindow, "");
    RemoveWindowSubclass(FWindow, WidgetProc, 0);
    RemovePropA(FWindow, kWidgetProperty);
    DestroyWindow(FWindow);
  }
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  if (FBackgroundBrush != nullptr) DeleteObject(FBackgroundBrush);
}

void Win32WidgetHandle::Attach(HWND window) {
  FWindow = window;
  SetPropA(window, kWidgetProperty, this);
  SetWindowSubclass(window, WidgetProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

HBRUSH Win32WidgetHandle::BackgroundBrush() const {
  return FBackgroundBrush != nullptr ? FBackgroundBrush : GetSysColorBrush(COLOR_BTNFACE);
}

void Win32WidgetHandle::ApplyFont() {
  LOGFONTA design{};
  const int height = FFont.GetHeight();
  // Negative: the character height; positive: the cell height. Both scale with the DPI.
  design.lfHeight = height < 0 ? -win32::Scale(-height) : win32::Scale(height);
  const TFontStyles style = FFont.GetStyle();
  design.lfWeight = (style & fsBold) != 0 ? FW_BOLD : FW_NORMAL;
  design.lfItalic = (style & fsItalic) != 0;
  design.lfUnderline = (style & fsUnderline) != 0;
  design.lfStrikeOut = (style & fsStrikeOut) != 0;
  design.lfCharSet = DEFAULT_CHARSET;
  design.lfQuality = DEFAULT_QUALITY;
  const std::string& name = FFont.GetName();
  name.copy(design.lfFaceName, std::min<std::size_t>(name.size(), LF_FACESIZE - 1));
  HFONT font = CreateFontIndirectA(&design);
  if (font == nullptr) return;
  SendMessageA(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = font;
}

bool Win32WidgetHandle::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SIZE:
      Resized();
      return false;
    case WM_SETCURSOR:
      if (FCursor == crHandPoint && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(LoadCursor(nullptr, IDC_HAND));
        result = TRUE;
        return true;
      }
      return false;
    case WM_COMMAND:
      if (Win32WidgetHandle* child = win32::WidgetOf(reinterpret_cast<HWND>(lParam))) {
        return child->HandleNotification(message, wParam, lParam, result);
      }
      return false;
    case WM_NOTIFY:
      if (Win32WidgetHandle* child = win32::WidgetOf(reinterpret_cast<const NMHDR*>(lParam)->hwndFrom)) {
        return child->HandleNotification(message, wParam, lParam, result);
      }
      return false;
    case WM_CTLCOLORSTATIC:
      // Labels draw their text in their font's colour over this window's background.
      if (Win32WidgetHandle* child = win32::WidgetOf(reinterpret_cast<HWND>(lParam))) {
        auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, win32::ToColorRef(child->TextColour()));
        SetBkMode(dc, TRANSPARENT);
        result = reinterpret_cast<LRESULT>(BackgroundBrush());
        return true;
      }
      return false;
    default:
      return false;
  }
}
