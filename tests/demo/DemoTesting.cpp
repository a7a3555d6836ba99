// Helpers for the demo tests: windows on simulated drives, rows as shown, clicks.
#include "DemoTesting.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "OvixPlatform.h"
#include "SmartIoctl.h"

namespace ovix::testing {

// Writes drive profiles as JSON, opens the main window, and turns what a list shows or the request
// log holds into plain values a test can compare. Reading and clicking go through the QTreeWidget
// under the list view, so tests see the displayed text and send real mouse events. The drive set
// has to be in use before the window is opened.
std::string DriveProfile(const std::string& model, const std::string& serial, const std::string& firmware,
                         const std::vector<ProfileAttribute>& attributes, const std::string& extra) {
  std::string json = R"({"model": ")" + model + R"(", "serial": ")" + serial + R"(", "firmware": ")" + firmware +
                     R"(", "attributes": [)";
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const ProfileAttribute& a = attributes[i];
    if (i > 0) json += ", ";
    // The worst value repeats the current one, so {5, 200, 140, 3} gives value 200, worst 200, raw
    // 3, threshold 140.
    json += R"({"id": )" + std::to_string(a.Id) + R"(, "flags": 34, "value": )" + std::to_string(a.Value) +
            R"(, "worst": )" + std::to_string(a.Value) + R"(, "raw": )" + std::to_string(a.Raw) +
            R"(, "threshold": )" + std::to_string(a.Threshold) + "}";
  }
  json += "]";
  // extra is pasted in unchanged, so it must be a finished JSON member.
  if (!extra.empty()) json += ", " + extra;
  return json + "}";
}

std::unique_ptr<TfrmMain> ShowMainWindow() {
  auto window = std::make_unique<TfrmMain>(nullptr);
  window->Show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window->GetWidget()));
  return window;
}

std::vector<std::string> RowTexts(TListView* view, int row) {
  const QTreeWidgetItem* item = view->GetTree()->topLevelItem(row);
  std::vector<std::string> texts;
  // A row that does not exist gives an empty vector, so a comparison fails instead of crashing.
  if (item == nullptr) return texts;
  for (int column = 0; column < view->GetTree()->columnCount(); ++column) {
    texts.push_back(item->text(column).toStdString());
  }
  return texts;
}

int RowCount(TListView* view) { return view->GetTree()->topLevelItemCount(); }

void ClickRow(TListView* view, int row) {
  QTreeWidget* tree = view->GetTree();
  const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
  // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
  // tree.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void ClickEmptySpace(TListView* view) {
  QTreeWidget* tree = view->GetTree();
  const QPoint below(5, tree->viewport()->height() - 3);
  ASSERT_FALSE(tree->indexAt(below).isValid()) << "the list has no empty space to click";
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, below);
}

std::vector<int> DataReadsByDrive() {
  std::vector<int> drives;
  for (const platform::DeviceRequest& request : platform::RequestLog()) {
    if (request.Command != ATA_SMART_COMMAND || request.Features != SMART_READ_DATA) continue;
    const std::string prefix = "\\\\.\\PhysicalDrive";
    // "\\.\PhysicalDrive12" gives 12; a path of another form is kept as -1, so an unexpected read
    // still shows up.
    drives.push_back(request.Path.rfind(prefix, 0) == 0 ? std::stoi(request.Path.substr(prefix.size())) : -1);
  }
  return drives;
}

}  // namespace ovix::testing
