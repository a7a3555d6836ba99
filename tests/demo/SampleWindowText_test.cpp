// What the window shows for the bundled sample drives: the drive list, then for each drive in
// turn (selected as by a click) the status line and the attribute list, written as text. The
// Windows build's window is read back into the same text under Wine and compared with the same
// file, fixtures/sample-window.txt, so both windows show the same rows, columns and texts.
#include <gtest/gtest.h>

#include <QStatusBar>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "DemoTesting.h"
#include "OvixPlatform.h"

namespace ovix::testing {
namespace {

std::string Joined(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) line += (i > 0 ? " | " : "") + texts[i];
  return line;
}

std::string ListText(const char* name, TListView* view) {
  std::vector<std::string> columns;
  const QTreeWidgetItem* header = view->GetTree()->headerItem();
  for (int column = 0; column < view->GetTree()->columnCount(); ++column) {
    columns.push_back(header->text(column).toStdString());
  }
  std::string text = std::string(name) + ": " + std::to_string(RowCount(view)) + " rows; " + Joined(columns) + "\n";
  for (int row = 0; row < RowCount(view); ++row) text += Joined(RowTexts(view, row)) + "\n";
  return text;
}

std::string ReadFixture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SampleWindowText, MatchesTheTextTheWindowsBuildIsCheckedAgainst) {
  platform::UseSimulatedDrives(SamplesPath());
  auto window = ShowMainWindow();
  std::string text = ListText("drives", window->lvwDrives) + ListText("attributes", window->lvwSmart);
  TListItems* drives = window->lvwDrives->GetItems();
  for (int drive = 0; drive < drives->GetCount(); ++drive) {
    drives->GetItem(drive)->SetSelected(true);
    const auto* bar = static_cast<QStatusBar*>(window->stb->GetWidget());
    text += "select drive " + std::to_string(drive) + "\nstatus: " + bar->currentMessage().toStdString() + "\n";
    text += ListText("attributes", window->lvwSmart);
  }
  window.reset();
  SimulatedDriveSet empty;
  empty.Use();

  const std::string fixture = OVIX_DEMO_FIXTURES "/sample-window.txt";
  const char* update = std::getenv("OVIX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(fixture, std::ios::binary) << text;
    ADD_FAILURE() << fixture << " rewritten; check it and run again without OVIX_UPDATE_GOLDEN";
    return;
  }
  EXPECT_EQ(ReadFixture(fixture), text);
}

}  // namespace
}  // namespace ovix::testing
