// The items of a list view: caption, sub-item texts, index and selection, kept in step with the
// rows of the backend's list widget.
#include "ComCtrls.h"
#include "ListIndexError.h"
#include "NativeWidget.h"

// Setters store the text in the item first and then write the matching cell of the native list,
// where column 0 is the caption and sub-item n sits in column n + 1. Selection is not stored here
// but read from and written to the native row. An item keeps the row number it was added with,
// which stays right because rows are only appended or cleared together.
int TListSubItems::Add(const std::string& text) {
  FTexts.push_back(text);
  const int index = GetCount() - 1;
  FView->List()->SetCellText(FRow, index + 1, text);
  return index;
}

const std::string& TListSubItems::Get(int index) const {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
  return FTexts[static_cast<std::size_t>(index)];
}

void TListSubItems::Put(int index, const std::string& text) {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
  FTexts[static_cast<std::size_t>(index)] = text;
  FView->List()->SetCellText(FRow, index + 1, text);
}

TListItem::TListItem(TListItems* owner, int row) : FOwner(owner), FRow(row), FSubItems(owner->FView, row) {}

void TListItem::SetCaption(const std::string& caption) {
  FCaption = caption;
  FOwner->FView->List()->SetCellText(FRow, 0, caption);
}

int TListItem::GetIndex() const { return FRow; }

bool TListItem::GetSelected() const { return FOwner->FView->List()->IsRowSelected(FRow); }

void TListItem::SetSelected(bool selected) {
  TListView* view = FOwner->FView;
  // One selection at a time replaces the old one, in a single change.
  view->List()->SelectRow(FRow, selected, selected && !view->GetMultiSelect());
}

TListItem* TListItems::Add() {
  const int row = GetCount();
  FView->List()->AddRow();
  FItems.push_back(std::unique_ptr<TListItem>(new TListItem(this, row)));
  return FItems.back().get();
}

void TListItems::Clear() {
  // While the flag is set, TListView::SelectionChanged drops its events, so handlers hear nothing
  // about rows that are going away.
  FView->FClearing = true;
  FView->List()->ClearRows();
  FView->FClearing = false;
  FItems.clear();
}

TListItem* TListItems::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::ItemAtRow(int row) const {
  // An unknown row gives null here instead of the exception GetItem throws, since native events
  // also look rows up this way.
  if (row < 0 || row >= GetCount()) return nullptr;
  return FItems[static_cast<std::size_t>(row)].get();
}

void TListItems::BeginUpdate() {
  // Calls nest: only the step from 0 to 1 stops repainting, and only the matching last EndUpdate
  // resumes it.
  if (FUpdateCount++ == 0) FView->List()->SetUpdatesEnabled(false);
}

void TListItems::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) FView->List()->SetUpdatesEnabled(true);
}
