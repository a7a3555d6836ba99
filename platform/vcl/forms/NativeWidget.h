// The seam between the controls and a windowing toolkit. A control keeps its behaviour (layout,
// inheritance of fonts and hints, tab order, items, selection, events) in shared code and drives
// one native widget through these interfaces; a backend (qt/ over Qt 6 Widgets, win32/ over the
// Windows common controls) creates the widgets and passes their events back through the
// callbacks. Coordinates are in design pixels (96 per inch); a backend that scales for the
// display does so on its side.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"

struct TWidgetRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TWidgetRect&) const = default;
};

struct TWidgetSize {
  int Width = 0;
  int Height = 0;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

class TNativeWidget {
 public:
  virtual ~TNativeWidget() = default;
  TNativeWidget(const TNativeWidget&) = delete;
  TNativeWidget& operator=(const TNativeWidget&) = delete;

  // Places the widget in `parent`'s client area and shows it; null hides it and takes it out.
  virtual void SetParent(TNativeWidget* parent) = 0;
  // Relative to the parent's client area; for a form, its client area on the screen.
  virtual void SetGeometry(const TWidgetRect& rect) = 0;
  virtual TWidgetRect GetGeometry() const = 0;
  // Where aligned child widgets go, in the widget's own coordinates (inside any frame).
  virtual TWidgetRect GetClientArea() const = 0;
  // Plain text with CR LF line breaks, shown as is; empty for none.
  virtual void SetToolTip(const std::string& text) = 0;
  // The control's font and text colour; `inherited` says they are the parent's.
  virtual void SetFont(const TFont& font, bool inherited) = 0;
  // From now on the widget paints its background in `color`.
  virtual void SetBackground(TColor color) = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  virtual void SetTakesFocus(bool takesFocus) = 0;
  // Tab moves from `previous` (a sibling) to this widget.
  virtual void FollowInTabOrder(TNativeWidget* previous) = 0;
  virtual void TakeFocus() = 0;
  // No callback runs after this; the owning control is going away.
  virtual void DetachEvents() {
    OnResize = nullptr;
    OnClick = nullptr;
    OnFontChange = nullptr;
  }

  std::function<void()> OnResize;
  // A completed left click: pressed and released over the widget.
  std::function<void()> OnClick;
  // The font the widget shows with changed (also when it came from the parent).
  std::function<void()> OnFontChange;

 protected:
  TNativeWidget() = default;
};

class TNativeLabel : public TNativeWidget {
 public:
  virtual void SetAlignment(TAlignment alignment) = 0;
  // Shows `text`, cut short with an ellipsis when wider than `maxWidth` (when > 0), and returns
  // the size it needs: its text's, the width at most `maxWidth`.
  virtual TWidgetSize ShowText(const std::string& text, int maxWidth) = 0;
};

class TNativePanel : public TNativeWidget {
 public:
  virtual void SetBevel(TPanelBevel bevel) = 0;
};

class TNativeStatusBar : public TNativeWidget {
 public:
  virtual void SetText(const std::string& text) = 0;
};

struct TListViewOptions {
  bool MultiSelect = false;
  bool RowSelect = false;
  bool ReadOnly = false;
  bool ColumnClick = true;
  bool HideSelection = true;
};

struct TColumnDesign {
  std::string Caption;
  int Width = 0;
};

// A report-style list: rows of texts under column headers; rows are only added at the end or
// cleared all at once, so a row's index names it.
class TNativeListView : public TNativeWidget {
 public:
  virtual void SetOptions(const TListViewOptions& options) = 0;
  virtual void SetColumns(const std::vector<TColumnDesign>& columns) = 0;
  virtual int GetColumnWidth(int column) const = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  virtual void AddRow() = 0;
  virtual void SetCellText(int row, int column, const std::string& text) = 0;
  // Removes every row without reporting their unselection.
  virtual void ClearRows() = 0;
  virtual bool IsRowSelected(int row) const = 0;
  // With `replace`, the row becomes the only selected one, in one change.
  virtual void SelectRow(int row, bool selected, bool replace) = 0;
  virtual void SetUpdatesEnabled(bool enabled) = 0;
  void DetachEvents() override {
    TNativeWidget::DetachEvents();
    OnSelectionChanged = nullptr;
    OnCaptionEdited = nullptr;
  }

  // Rows that lost the selection and rows that gained it, in one change, each list ascending.
  std::function<void(const std::vector<int>& unselected, const std::vector<int>& selected)> OnSelectionChanged;
  // The user edited a row's caption in place.
  std::function<void(int row, const std::string& caption)> OnCaptionEdited;
};

// A top-level window. Its geometry is its client area's.
class TNativeForm : public TNativeWidget {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetFrame(TFormBorderStyle style, TBorderIcons icons) = 0;
  virtual void ShowWindow(bool screenCentre) = 0;
  virtual void CloseWindow() = 0;
  virtual bool IsShown() const = 0;
};

std::unique_ptr<TNativeForm> CreateNativeForm();
std::unique_ptr<TNativePanel> CreateNativePanel();
std::unique_ptr<TNativeLabel> CreateNativeLabel();
std::unique_ptr<TNativeListView> CreateNativeListView();
std::unique_ptr<TNativeStatusBar> CreateNativeStatusBar();

// The toolkit under the widgets, one per program.
namespace native_toolkit {

// Whether a window can be shown at all (a display is there), asked before Start.
bool DisplayAvailable(int argc, char** argv);
// Told the toolkit's reason when it cannot start after all (a display is named but no server
// answers there); returns the status the program then ends with at once, without unwinding,
// since the toolkit cannot go on.
using StartFailureHandler = int (*)(const std::string& reason);
// May take the toolkit's own options out of argc/argv. Without a handler, a toolkit that cannot
// start ends the program its own way (Qt aborts).
void Start(int& argc, char** argv, StartFailureHandler onFailure);
bool Started();
void Stop();
void SetApplicationName(const std::string& name);
// Runs until the last shown form is closed.
void RunMessageLoop();
// False where no one could answer a box (a toolkit running without a screen).
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace native_toolkit
