// The list view (report style, with columns and items) and the status bar. Items, sub-items and
// selection events are kept here; the backend's list widget shows them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"

#if !defined(_WIN32)
class QTreeWidget;
#endif
class TListView;
class TNativeListView;
class TListItems;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListColumn {
 public:
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  int GetWidth() const;
  void SetWidth(int width);
  int GetIndex() const { return FIndex; }

 private:
  friend class TListColumns;
  friend class TListView;
  TListColumn(TListView* view, int index) : FView(view), FIndex(index) {}
  TListView* FView;
  int FIndex;
  std::string FCaption;
  int FWidth = 50;
};

class TListColumns {
 public:
  TListColumn* Add();
  int GetCount() const { return static_cast<int>(FColumns.size()); }
  TListColumn* GetItem(int index) const;  // EListError outside 0..Count-1

 private:
  friend class TListView;
  explicit TListColumns(TListView* view) : FView(view) {}
  TListView* FView;
  std::vector<std::unique_ptr<TListColumn>> FColumns;
};

// The texts of an item's further columns, in column order from the second column on.
class TListSubItems {
 public:
  int Add(const std::string& text);  // returns the new index
  int GetCount() const { return static_cast<int>(FTexts.size()); }
  const std::string& Get(int index) const;  // EListError outside 0..Count-1
  void Put(int index, const std::string& text);

 private:
  friend class TListItem;
  TListSubItems(TListView* view, int row) : FView(view), FRow(row) {}
  TListView* FView;
  int FRow;
  std::vector<std::string> FTexts;
};

class TListItem {
 public:
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TListSubItems* GetSubItems() { return &FSubItems; }
  // The item's row in its list.
  int GetIndex() const;
  bool GetSelected() const;
  // Selecting or unselecting an item runs the list's OnSelectItem like a user's click.
  void SetSelected(bool selected);

 private:
  friend class TListItems;
  friend class TListView;
  TListItem(TListItems* owner, int row);
  TListItems* FOwner;
  int FRow;
  std::string FCaption;
  TListSubItems FSubItems;
};

class TListItems {
 public:
  TListItem* Add();
  // Removes every item; items removed this way report no unselection.
  void Clear();
  int GetCount() const { return static_cast<int>(FItems.size()); }
  TListItem* GetItem(int index) const;  // EListError outside 0..Count-1
  // Brackets a batch of changes so the list repaints once, at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int GetUpdateCount() const { return FUpdateCount; }

 private:
  friend class TListItem;
  friend class TListView;
  explicit TListItems(TListView* view) : FView(view) {}
  TListItem* ItemAtRow(int row) const;
  TListView* FView;
  std::vector<std::unique_ptr<TListItem>> FItems;
  int FUpdateCount = 0;
};

// Item is the item whose selection changed; Selected whether it is now selected.
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;

class TListView : public TControl {
 public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;
  std::string ClassName() const override { return "TListView"; }

  TViewStyle GetViewStyle() const { return FViewStyle; }
  // Only the report style is offered: the one with columns.
  void SetViewStyle(TViewStyle style) { FViewStyle = style; }
  TListColumns* GetColumns() { return &FColumns; }
  TListItems* GetItems() { return &FItems; }
  // The first selected item, or null.
  TListItem* GetSelected() const;

  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool multiSelect);
  bool GetRowSelect() const { return FRowSelect; }
  void SetRowSelect(bool rowSelect);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly);
  bool GetColumnClick() const { return FColumnClick; }
  void SetColumnClick(bool columnClick);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool hideSelection);

  const TLVSelectItemEvent& GetOnSelectItem() const { return FOnSelectItem; }
  void SetOnSelectItem(TLVSelectItemEvent handler) { FOnSelectItem = std::move(handler); }

#if !defined(_WIN32)
  // The Qt widget, for tests that drive it.
  QTreeWidget* GetTree() const;
#endif

 private:
  friend class TListColumn;
  friend class TListColumns;
  friend class TListItems;
  friend class TListItem;
  friend class TListSubItems;
  void SelectionChanged(const std::vector<int>& unselectedRows, const std::vector<int>& selectedRows);
  void UpdateHeader();
  void ApplyOptions();
  TNativeListView* List() const;

  TViewStyle FViewStyle = vsIcon;
  TListColumns FColumns;
  TListItems FItems;
  bool FMultiSelect = false;
  bool FRowSelect = false;
  bool FReadOnly = false;
  bool FColumnClick = true;
  bool FHideSelection = true;
  bool FClearing = false;
  TLVSelectItemEvent FOnSelectItem;
};

class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  std::string ClassName() const override { return "TStatusBar"; }
  bool GetSimplePanel() const { return FSimplePanel; }
  // One text across the whole bar instead of panels (the only mode offered).
  void SetSimplePanel(bool simplePanel) { FSimplePanel = simplePanel; }
  const std::string& GetSimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& text);

 private:
  bool FSimplePanel = false;
  std::string FSimpleText;
};
