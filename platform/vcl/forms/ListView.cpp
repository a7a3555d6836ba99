// TListView in report style over QTreeWidget: columns, selection events and mouse behaviour as
// the framework's list view has them.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

#include "ComCtrls.h"
#include "Forms.h"
#include "ListIndexError.h"
#include "QtBridge.h"

namespace {

// Without whole-row selection only the item's caption shows as selected.
class CaptionSelectionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem adjusted(option);
    if (index.column() > 0) adjusted.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, adjusted, index);
  }
};

std::vector<int> RowsOf(const QItemSelection& selection) {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection) {
    if (range.parent().isValid()) continue;
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace

// A press on empty space unselects, as in the framework's list view; the release is the click.
class TListView::ViewEvents : public QObject {
 public:
  explicit ViewEvents(TListView* view) : FView(view) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      QTreeWidget* tree = FView->GetTree();
      if (mouse->button() == Qt::LeftButton && !tree->indexAt(mouse->position().toPoint()).isValid()) {
        tree->clearSelection();
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FView->Click();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TListView* FView;
};

TListView::TListView(TComponent* AOwner)
    : TControl(AOwner, new QTreeWidget, true), FColumns(this), FItems(this), FViewEvents(std::make_unique<ViewEvents>(this)) {
  QTreeWidget* tree = GetTree();
  tree->setColumnCount(0);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setUniformRowHeights(true);
  tree->setSortingEnabled(false);
  tree->setTextElideMode(Qt::ElideRight);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionsMovable(false);
  tree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tree->viewport()->installEventFilter(FViewEvents.get());
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree,
                   [this](const QItemSelection& selected, const QItemSelection& deselected) {
                     SelectionChanged(RowsOf(deselected), RowsOf(selected));
                   });
  QObject::connect(tree, &QTreeWidget::itemChanged, tree, [this](QTreeWidgetItem* row, int column) {
    if (column != 0) return;
    if (TListItem* item = FItems.ItemAtRow(GetTree()->indexOfTopLevelItem(row))) {
      item->FCaption = FromQString(row->text(0));
    }
  });
  SetMultiSelect(FMultiSelect);
  SetRowSelect(FRowSelect);
  SetReadOnly(FReadOnly);
  SetColumnClick(FColumnClick);
}

TListView::~TListView() {
  // The tree goes with the base class; its signals must not reach the items any more.
  QTreeWidget* tree = GetTree();
  if (tree != nullptr) {
    tree->viewport()->removeEventFilter(FViewEvents.get());
    QObject::disconnect(tree->selectionModel(), nullptr, tree, nullptr);
    QObject::disconnect(tree, nullptr, tree, nullptr);
  }
}

QTreeWidget* TListView::GetTree() const { return static_cast<QTreeWidget*>(GetWidget()); }

TListItem* TListView::GetSelected() const {
  for (int row = 0; row < FItems.GetCount(); ++row) {
    if (FItems.GetItem(row)->GetSelected()) return FItems.GetItem(row);
  }
  return nullptr;
}

void TListView::SetMultiSelect(bool multiSelect) {
  FMultiSelect = multiSelect;
  GetTree()->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListView::SetRowSelect(bool rowSelect) {
  FRowSelect = rowSelect;
  QTreeWidget* tree = GetTree();
  tree->setAllColumnsShowFocus(rowSelect);
  QAbstractItemDelegate* previous = tree->itemDelegate();
  tree->setItemDelegate(rowSelect ? new QStyledItemDelegate(tree) : new CaptionSelectionDelegate(tree));
  delete previous;
}

void TListView::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  GetTree()->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                      : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  for (int row = 0; row < GetTree()->topLevelItemCount(); ++row) ApplyItemFlags(GetTree()->topLevelItem(row));
}

void TListView::ApplyItemFlags(QTreeWidgetItem* row) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!FReadOnly) flags |= Qt::ItemIsEditable;
  row->setFlags(flags);
}

void TListView::SetColumnClick(bool columnClick) {
  FColumnClick = columnClick;
  GetTree()->header()->setSectionsClickable(columnClick);
}

void TListView::SetHideSelection(bool hideSelection) {
  FHideSelection = hideSelection;
  ApplyPalette();
}

// With HideSelection off the selection keeps its active colours when the list loses the focus.
void TListView::AdjustPalette(QPalette& palette) const {
  if (FHideSelection) return;
  const QPalette current = GetTree()->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, current.color(QPalette::Active, role));
  }
}

void TListView::UpdateHeader() {
  QTreeWidget* tree = GetTree();
  QStringList labels;
  for (const auto& column : FColumns.FColumns) labels << ToQString(column->GetCaption());
  tree->setColumnCount(static_cast<int>(labels.size()));
  tree->setHeaderLabels(labels);
  for (const auto& column : FColumns.FColumns) tree->setColumnWidth(column->GetIndex(), column->FWidth);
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

int TListColumn::GetWidth() const { return FView->GetTree()->columnWidth(FIndex); }

void TListColumn::SetWidth(int width) {
  FWidth = width;
  FView->GetTree()->setColumnWidth(FIndex, width);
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
