// The items of a list view: caption, sub-item texts, index and selection, kept in step with the
// rows of the tree widget.
#include <QTreeWidget>

#include "ComCtrls.h"
#include "ListIndexError.h"
#include "QtBridge.h"

int TListSubItems::Add(const std::string& text) {
  FTexts.push_back(text);
  const int index = GetCount() - 1;
  FRow->setText(index + 1, ToQString(text));
  return index;
}

const std::string& TListSubItems::Get(int index) const {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
  return FTexts[static_cast<std::size_t>(index)];
}

void TListSubItems::Put(int index, const std::string& text) {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
  FTexts[static_cast<std::size_t>(index)] = text;
  FRow->setText(index + 1, ToQString(text));
}

TListItem::TListItem(TListItems* owner, QTreeWidgetItem* row) : FOwner(owner), FRow(row), FSubItems(row) {}

void TListItem::SetCaption(const std::string& caption) {
  FCaption = caption;
  FRow->setText(0, ToQString(caption));
}

int TListItem::GetIndex() const { return FOwner->FView->GetTree()->indexOfTopLevelItem(FRow); }

bool TListItem::GetSelected() const { return FRow->isSelected(); }

void TListItem::SetSelected(bool selected) {
  TListView* view = FOwner->FView;
  QTreeWidget* tree = view->GetTree();
  const QModelIndex index = tree->model()->index(GetIndex(), 0);
  QItemSelectionModel::SelectionFlags command = QItemSelectionModel::Rows;
  if (!selected) {
    command |= QItemSelectionModel::Deselect;
  } else {
    // One selection at a time replaces the old one, in a single change.
    command |= view->GetMultiSelect() ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
  }
  tree->selectionModel()->select(index, command);
  if (selected) tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

TListItem* TListItems::Add() {
  QTreeWidget* tree = FView->GetTree();
  auto* row = new QTreeWidgetItem;
  FView->ApplyItemFlags(row);
  tree->addTopLevelItem(row);
  FItems.push_back(std::unique_ptr<TListItem>(new TListItem(this, row)));
  return FItems.back().get();
}

void TListItems::Clear() {
  FView->FClearing = true;
  FView->GetTree()->clear();
  FView->FClearing = false;
  FItems.clear();
}

TListItem* TListItems::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::ItemAtRow(int row) const {
  if (row < 0 || row >= GetCount()) return nullptr;
  return FItems[static_cast<std::size_t>(row)].get();
}

void TListItems::BeginUpdate() {
  if (FUpdateCount++ == 0) FView->GetTree()->setUpdatesEnabled(false);
}

void TListItems::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) FView->GetTree()->setUpdatesEnabled(true);
}
