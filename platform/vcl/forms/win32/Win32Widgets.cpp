// The form, panel, label and status bar on Windows: a top-level window and a child window of our
// own class, a static control, and the common controls' status bar.
#include <windows.h>
#include <commctrl.h>

#include "Controls.h"
#include "Win32Dpi.h"
#include "Win32Widget.h"

namespace {

HWND CreateChild(const char* windowClass, DWORD style, DWORD extendedStyle = 0) {
  return CreateWindowExA(extendedStyle, windowClass, "", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0,
                         win32::ParkingWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
}

class Win32Form : public Win32Widget<TNativeForm> {
 public:
  Win32Form() {
    Attach(CreateWindowExA(WS_EX_CONTROLPARENT, win32::ContainerClass(), "", FrameStyle(), CW_USEDEFAULT,
                           CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    // A new top-level window sits where the system puts it, and is drawn at the DPI of the
    // monitor there; its size is taken from the design.
    FGeometry = {0, 0, kDefaultWidth, kDefaultHeight};
    win32::ChangeDpi(win32::WindowDpi(FWindow));
    RECT placed{};
    GetWindowRect(FWindow, &placed);
    FGeometry.Left = win32::Unscale(placed.left);
    FGeometry.Top = win32::Unscale(placed.top);
    SetGeometry(FGeometry);
  }

  void SetGeometry(const TWidgetRect& rect) override {
    FGeometry = rect;
    const SIZE frame = FrameSize();
    SetWindowPos(FWindow, nullptr, win32::Scale(rect.Left), win32::Scale(rect.Top), frame.cx, frame.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  // At a new DPI the form keeps its place on the screen: its size follows the design, and on a
  // change of monitor the system's suggested rectangle replaces it (WM_DPICHANGED).
  void Rescale() override {
    ApplyFont();
    if (FFollowsSuggestion) return;
    const SIZE frame = FrameSize();
    SetWindowPos(FWindow, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void SetCaption(const std::string& caption) override { SetWindowTextA(FWindow, caption.c_str()); }

  void SetFrame(TFormBorderStyle style, TBorderIcons icons) override {
    FBorderStyle = style;
    FIcons = icons;
    const LONG_PTR kept = GetWindowLongPtrA(FWindow, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE);
    SetWindowLongPtrA(FWindow, GWL_STYLE, static_cast<LONG_PTR>(FrameStyle()) | kept);
    SetGeometry(FGeometry);
  }

  void ShowWindow(bool screenCentre) override {
    if (screenCentre) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoA(MonitorFromWindow(FWindow, MONITOR_DEFAULTTOPRIMARY), &monitor);
      RECT window{};
      GetWindowRect(FWindow, &window);
      const RECT& area = monitor.rcWork;
      const int width = window.right - window.left;
      const int height = window.bottom - window.top;
      SetWindowPos(FWindow, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ::ShowWindow(FWindow, SW_SHOW);
    SetForegroundWindow(FWindow);
  }

  void CloseWindow() override { SendMessageA(FWindow, WM_CLOSE, 0, 0); }

  bool IsShown() const override { return IsWindowVisible(FWindow) != FALSE; }

  // A form goes on as a hidden window once it is closed: the control owns it until the end.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_CLOSE:
        ::ShowWindow(FWindow, SW_HIDE);
        win32::FormHidden();
        result = 0;
        return true;
      case WM_DPICHANGED: {
        // The system suggests where the window goes and how large it is at the new DPI, so that
        // it does not move back and forth between two monitors; the controls inside take the
        // new scale.
        const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
        FFollowsSuggestion = true;
        win32::ChangeDpi(HIWORD(wParam));
        FFollowsSuggestion = false;
        SetWindowPos(FWindow, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        FGeometry.Left = win32::Unscale(suggested.left);
        FGeometry.Top = win32::Unscale(suggested.top);
        result = 0;
        return true;
      }
      case WM_SIZE:
        // A sizeable form resized by the user: its design size follows.
        if (FBorderStyle == bsSizeable && wParam != SIZE_MINIMIZED) {
          const int width = LOWORD(lParam);
          const int height = HIWORD(lParam);
          if (width != win32::Scale(FGeometry.Width)) FGeometry.Width = win32::Unscale(width);
          if (height != win32::Scale(FGeometry.Height)) FGeometry.Height = win32::Unscale(height);
        }
        break;
      default:
        break;
    }
    return Win32WidgetHandle::HandleMessage(message, wParam, lParam, result);
  }

 private:
  static constexpr int kDefaultWidth = 640;
  static constexpr int kDefaultHeight = 480;

  // The window's outer size for the design's client size, at the current DPI.
  SIZE FrameSize() const {
    RECT frame{0, 0, win32::Scale(FGeometry.Width), win32::Scale(FGeometry.Height)};
    win32::AddFrame(frame, FrameStyle(), WS_EX_CONTROLPARENT, win32::Dpi());
    return {frame.right - frame.left, frame.bottom - frame.top};
  }

  DWORD FrameStyle() const {
    DWORD style = WS_CLIPCHILDREN;
    if (FBorderStyle == bsNone) return style | WS_POPUP;
    style |= WS_CAPTION;
    if ((FIcons & biSystemMenu) != 0) style |= WS_SYSMENU;
    if (FBorderStyle == bsSizeable) {
      style |= WS_THICKFRAME;
      if ((FIcons & biMaximize) != 0) style |= WS_MAXIMIZEBOX;
    }
    if ((FIcons & biMinimize) != 0 && FBorderStyle != bsDialog) style |= WS_MINIMIZEBOX;
    return style;
  }

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FIcons = biSystemMenu | biMinimize | biMaximize;
  bool FFollowsSuggestion = false;
};

class Win32Panel : public Win32Widget<TNativePanel> {
 public:
  Win32Panel() { Attach(CreateChild(win32::ContainerClass(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT)); }

  void SetBevel(TPanelBevel bevel) override {
    FBevel = bevel;
    InvalidateRect(FWindow, nullptr, TRUE);
  }

  // A bevel takes one pixel on each side.
  TWidgetRect GetClientArea() const override {
    if (FBevel == bvNone) return Win32Widget::GetClientArea();
    return {1, 1, FGeometry.Width - 2, FGeometry.Height - 2};
  }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message == WM_PAINT && FBevel != bvNone) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(FWindow, &paint);
      RECT area{};
      GetClientRect(FWindow, &area);
      DrawEdge(dc, &area, FBevel == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
      EndPaint(FWindow, &paint);
      result = 0;
      return true;
    }
    return Win32WidgetHandle::HandleMessage(message, wParam, lParam, result);
  }

 private:
  TPanelBevel FBevel = bvRaised;
};

class Win32Label : public Win32Widget<TNativeLabel> {
 public:
  Win32Label() { Attach(CreateChild(WC_STATICA, SS_NOTIFY | SS_NOPREFIX | SS_ENDELLIPSIS | SS_LEFT)); }

  void SetAlignment(TAlignment alignment) override {
    const DWORD align = alignment == taCenter ? SS_CENTER : alignment == taRightJustify ? SS_RIGHT : SS_LEFT;
    const LONG_PTR style = GetWindowLongPtrA(FWindow, GWL_STYLE) & ~LONG_PTR{SS_TYPEMASK};
    SetWindowLongPtrA(FWindow, GWL_STYLE, style | static_cast<LONG_PTR>(align));
    InvalidateRect(FWindow, nullptr, TRUE);
  }

  // The static control draws the ellipsis itself when its text is wider than it.
  TWidgetSize ShowText(const std::string& text, int maxWidth) override {
    SetWindowTextA(FWindow, text.c_str());
    TWidgetSize size;
    if (HDC dc = GetDC(FWindow)) {
      HGDIOBJ previous = SelectObject(dc, FFontHandle != nullptr ? FFontHandle : GetStockObject(DEFAULT_GUI_FONT));
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      TEXTMETRICA metrics{};
      GetTextMetricsA(dc, &metrics);
      SelectObject(dc, previous);
      ReleaseDC(FWindow, dc);
      size = {win32::Unscale(extent.cx), win32::Unscale(metrics.tmHeight)};
    }
    if (maxWidth > 0 && size.Width > maxWidth) size.Width = maxWidth;
    return size;
  }

  // A click is a press and a release over the label, as with a button.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message == WM_LBUTTONDOWN) {
      FPressed = true;
      SetCapture(FWindow);
    } else if (message == WM_LBUTTONUP && FPressed) {
      FPressed = false;
      ReleaseCapture();
      RECT area{};
      GetClientRect(FWindow, &area);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&area, at) && OnClick) OnClick();
    } else if (message == WM_CAPTURECHANGED) {
      FPressed = false;
    }
    return Win32WidgetHandle::HandleMessage(message, wParam, lParam, result);
  }

 private:
  bool FPressed = false;
};

class Win32StatusBar : public Win32Widget<TNativeStatusBar> {
 public:
  Win32StatusBar() {
    // Placed by the form's layout like any control, so it neither sizes nor places itself.
    Attach(CreateChild(STATUSCLASSNAMEA, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER));
    SendMessageA(FWindow, SB_SIMPLE, TRUE, 0);
  }
  void SetText(const std::string& text) override {
    SendMessageA(FWindow, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
  }
};

}  // namespace

std::unique_ptr<TNativeForm> CreateNativeForm() { return std::make_unique<Win32Form>(); }
std::unique_ptr<TNativePanel> CreateNativePanel() { return std::make_unique<Win32Panel>(); }
std::unique_ptr<TNativeLabel> CreateNativeLabel() { return std::make_unique<Win32Label>(); }
std::unique_ptr<TNativeStatusBar> CreateNativeStatusBar() { return std::make_unique<Win32StatusBar>(); }

HWND__* TControl::GetWidget() const {
  const auto* handle = dynamic_cast<const Win32WidgetHandle*>(GetNative());
  return handle != nullptr ? handle->Window() : nullptr;
}
