// TListView in report style: columns, options and the order of selection events, as the
// framework's list view has them, over the backend's list widget.
#include <algorithm>

#include "ComCtrls.h"
#include "Forms.h"
#include "ListIndexError.h"
#include "NativeWidget.h"

TListView::TListView(TComponent* AOwner)
    : TControl(AOwner, CreateNativeListView(), true), FColumns(this), FItems(this) {
  TNativeListView* list = List();
  list->OnClick = [this] { Click(); };
  list->OnSelectionChanged = [this](const std::vector<int>& unselected, const std::vector<int>& selected) {
    SelectionChanged(unselected, selected);
  };
  list->OnCaptionEdited = [this](int row, const std::string& caption) {
    if (TListItem* item = FItems.ItemAtRow(row)) item->FCaption = caption;
  };
  ApplyOptions();
}

TListView::~TListView() {
  // The widget goes with the base class; its events must not reach the items any more.
  GetNative()->DetachEvents();
}

TNativeListView* TListView::List() const { return static_cast<TNativeListView*>(GetNative()); }

TListItem* TListView::GetSelected() const {
  for (int row = 0; row < FItems.GetCount(); ++row) {
    if (FItems.GetItem(row)->GetSelected()) return FItems.GetItem(row);
  }
  return nullptr;
}

void TListView::SetMultiSelect(bool multiSelect) {
  FMultiSelect = multiSelect;
  ApplyOptions();
}

void TListView::SetRowSelect(bool rowSelect) {
  FRowSelect = rowSelect;
  ApplyOptions();
}

void TListView::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  ApplyOptions();
}

void TListView::SetColumnClick(bool columnClick) {
  FColumnClick = columnClick;
  ApplyOptions();
}

// With HideSelection off the selection keeps its active colours when the list loses the focus.
void TListView::SetHideSelection(bool hideSelection) {
  FHideSelection = hideSelection;
  ApplyOptions();
}

void TListView::ApplyOptions() {
  TListViewOptions options;
  options.MultiSelect = FMultiSelect;
  options.RowSelect = FRowSelect;
  options.ReadOnly = FReadOnly;
  options.ColumnClick = FColumnClick;
  options.HideSelection = FHideSelection;
  List()->SetOptions(options);
}

void TListView::UpdateHeader() {
  std::vector<TColumnDesign> columns;
  for (const auto& column : FColumns.FColumns) columns.push_back({column->GetCaption(), column->FWidth});
  List()->SetColumns(columns);
}

// The framework reports an unselection before the selection that replaced it; handlers may rely
// on it. Each item is looked up afresh, since a handler may change the list.
void TListView::SelectionChanged(const std::vector<int>& unselectedRows, const std::vector<int>& selectedRows) {
  if (FClearing) return;
  auto report = [this](int row, bool selected) {
    TListItem* item = FItems.ItemAtRow(row);
    if (item == nullptr || !FOnSelectItem) return;
    CallEventHandler([&] { FOnSelectItem(this, item, selected); });
  };
  for (int row : unselectedRows) report(row, false);
  for (int row : selectedRows) report(row, true);
}

void TListColumn::SetCaption(const std::string& caption) {
  FCaption = caption;
  FView->UpdateHeader();
}

int TListColumn::GetWidth() const { return FView->List()->GetColumnWidth(FIndex); }

void TListColumn::SetWidth(int width) {
  FWidth = width;
  FView->List()->SetColumnWidth(FIndex, width);
}

TListColumn* TListColumns::Add() {
  FColumns.push_back(std::unique_ptr<TListColumn>(new TListColumn(FView, GetCount())));
  FView->UpdateHeader();
  return FColumns.back().get();
}

TListColumn* TListColumns::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
  return FColumns[static_cast<std::size_t>(index)].get();
}
