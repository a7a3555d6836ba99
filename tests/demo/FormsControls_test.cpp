// The forms layer on its own: the list view's selection events and mouse behaviour, alignment
// of controls, the label's click, and exceptions escaping event handlers.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "ComCtrls.h"
#include "DemoTesting.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace ovix::testing {
namespace {

// Exercises the form controls through real Qt widgets and simulated input, without the demo's main
// window. The list tests share a fixture that shows a three-row list and records selection changes
// and clicks as they arrive, so a test can compare the whole sequence. Where just the later events
// matter, a test clears the record after its first click. The alignment, label and lifetime tests
// build their own forms.
struct SelectEvent {
  int Index;
  bool Selected;
  bool operator==(const SelectEvent&) const = default;
};
// Lets a failed comparison print "select 2" instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SelectEvent& e) {
  return out << (e.Selected ? "select " : "unselect ") << e.Index;
}

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(0, 0, 200, 200);
    view_ = new TListView(form_.get());
    view_->SetParent(form_.get());
    view_->SetAlign(alClient);
    view_->SetViewStyle(vsReport);
    view_->GetColumns()->Add()->SetCaption("Name");
    for (const char* name : {"zero", "one", "two"}) view_->GetItems()->Add()->SetCaption(name);
    view_->SetOnSelectItem([this](TObject* sender, TListItem* item, bool selected) {
      EXPECT_EQ(sender, view_);
      // The index is stored, not the item pointer, so the record stays readable after the item is
      // gone.
      events_.push_back({item->GetIndex(), selected});
    });
    view_->SetOnClick([this](TObject*) { ++clicks_; });
    form_->Show();
    // Clicks need a window that is laid out and visible; a fatal failure here makes the test body
    // be skipped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->GetWidget()));
  }

  std::unique_ptr<TForm> form_;
  // Owned by form_, which deletes it, so the fixture must not.
  TListView* view_ = nullptr;
  std::vector<SelectEvent> events_;
  int clicks_ = 0;
};

TEST_F(ListViewTest, MovingTheSelectionReportsTheUnselectionFirst) {
  ClickRow(view_, 0);
  ClickRow(view_, 2);
  view_->GetItems()->GetItem(1)->SetSelected(true);
  QTest::keyClick(view_->GetTree(), Qt::Key_Down);
  // Click on 0 selects 0; click on 2 unselects 0 and selects 2; the code's selection of 1
  // unselects 2 first; the Down key then moves from 1 to 2. That makes seven events.
  EXPECT_EQ(events_, (std::vector<SelectEvent>{
                         {0, true}, {0, false}, {2, true}, {2, false}, {1, true}, {1, false}, {2, true}}));
  EXPECT_EQ(view_->GetSelected(), view_->GetItems()->GetItem(2));
  // Neither the selection made by code nor the one made by key counts as a click.
  EXPECT_EQ(clicks_, 2);
}

TEST_F(ListViewTest, ClickOnEmptySpaceUnselectsAndIsAClick) {
  ClickRow(view_, 1);
  events_.clear();
  ClickEmptySpace(view_);
  EXPECT_EQ(events_, (std::vector<SelectEvent>{{1, false}}));
  EXPECT_EQ(view_->GetSelected(), nullptr);
  // Clearing events_ leaves the counter alone, so this is the click on the row plus the one on
  // empty space.
  EXPECT_EQ(clicks_, 2);
}

TEST_F(ListViewTest, ClearingRemovesItemsWithoutReportingThem) {
  ClickRow(view_, 1);
  events_.clear();
  // The selected row is removed too, yet no unselection may be reported: a handler would be given
  // an item on its way out.
  view_->GetItems()->Clear();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(view_->GetItems()->GetCount(), 0);
  EXPECT_EQ(view_->GetTree()->topLevelItemCount(), 0);
  EXPECT_EQ(view_->GetSelected(), nullptr);
}

TEST_F(ListViewTest, ItemsKeepCaptionSubItemsAndIndexInStepWithTheRows) {
  view_->GetColumns()->Add()->SetCaption("Size");
  TListItem* item = view_->GetItems()->Add();
  item->SetCaption("three");
  // Sub-items count from 0 but start at column 1, since column 0 holds the caption.
  EXPECT_EQ(item->GetSubItems()->Add("3 GB"), 0);
  EXPECT_EQ(item->GetIndex(), 3);
  EXPECT_EQ(RowTexts(view_, 3), (std::vector<std::string>{"three", "3 GB"}));
  // Bytes above 127 are characters of the single-byte set, not broken UTF-8.
  item->GetSubItems()->Put(0, "\xB5" "F");
  // Byte B5 is the micro sign, which UTF-8 writes as C2 B5. The literals are split because a
  // following F would be read as another hex digit.
  EXPECT_EQ(view_->GetTree()->topLevelItem(3)->text(1), QString::fromUtf8("\xC2\xB5" "F"));
  // One past the end in both cases: there is one sub-item, and the four rows have indexes 0 to 3.
  EXPECT_THROW(item->GetSubItems()->Get(1), EListError);
  EXPECT_THROW(view_->GetItems()->GetItem(4), EListError);
}

TEST_F(ListViewTest, UpdateBracketsNestAndRepaintAtTheOutermostEnd) {
  TListItems* items = view_->GetItems();
  items->BeginUpdate();
  items->BeginUpdate();
  EXPECT_FALSE(view_->GetTree()->updatesEnabled());
  items->EndUpdate();
  EXPECT_FALSE(view_->GetTree()->updatesEnabled());
  items->EndUpdate();
  EXPECT_TRUE(view_->GetTree()->updatesEnabled());
  items->EndUpdate();  // unbalanced: ignored
  // The count runs 1, 2, 1, 0 and must stop there; at -1 the next BeginUpdate would bring it to 0
  // and not hold back painting.
  EXPECT_EQ(items->GetUpdateCount(), 0);
}

// An exception must not unwind through Qt's event dispatch: it goes to the application's
// handler, as the framework's message loop does, and the list goes on working.
TEST_F(ListViewTest, AnExceptionInAHandlerGoesToTheApplication) {
  std::vector<std::string> shown;
  Application->SetOnException([&](TObject*, const std::exception& e) { shown.push_back(e.what()); });
  view_->SetOnSelectItem([](TObject*, TListItem*, bool) { throw EFOpenError("Cannot open file x.txt"); });
  ClickRow(view_, 0);
  // The handler refers to the local vector, while Application outlives the test, so it is taken
  // off before the vector goes.
  Application->SetOnException({});
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot open file x.txt"}));
  // The row stays selected although its handler threw.
  EXPECT_EQ(view_->GetSelected(), view_->GetItems()->GetItem(0));
}

TEST(ControlAlignment, TopControlsStackByTheirTopThenBottomThenClientFillsTheRest) {
  TForm form(nullptr);
  // Holds back the layout until the four panels have their bounds, so that one pass places them
  // together.
  form.DisableAlign();
  form.SetBounds(0, 0, 100, 200);
  auto make = [&form](TAlign align, int top, int height) {
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, top, 10, height);
    panel->SetAlign(align);
    return panel;
  };
  // Creation order is deliberately not the layout order: the client panel comes first, and the
  // panel with top 40 is made before the one with top 0.
  TPanel* client = make(alClient, 0, 10);
  TPanel* second = make(alTop, 40, 30);
  TPanel* first = make(alTop, 0, 20);
  TPanel* bottom = make(alBottom, 190, 15);
  form.EnableAlign();
  EXPECT_EQ(first->GetWidget()->geometry(), QRect(0, 0, 100, 20));
  EXPECT_EQ(second->GetWidget()->geometry(), QRect(0, 20, 100, 30));
  EXPECT_EQ(bottom->GetWidget()->geometry(), QRect(0, 185, 100, 15));
  // The top panels use 20 + 30 = 50 and the bottom one 15, so the client gets 200 - 50 - 15 = 135,
  // starting at 50. The width of 10 is stretched to the form's 100.
  EXPECT_EQ(client->GetWidget()->geometry(), QRect(0, 50, 100, 135));

  form.SetClientHeight(300);
  EXPECT_EQ(bottom->GetWidget()->geometry(), QRect(0, 285, 100, 15));
  // The 100 pixels gained go to the client: 300 - 50 - 15 = 235.
  EXPECT_EQ(client->GetHeight(), 235);
}

TEST(LabelClick, AReleaseOverTheLabelIsAClickAndOneDraggedOffIsNot) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 50);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetCaption("Click me");
  int clicks = 0;
  label->SetOnClick([&](TObject* sender) {
    EXPECT_EQ(sender, label);
    ++clicks;
  });
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.GetWidget()));
  QTest::mouseClick(label->GetWidget(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  QTest::mousePress(label->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  // The release is sent to the label, but at x = -20 it lies left of it, so the count stays at 1.
  QTest::mouseRelease(label->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, 2));
  EXPECT_EQ(clicks, 1);
  // Sized to its caption from its left edge.
  EXPECT_EQ(label->GetWidth(), label->GetWidget()->sizeHint().width());
}

TEST(ControlLifetime, DestroyingAFormDestroysItsControlsAndOwnedComponents) {
  auto form = std::make_unique<TForm>(nullptr);
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  auto* label = new TLabel(form.get());
  label->SetParent(panel);
  auto* plain = new TComponent(form.get());
  (void)plain;
  // The form owns the label as well, although its parent is the panel; owner and parent are
  // separate relations.
  EXPECT_EQ(form->GetComponentCount(), 3);
  // The label goes with its parent panel and leaves the owner's list.
  delete panel;
  // What remains is the plain component, which has no parent and is freed through its owner.
  EXPECT_EQ(form->GetComponentCount(), 1);
  form.reset();  // AddressSanitizer reports a double or missed deletion here
}

}  // namespace
}  // namespace ovix::testing
