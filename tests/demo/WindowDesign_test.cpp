// The demo window as designed: fixed size and frame, fonts, placement of the controls, the
// list columns and settings, hints and tab order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include "DemoTesting.h"

namespace ovix::testing {
namespace {

// Opens the demo window on one simulated drive and compares it with its design. Many settings are
// checked twice, through the component's getter and on the Qt widget behind it, so that a value
// which is stored but does not reach the widget is noticed. The drives are put in use before the
// window is opened, and the tests only read from the window. Sizes and positions are in pixels and
// depend on one another, so a change to one control usually means changing several expectations.
class WindowDesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.Add("0.json", DriveProfile("ARVANE 7L120J0", "L30F9Q2E", "ARN41KA0", {{194, 253, 0, 37}}));
    drives_.Use();
    window_ = ShowMainWindow();
  }
  // Declared before the window so that it outlives it: members are destroyed in reverse order.
  SimulatedDriveSet drives_;
  std::unique_ptr<TfrmMain> window_;
};

TEST_F(WindowDesignTest, FixedSingleBorderWindowWithMinimiseOnly) {
  QWidget* form = window_->GetWidget();
  EXPECT_EQ(window_->GetCaption(), "OvixSmart demo application");
  EXPECT_EQ(form->windowTitle().toStdString(), "OvixSmart demo application");
  EXPECT_EQ(window_->GetClientWidth(), 358);
  EXPECT_EQ(window_->GetClientHeight(), 603);
  // Equal minimum and maximum sizes are what keep the user from resizing a Qt window.
  EXPECT_EQ(form->minimumSize(), QSize(358, 603));
  EXPECT_EQ(form->maximumSize(), QSize(358, 603));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window_->GetPosition(), poScreenCenter);
  EXPECT_EQ(window_->GetColor(), clBtnFace);
  EXPECT_TRUE(window_->GetShowHint());
  EXPECT_EQ(window_->GetFont()->GetName(), "MS Sans Serif");
  // A negative height gives the character height in pixels, so -11 here becomes a Qt pixel size of
  // 11.
  EXPECT_EQ(window_->GetFont()->GetHeight(), -11);
  EXPECT_EQ(form->font().pixelSize(), 11);
}

TEST_F(WindowDesignTest, ControlsSitWhereTheyWereDesigned) {
  struct Placement {
    const char* Name;
    TAlign Align;
    QRect Geometry;
  };
  // The controls stack without gaps: 25 + 89 = 114 is the top of lvwSmart, 114 + 470 = 584 the top
  // of stb, and 584 + 19 = 603 the client height. lvwSmart takes what the others leave, so
  // changing any other height changes its height too.
  const Placement kPlacements[] = {
      {"Panel1", alTop, QRect(0, 0, 358, 25)},
      {"lvwDrives", alTop, QRect(0, 25, 358, 89)},
      {"lvwSmart", alClient, QRect(0, 114, 358, 470)},
      {"stb", alBottom, QRect(0, 584, 358, 19)},
  };
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.Name);
    // The cast gives null both for an unknown name and for a component that is not a control.
    auto* control = dynamic_cast<TControl*>(window_->FindComponent(p.Name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetAlign(), p.Align);
    EXPECT_EQ(control->GetWidget()->geometry(), p.Geometry);
  }
}

TEST_F(WindowDesignTest, LinkIsBlueUnderlinedCentredAndHasAHandCursor) {
  EXPECT_EQ(window_->Panel1->GetBevelOuter(), bvNone);
  // The panel has its own font, and the label takes its font from the panel. The blue and the
  // underline found on the label's widget below therefore show that the inheritance works.
  EXPECT_FALSE(window_->Panel1->GetParentFont());
  EXPECT_EQ(window_->Panel1->GetFont()->GetColor(), clBlue);
  EXPECT_EQ(window_->Panel1->GetFont()->GetStyle(), static_cast<TFontStyles>(fsUnderline));

  TLabel* link = window_->lblLink;
  EXPECT_EQ(link->GetParent(), window_->Panel1);
  EXPECT_TRUE(link->GetParentFont());
  auto* label = static_cast<QLabel*>(link->GetWidget());
  EXPECT_TRUE(label->font().underline());
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(link->GetAlignment(), taCenter);
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
  // With Qt's default, automatic format, a caption that looks like markup would be rendered as
  // rich text.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  // Placed at 8,5 and as wide as its caption, which fits inside the panel.
  EXPECT_EQ(label->geometry().topLeft(), QPoint(8, 5));
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
  // Both sides are in the panel's coordinates, since the label is its child; QRect's right() is
  // left + width - 1.
  EXPECT_LE(label->geometry().right(), window_->Panel1->GetWidget()->width());
}

TEST_F(WindowDesignTest, ListsHaveTheirColumnsAndSettings) {
  struct ListDesign {
    TListView* View;
    std::vector<std::pair<std::string, int>> Columns;
    bool RowSelect;
  };
  // Columns are listed from left to right. The widths add up to 330 in both lists (50 + 130 + 75 +
  // 75 and 30 + 200 + 50 + 50), which leaves 28 of the window's 358 pixels.
  const ListDesign kLists[] = {
      {window_->lvwDrives, {{"Number", 50}, {"Model", 130}, {"Serial", 75}, {"Firmware", 75}}, true},
      {window_->lvwSmart, {{"ID", 30}, {"Name", 200}, {"Value", 50}, {"Limit", 50}}, false},
  };
  for (const ListDesign& list : kLists) {
    SCOPED_TRACE(list.View->GetName());
    QTreeWidget* tree = list.View->GetTree();
    // Must hold before the loop, which uses the tree's column number as index into the expected
    // columns.
    ASSERT_EQ(tree->columnCount(), static_cast<int>(list.Columns.size()));
    for (int i = 0; i < tree->columnCount(); ++i) {
      EXPECT_EQ(tree->headerItem()->text(i).toStdString(), list.Columns[i].first);
      EXPECT_EQ(tree->columnWidth(i), list.Columns[i].second);
    }
    EXPECT_EQ(list.View->GetViewStyle(), vsReport);
    EXPECT_EQ(list.View->GetRowSelect(), list.RowSelect);
    // Qt's counterpart of row select: the focus is drawn across the whole row instead of one cell.
    EXPECT_EQ(tree->allColumnsShowFocus(), list.RowSelect);
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(tree->header()->sectionsClickable());
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The selection keeps its colours when the list loses the focus.
    EXPECT_EQ(tree->palette().color(QPalette::Inactive, QPalette::Highlight),
              tree->palette().color(QPalette::Active, QPalette::Highlight));
  }
}

TEST_F(WindowDesignTest, HintsExplainBothLists) {
  EXPECT_EQ(window_->lvwDrives->GetHint(), "Click on a drive to view the S.M.A.R.T. information from that drive");
  EXPECT_EQ(window_->lvwSmart->GetHint(),
            "This list shows all 30 items the drive reports.\r\n"
            "Value shows 253 for a perfect drive.\r\n"
            "Limit is the Value that the manufacturer defines as bad.\r\n"
            "Note: Some drives use 100 as perfect.");
  EXPECT_TRUE(window_->lvwSmart->GetShowHint());
  // Shown with its blanks as no-break spaces, so that no line of it wraps.
  const std::string tip = window_->lvwSmart->GetWidget()->toolTip().replace(QChar::Nbsp, u' ').toStdString();
  EXPECT_NE(tip.find("Limit is the Value that the manufacturer defines as bad."), std::string::npos) << tip;
  // The stored hint separates its lines with CR LF, but no carriage return may reach the tool tip.
  EXPECT_EQ(tip.find('\r'), std::string::npos);
}

TEST_F(WindowDesignTest, TabGoesFromTheAttributeListToTheDriveList) {
  EXPECT_EQ(window_->lvwSmart->GetTabOrder(), 0);
  EXPECT_EQ(window_->lvwDrives->GetTabOrder(), 1);
  // Follows Qt's focus chain, which is a ring that also holds widgets Tab does not stop at. Those,
  // and widgets hidden within the form, are skipped. If there is no other stop, the walk ends back
  // at the widget it started from.
  auto nextTabStop = [&](QWidget* from) {
    QWidget* widget = from->nextInFocusChain();
    while (widget != from && !((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window_->GetWidget()))) {
      widget = widget->nextInFocusChain();
    }
    return widget;
  };
  QWidget* smart = window_->lvwSmart->GetWidget();
  QWidget* drives = window_->lvwDrives->GetWidget();
  // Together the two checks close the circle: from lvwSmart to lvwDrives and straight back, so no
  // third control takes part in the tab order.
  EXPECT_EQ(nextTabStop(smart), drives);
  EXPECT_EQ(nextTabStop(drives), smart);
  // focusWidget() is null while no widget of the application has the keyboard focus, so this also
  // needs the window to be active.
  EXPECT_EQ(QApplication::focusWidget(), smart) << "the first control in tab order has the focus";
}

}  // namespace
}  // namespace ovix::testing
