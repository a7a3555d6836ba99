// The Windows toolkit: common controls, the window class of forms and panels, the DPI scale, the
// shared tool-tip window, the message loop and the error box.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "Win32Dpi.h"
#include "Win32Widget.h"

namespace {

constexpr char kContainerClass[] = "OvixSmartContainer";
constexpr int kDesignDpi = 96;
constexpr int kToolTipWidth = 400;

struct Toolkit {
  bool Started = false;
  int Dpi = kDesignDpi;
  HWND Parking = nullptr;
  HWND ToolTip = nullptr;
  std::vector<Win32WidgetHandle*> Widgets;
};

Toolkit& State() {
  static Toolkit toolkit;
  return toolkit;
}

// Forms and panels do all their work in their widget (the subclass); this is what is left. The
// list view keeps sending its notifications to the window it was created in, the parking
// window, after it has moved to its parent, so they are passed on from there to its widget.
LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == State().Parking && (message == WM_NOTIFY || message == WM_COMMAND)) {
    HWND from = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : reinterpret_cast<HWND>(lParam);
    LRESULT result = 0;
    if (Win32WidgetHandle* child = win32::WidgetOf(from)) {
      try {
        if (child->HandleNotification(message, wParam, lParam, result)) return result;
      } catch (...) {
        return 0;
      }
    }
  }
  if (message == WM_ERASEBKGND) {
    RECT area{};
    GetClientRect(window, &area);
    Win32WidgetHandle* widget = win32::WidgetOf(window);
    FillRect(reinterpret_cast<HDC>(wParam), &area, widget != nullptr ? widget->BackgroundBrush()
                                                                     : GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void EnsureStarted() {
  Toolkit& toolkit = State();
  if (toolkit.Started) return;
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ContainerProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.lpszClassName = kContainerClass;
  RegisterClassExA(&windowClass);
  // The manifest makes the program DPI aware; the scale is the system's until a form takes the
  // DPI of the monitor it opens on.
  toolkit.Dpi = win32::SystemDpi();
  toolkit.Parking = CreateWindowExA(0, kContainerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
  toolkit.ToolTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, toolkit.Parking,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
  // A maximum width makes the tool tip break its text at CR LF.
  if (toolkit.ToolTip != nullptr) SendMessageA(toolkit.ToolTip, TTM_SETMAXTIPWIDTH, 0, win32::Scale(kToolTipWidth));
  toolkit.Started = true;
}

}  // namespace

namespace win32 {

int Scale(int designPixels) { return MulDiv(designPixels, State().Dpi, kDesignDpi); }

int Unscale(int pixels) { return MulDiv(pixels, kDesignDpi, State().Dpi); }

int Dpi() { return State().Dpi; }

HWND ParkingWindow() {
  EnsureStarted();
  return State().Parking;
}

const char* ContainerClass() {
  EnsureStarted();
  return kContainerClass;
}

void SetToolTip(HWND window, const std::string& text) {
  HWND tip = State().ToolTip;
  if (tip == nullptr) return;
  TTTOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(window);
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  if (text.empty()) return;
  std::string copy = text;  // the tool tip keeps its own copy of the text
  tool.lpszText = copy.data();
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void ChangeDpi(int dpi) {
  if (dpi <= 0 || dpi == State().Dpi) return;
  State().Dpi = dpi;
  for (Win32WidgetHandle* widget : State().Widgets) widget->Rescale();
  if (State().ToolTip != nullptr) SendMessageA(State().ToolTip, TTM_SETMAXTIPWIDTH, 0, Scale(kToolTipWidth));
}

void FormHidden() {
  for (Win32WidgetHandle* widget : State().Widgets) {
    HWND window = widget->Window();
    if (GetParent(window) == nullptr && window != State().Parking && IsWindowVisible(window)) return;
  }
  PostQuitMessage(0);
}

void Register(Win32WidgetHandle* widget) { State().Widgets.push_back(widget); }

void Unregister(Win32WidgetHandle* widget) {
  auto& widgets = State().Widgets;
  widgets.erase(std::remove(widgets.begin(), widgets.end(), widget), widgets.end());
}

}  // namespace win32

namespace native_toolkit {

// Windows always has its desktop.
bool DisplayAvailable(int, char**) { return true; }

// Starting the common controls needs no server, so it does not fail that way.
void Start(int&, char**, StartFailureHandler) { EnsureStarted(); }

bool Started() { return State().Started; }

void Stop() {
  Toolkit& toolkit = State();
  if (!toolkit.Started) return;
  if (toolkit.ToolTip != nullptr) DestroyWindow(toolkit.ToolTip);
  if (toolkit.Parking != nullptr) DestroyWindow(toolkit.Parking);
  UnregisterClassA(kContainerClass, GetModuleHandleA(nullptr));
  toolkit = Toolkit{};
}

// The programs names itself in its forms' captions; there is nothing else to name.
void SetApplicationName(const std::string&) {}

void RunMessageLoop() {
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Tab and the arrow keys move between a form's controls.
    HWND form = GetAncestor(message.hwnd, GA_ROOT);
    if (form != nullptr && win32::WidgetOf(form) != nullptr && IsDialogMessageA(form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool ShowErrorBox(const std::string& title, const std::string& message) {
  MessageBoxA(GetActiveWindow(), message.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return true;
}

}  // namespace native_toolkit
