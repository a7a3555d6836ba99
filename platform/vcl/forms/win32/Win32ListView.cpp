// The list view over the common controls' SysListView32 in report mode. Its selection
// notifications are compared with the selection last seen, so that every change reaches the
// control as the rows that lost and the rows that gained the selection.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "Win32Widget.h"

namespace {

// Drives a report-mode list view by window messages and turns its notifications into the callbacks
// OnSelectionChanged, OnClick and OnCaptionEdited. Notifications come in through
// HandleNotification, called by the window procedure of the list's parent or of the parking
// window. FSelected holds one entry per row with the selection last reported, while the control
// holds the live state; ReportSelection compares the two. AddRow and ClearRows must therefore keep
// FSelected as long as the list. Column widths are kept in design pixels and scaled whenever they
// are sent to the control.
class Win32ListView : public Win32Widget<TNativeListView> {
 public:
  // ParkingWindow starts the toolkit if needed, which registers the list view class, and supplies
  // the parent that a WS_CHILD window must have at creation.
  Win32ListView() {
    Attach(CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SHAREIMAGELISTS,
                           0, 0, 0, 0, win32::ParkingWindow(), nullptr, GetModuleHandleA(nullptr), nullptr));
  }

  void SetOptions(const TListViewOptions& options) override {
    LONG_PTR style = GetWindowLongPtrA(FWindow, GWL_STYLE);
    // Turns the given style bits on or off and leaves the others alone. Several options are the
    // reverse of their bit: MultiSelect true clears LVS_SINGLESEL.
    auto set = [&style](bool on, LONG_PTR bits) { style = on ? (style | bits) : (style & ~bits); };
    set(!options.MultiSelect, LVS_SINGLESEL);
    set(!options.HideSelection, LVS_SHOWSELALWAYS);
    set(!options.ColumnClick, LVS_NOSORTHEADER);
    set(!options.ReadOnly, LVS_EDITLABELS);
    SetWindowLongPtrA(FWindow, GWL_STYLE, style);
    // The first value is a mask, so only full-row selection changes among the extended styles.
    SendMessageA(FWindow, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                 options.RowSelect ? LVS_EX_FULLROWSELECT : 0);
    InvalidateRect(FWindow, nullptr, TRUE);
  }

  void SetColumns(const std::vector<TColumnDesign>& columns) override {
    // Deletes column 0 until the call fails, which means that none is left.
    while (SendMessageA(FWindow, LVM_DELETECOLUMN, 0, 0) != FALSE) {
    }
    FColumnWidths.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string caption = columns[i].Caption;
      LVCOLUMNA column{};
      column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      column.fmt = LVCFMT_LEFT;
      column.cx = win32::Scale(columns[i].Width);
      column.pszText = caption.data();
      column.iSubItem = static_cast<int>(i);
      SendMessageA(FWindow, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
      FColumnWidths.push_back(columns[i].Width);
    }
  }

  // Asks the control instead of FColumnWidths, so a width the user has dragged is returned,
  // converted back to design pixels.
  int GetColumnWidth(int column) const override {
    return win32::Unscale(static_cast<int>(SendMessageA(FWindow, LVM_GETCOLUMNWIDTH, column, 0)));
  }

  void SetColumnWidth(int column, int width) override {
    if (column >= 0 && column < static_cast<int>(FColumnWidths.size())) FColumnWidths[column] = width;
    SendMessageA(FWindow, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(win32::Scale(width), 0));
  }

  void AddRow() override {
    char empty[] = "";
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    // The row's index is the count before push_back, so the row goes to the end. FSelected grows
    // before the insertion, so a notification sent during it finds an entry for the new row.
    item.iItem = static_cast<int>(FSelected.size());
    item.pszText = empty;
    FSelected.push_back(false);
    SendMessageA(FWindow, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }

  void SetCellText(int row, int column, const std::string& text) override {
    std::string copy = text;
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = copy.data();
    SendMessageA(FWindow, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  }

  void ClearRows() override {
    // Muted so that notifications sent during the deletion do not compare a half-emptied list with
    // FSelected. Clearing therefore never reaches OnSelectionChanged.
    FMuted = true;
    SendMessageA(FWindow, LVM_DELETEALLITEMS, 0, 0);
    FMuted = false;
    FSelected.clear();
  }

  // Reads the live state from the control, not FSelected, since ReportSelection relies on the two
  // being able to differ.
  bool IsRowSelected(int row) const override {
    return row >= 0 && row < static_cast<int>(FSelected.size()) &&
           (SendMessageA(FWindow, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  }

  // Other rows are unselected first, so their unselection is reported before the selection.
  void SelectRow(int row, bool selected, bool replace) override {
    if (row < 0 || row >= static_cast<int>(FSelected.size())) return;
    if (replace) {
      for (int other = 0; other < static_cast<int>(FSelected.size()); ++other) {
        // Each change is notified before SendMessage returns. Replacing selected rows 2 and 5 by
        // row 3 gives three reports: 2 lost, 5 lost, 3 gained.
        if (other != row && IsRowSelected(other)) SetState(other, 0, LVIS_SELECTED);
      }
    }
    if (selected) {
      SetState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      SendMessageA(FWindow, LVM_ENSUREVISIBLE, row, FALSE);
    } else {
      SetState(row, 0, LVIS_SELECTED);
    }
  }

  void SetUpdatesEnabled(bool enabled) override {
    SendMessageA(FWindow, WM_SETREDRAW, enabled ? TRUE : FALSE, 0);
    // Nothing was painted while redrawing was off, so the whole list is drawn anew.
    if (enabled) InvalidateRect(FWindow, nullptr, TRUE);
  }

  // win32::ChangeDpi has already stored the new DPI. Starting from design widths keeps rounding
  // from adding up: a width of 100 becomes 150 at 144 DPI and 100 again at 96.
  void Rescale() override {
    Win32Widget::Rescale();
    for (std::size_t i = 0; i < FColumnWidths.size(); ++i) {
      SendMessageA(FWindow, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(win32::Scale(FColumnWidths[i]), 0));
    }
  }

  bool HandleNotification(UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
    if (message != WM_NOTIFY) return false;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    switch (header->code) {
      case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // The exclusive-or keeps only changes of the selected bit; a row that merely gains or
        // loses the focus is ignored.
        if ((change->uChanged & LVIF_STATE) != 0 && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) != 0) {
          ReportSelection();
        }
        return false;
      }
      case NM_CLICK:
        if (OnClick) OnClick();
        return false;
      case LVN_ENDLABELEDITA: {
        const auto* edit = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
        // A null text means that the user cancelled the edit.
        if (edit->item.pszText == nullptr) return false;
        if (OnCaptionEdited) OnCaptionEdited(edit->item.iItem, edit->item.pszText);
        // TRUE tells the list view to keep the new text; returning true makes the window procedure
        // hand this result back.
        result = TRUE;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  // Only bits in the mask change: state 0 with mask LVIS_SELECTED unselects a row and leaves its
  // focus alone.
  void SetState(int row, UINT state, UINT mask) {
    LVITEMA item{};
    item.stateMask = mask;
    item.state = state;
    SendMessageA(FWindow, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }

  // Rescans all rows rather than trusting one notification's row. If FSelected is {true, false,
  // false} and the control now has only row 2 selected, it reports 0 as lost and 2 as gained.
  void ReportSelection() {
    if (FMuted) return;
    std::vector<int> unselected;
    std::vector<int> selected;
    for (int row = 0; row < static_cast<int>(FSelected.size()); ++row) {
      const bool now = IsRowSelected(row);
      if (now == FSelected[row]) continue;
      // Updated before the callback runs, so a further notification for the same change finds no
      // difference and reports nothing.
      FSelected[row] = now;
      (now ? selected : unselected).push_back(row);
    }
    if ((!unselected.empty() || !selected.empty()) && OnSelectionChanged) OnSelectionChanged(unselected, selected);
  }

  std::vector<bool> FSelected;
  std::vector<int> FColumnWidths;
  bool FMuted = false;
};

}  // namespace

std::unique_ptr<TNativeListView> CreateNativeListView() { return std::make_unique<Win32ListView>(); }
