// The list view over QTreeWidget: one top-level item per row, the framework's mouse behaviour
// (a press on empty space unselects; the release is the click) and its selection colours.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

#include "ComCtrls.h"
#include "QtWidget.h"

namespace {

// Without whole-row selection only the item's caption shows as selected.
class CaptionSelectionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem adjusted(option);
    // The caller's option is const, so the state is cleared in a copy; column 0 keeps its selected
    // look.
    if (index.column() > 0) adjusted.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, adjusted, index);
  }
};

// Flattens the ranges into ascending row numbers without repeats: ranges covering rows 4 to 5, 2
// and 4 give 2, 4, 5. One row can turn up in several ranges when its columns are split between
// them.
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

class QtListView : public QtWidget<TNativeListView> {
 public:
  QtListView() : QtWidget(new QTreeWidget), FViewportEvents(this) {
    QTreeWidget* tree = Tree();
    tree->setColumnCount(0);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSortingEnabled(false);
    tree->setTextElideMode(Qt::ElideRight);
    // The selection model works in whole rows whatever RowSelect says; that option only changes
    // how the selection is painted and the focus is shown.
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    tree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events of an item view arrive at its viewport, so a filter on the tree itself would
    // not see them.
    tree->viewport()->installEventFilter(&FViewportEvents);
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree,
                     [this](const QItemSelection& selected, const QItemSelection& deselected) {
                       // Qt passes the selected ranges first, while the callback takes the
                       // unselected rows first, hence the swap.
                       if (OnSelectionChanged) OnSelectionChanged(RowsOf(deselected), RowsOf(selected));
                     });
    // Qt emits itemChanged for changes made from code as well as for edits by the user, so setting
    // a caption through SetCellText also comes back through OnCaptionEdited.
    QObject::connect(tree, &QTreeWidget::itemChanged, tree, [this](QTreeWidgetItem* row, int column) {
      if (column == 0 && OnCaptionEdited) OnCaptionEdited(Tree()->indexOfTopLevelItem(row), FromQString(row->text(0)));
    });
  }

  ~QtListView() override {
    // The tree goes with the base class; its signals must not reach us any more.
    if (QTreeWidget* tree = Tree()) {
      tree->viewport()->removeEventFilter(&FViewportEvents);
      // Both connections were made with the tree as context object, so naming it as the receiver
      // finds the lambdas that captured this.
      QObject::disconnect(tree->selectionModel(), nullptr, tree, nullptr);
      QObject::disconnect(tree, nullptr, tree, nullptr);
    }
  }

  void SetOptions(const TListViewOptions& options) override {
    QTreeWidget* tree = Tree();
    tree->setSelectionMode(options.MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // FOptions starts with RowSelect false, so a first call that also passes false would look like
    // no change and leave the caption-only delegate uninstalled; FOptionsSet forces that first
    // pass.
    if (!FOptionsSet || options.RowSelect != FOptions.RowSelect) {
      tree->setAllColumnsShowFocus(options.RowSelect);
      // The view does not delete a delegate it is told to replace, so the old one is fetched first
      // and deleted once the new one is in place.
      QAbstractItemDelegate* previous = tree->itemDelegate();
      tree->setItemDelegate(options.RowSelect ? new QStyledItemDelegate(tree) : new CaptionSelectionDelegate(tree));
      delete previous;
    }
    tree->setEditTriggers(options.ReadOnly ? QAbstractItemView::NoEditTriggers
                                           : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree->header()->setSectionsClickable(options.ColumnClick);
    // Stored before the loop because ApplyItemFlags reads FOptions; the other way round, rows
    // would get the previous ReadOnly setting.
    FOptions = options;
    FOptionsSet = true;
    // Editability is a flag of each item, so rows already in the list must be updated; later ones
    // get theirs in AddRow.
    for (int row = 0; row < tree->topLevelItemCount(); ++row) ApplyItemFlags(tree->topLevelItem(row));
    ApplyPalette();
  }

  void SetColumns(const std::vector<TColumnDesign>& columns) override {
    QTreeWidget* tree = Tree();
    QStringList labels;
    for (const TColumnDesign& column : columns) labels << ToQString(column.Caption);
    tree->setColumnCount(static_cast<int>(labels.size()));
    tree->setHeaderLabels(labels);
    // Widths come last because a column must exist before it can be sized.
    for (std::size_t i = 0; i < columns.size(); ++i) tree->setColumnWidth(static_cast<int>(i), columns[i].Width);
  }

  int GetColumnWidth(int column) const override { return Tree()->columnWidth(column); }
  void SetColumnWidth(int column, int width) override { Tree()->setColumnWidth(column, width); }

  void AddRow() override {
    auto* row = new QTreeWidgetItem;
    // Set while the item is still outside the tree, so this raises no itemChanged and the row
    // never appears with Qt's default flags.
    ApplyItemFlags(row);
    Tree()->addTopLevelItem(row);
  }

  void SetCellText(int row, int column, const std::string& text) override {
    // topLevelItem gives null for a row that does not exist, and the text is then dropped.
    if (QTreeWidgetItem* item = Tree()->topLevelItem(row)) item->setText(column, ToQString(text));
  }

  void ClearRows() override { Tree()->clear(); }

  bool IsRowSelected(int row) const override {
    const QTreeWidgetItem* item = Tree()->topLevelItem(row);
    return item != nullptr && item->isSelected();
  }

  void SelectRow(int row, bool selected, bool replace) override {
    QTreeWidget* tree = Tree();
    const QModelIndex index = tree->model()->index(row, 0);
    // Rows widens the index in column 0 to the whole row.
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::Rows;
    if (!selected) {
      command |= QItemSelectionModel::Deselect;
    } else {
      // ClearAndSelect makes one change of it: with row 1 selected, replacing it by row 3 reports
      // 1 as unselected and 3 as selected in a single signal. Plain Select leaves the other rows
      // as they are.
      command |= replace ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select;
    }
    tree->selectionModel()->select(index, command);
    // Moves the current item along, so that keyboard movement continues from this row; NoUpdate
    // keeps the selection just made from being altered.
    if (selected) tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }

  void SetUpdatesEnabled(bool enabled) override { Tree()->setUpdatesEnabled(enabled); }

 protected:
  // With HideSelection off the selection keeps its active colours when the list loses the focus.
  void AdjustPalette(QPalette& palette) const override {
    if (FOptions.HideSelection) return;
    const QPalette current = Tree()->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
      // Only the Inactive group changes, and only for these two roles; all other colours stay as
      // they were passed in.
      palette.setColor(QPalette::Inactive, role, current.color(QPalette::Active, role));
    }
  }

 private:
  // A press on empty space unselects, as in the framework's list view; the release is the click.
  class ViewportEvents : public QObject {
   public:
    explicit ViewportEvents(QtListView* owner) : FOwner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QTreeWidget* tree = FOwner->Tree();
        // indexAt returns an invalid index where no item lies under the pointer, which is how
        // empty space is told from a row.
        if (mouse->button() == Qt::LeftButton && !tree->indexAt(mouse->position().toPoint()).isValid()) {
          tree->clearSelection();
        }
      } else if (event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && FOwner->OnClick) FOwner->OnClick();
      }
      // The base filter returns false, so the tree still handles the event itself and does its
      // usual selecting and editing.
      return QObject::eventFilter(watched, event);
    }

   private:
    QtListView* FOwner;
  };

  // The cast holds because the constructor hands the base class a QTreeWidget; the destructor
  // still allows for null.
  QTreeWidget* Tree() const { return static_cast<QTreeWidget*>(Widget()); }

  void ApplyItemFlags(QTreeWidgetItem* row) const {
    // This set replaces Qt's defaults completely, so dragging, dropping and check boxes are off
    // for the rows.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!FOptions.ReadOnly) flags |= Qt::ItemIsEditable;
    row->setFlags(flags);
  }

  ViewportEvents FViewportEvents;
  TListViewOptions FOptions;
  bool FOptionsSet = false;
};

}  // namespace

std::unique_ptr<TNativeListView> CreateNativeListView() { return std::make_unique<QtListView>(); }

// Valid in this backend because the TListView constructor gets its widget from
// CreateNativeListView, which wraps a QTreeWidget.
QTreeWidget* TListView::GetTree() const { return static_cast<QTreeWidget*>(GetWidget()); }
