// The Windows side of every widget: a window handle, subclassed so that its messages reach the
// widget; its geometry in design pixels (scaled to the display's DPI here), tool tip, font,
// colours, cursor, tab stop and focus; and the routing of the notifications that common
// controls send to their parent window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>

#include "NativeWidget.h"

class Win32WidgetHandle;

namespace win32 {

// Design pixels (96 per inch) to the display's pixels and back, at the current DPI.
int Scale(int designPixels);
int Unscale(int pixels);
// The DPI that Scale and Unscale work at.
int Dpi();
// The hidden window that holds widgets not placed in a parent yet.
HWND ParkingWindow();
// The window class of forms and panels.
const char* ContainerClass();
// The widget behind a window of ours, or null.
Win32WidgetHandle* WidgetOf(HWND window);
COLORREF ToColorRef(TColor color);
void SetToolTip(HWND window, const std::string& text);
// Called when a form opens on a monitor, or its monitor changes its DPI: every widget takes the
// new scale.
void ChangeDpi(int dpi);
// A shown form was hidden: the message loop ends when none is left.
void FormHidden();
// The widgets alive, for a change of DPI.
void Register(Win32WidgetHandle* widget);
void Unregister(Win32WidgetHandle* widget);

}  // namespace win32

class Win32WidgetHandle {
 public:
  Win32WidgetHandle();
  virtual ~Win32WidgetHandle();
  Win32WidgetHandle(const Win32WidgetHandle&) = delete;
  Win32WidgetHandle& operator=(const Win32WidgetHandle&) = delete;

  HWND Window() const { return FWindow; }
  // A message to the widget's window; true when handled, with `result` to return.
  virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A WM_COMMAND or WM_NOTIFY the widget's window sent to its parent.
  virtual bool HandleNotification(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
  // Applies geometry and font again after the DPI changed.
  virtual void Rescale() = 0;
  // The brush that the widget's children paint their background with.
  HBRUSH BackgroundBrush() const;
  TColor TextColour() const { return FFont.GetColor(); }

 protected:
  // Takes over `window`: subclasses it and marks it as this widget's.
  void Attach(HWND window);
  void ApplyFont();
  virtual void Resized() {}

  HWND FWindow = nullptr;
  TFont FFont;
  HFONT FFontHandle = nullptr;
  std::optional<TColor> FBackground;
  HBRUSH FBackgroundBrush = nullptr;
  TCursor FCursor = crDefault;
};

template <typename Interface>
class Win32Widget : public Interface, public Win32WidgetHandle {
 public:
  void SetParent(TNativeWidget* parent) override {
    if (parent == nullptr) {
      ShowWindow(FWindow, SW_HIDE);
      ::SetParent(FWindow, win32::ParkingWindow());
      return;
    }
    ::SetParent(FWindow, dynamic_cast<Win32WidgetHandle*>(parent)->Window());
    ShowWindow(FWindow, SW_SHOWNA);
  }
  void SetGeometry(const TWidgetRect& rect) override {
    FGeometry = rect;
    MoveWindow(FWindow, win32::Scale(rect.Left), win32::Scale(rect.Top), win32::Scale(rect.Width),
               win32::Scale(rect.Height), TRUE);
  }
  TWidgetRect GetGeometry() const override { return FGeometry; }
  TWidgetRect GetClientArea() const override { return {0, 0, FGeometry.Width, FGeometry.Height}; }
  void SetToolTip(const std::string& text) override { win32::SetToolTip(FWindow, text); }
  void SetFont(const TFont& font, bool) override {
    // Windows passes no font down to child windows, so every widget gets its own.
    FFont.Assign(font);
    ApplyFont();
  }
  void SetBackground(TColor color) override {
    FBackground = color;
    if (FBackgroundBrush != nullptr) DeleteObject(FBackgroundBrush);
    FBackgroundBrush = CreateSolidBrush(win32::ToColorRef(color));
    InvalidateRect(FWindow, nullptr, TRUE);
  }
  void SetCursor(TCursor cursor) override { FCursor = cursor; }
  void SetTakesFocus(bool takesFocus) override {
    const LONG_PTR style = GetWindowLongPtrA(FWindow, GWL_STYLE);
    SetWindowLongPtrA(FWindow, GWL_STYLE, takesFocus ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP}));
  }
  // Tab goes through the siblings in their Z order.
  void FollowInTabOrder(TNativeWidget* previous) override {
    SetWindowPos(FWindow, dynamic_cast<Win32WidgetHandle*>(previous)->Window(), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  void TakeFocus() override { SetFocus(FWindow); }
  void Rescale() override {
    ApplyFont();
    SetGeometry(FGeometry);
  }

 protected:
  void Resized() override {
    if (this->OnResize) this->OnResize();
  }

  TWidgetRect FGeometry;
};
