// Helpers for the demo tests: the main window on simulated drives, reading list rows as the
// user sees them, and mouse clicks on rows and empty space.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Main.h"
#include "TestDrives.h"

namespace ovix::testing {

// A drive profile with identification and attributes {id, value, threshold, raw}.
struct ProfileAttribute {
  int Id;
  int Value;
  int Threshold;
  long long Raw;
};
std::string DriveProfile(const std::string& model, const std::string& serial, const std::string& firmware,
                         const std::vector<ProfileAttribute>& attributes, const std::string& extra = "");

// The main window, shown on the offscreen screen, over whatever drive set is in use.
std::unique_ptr<TfrmMain> ShowMainWindow();

// The texts of one row, column by column, as the widget shows them.
std::vector<std::string> RowTexts(TListView* view, int row);
int RowCount(TListView* view);

void ClickRow(TListView* view, int row);
// Clicks the list below its last row; the list must have room there.
void ClickEmptySpace(TListView* view);

// Drive numbers of the SMART READ DATA requests since the log was cleared, oldest first.
std::vector<int> DataReadsByDrive();

}  // namespace ovix::testing
