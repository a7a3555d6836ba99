// The demo window on simulated drives: the drive list, the attribute rows and temperature of the
// selected drive, what unselection and moving the selection do, and the link.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "DemoSettings.h"
#include "DemoTesting.h"
#include "OvixPlatform.h"
#include "ShellApi.h"

namespace ovix::testing {
namespace {

// Opens the demo's main window on simulated drives, works it with clicks and keys, and compares
// the rows, the status text, the component's state and the log of drive requests. The profiles
// must be in use before the window is created, because creating it already lists and reads the
// drives. Tests that measure one action clear the request log just before it. The link tests put a
// recording launcher in place of the real one, and set the address before the window takes it into
// its caption.
constexpr char kNoTemperature[] = "The selected drive does not report its current temperature";
// The row of a slot without an attribute: number 0, no name, value 0 and limit 0.
const std::vector<std::string> kEmptySlot = {"0", "", "0", "0"};

class MainWindowTest : public ::testing::Test {
 protected:
  void UseDrives(const std::vector<std::string>& profiles) {
    // The files are named after the position in the vector, which the tests also use as the drive
    // number.
    for (std::size_t i = 0; i < profiles.size(); ++i) drives_.Add(std::to_string(i) + ".json", profiles[i]);
    drives_.Use();
  }
  // Reads the message from the Qt status bar, so it checks what is displayed and not just the text
  // held by the component.
  std::string StatusText() const {
    return static_cast<QStatusBar*>(window_->stb->GetWidget())->currentMessage().toStdString();
  }

  // Declared before window_, so the window is destroyed first, while its drive set still exists.
  SimulatedDriveSet drives_;
  std::unique_ptr<TfrmMain> window_;
};

// Built during static initialization, which works because DriveProfile uses nothing but its
// arguments. In attribute 194 the value, 253, differs from the raw 37, so a temperature taken from
// the wrong field would show.
const std::string kDriveA = DriveProfile("ARVANE 7L120J0", "L30F9Q2E", "ARN41KA0",
                                         {{1, 253, 63, 0}, {5, 200, 140, 3}, {194, 253, 0, 37}});
const std::string kDriveB = DriveProfile("KESTREL KD1603JA", "S0VKJ1RP402157", "KA100-12",
                                         {{9, 98, 0, 11203}, {194, 97, 0, 34}});

TEST_F(MainWindowTest, ListsEveryDriveWithNothingSelected) {
  UseDrives({kDriveA, kDriveB});
  window_ = ShowMainWindow();

  ASSERT_EQ(RowCount(window_->lvwDrives), 2);
  EXPECT_EQ(RowTexts(window_->lvwDrives, 0), (std::vector<std::string>{"0", "ARVANE 7L120J0", "L30F9Q2E", "ARN41KA0"}));
  EXPECT_EQ(RowTexts(window_->lvwDrives, 1),
            (std::vector<std::string>{"1", "KESTREL KD1603JA", "S0VKJ1RP402157", "KA100-12"}));
  EXPECT_EQ(window_->lvwDrives->GetSelected(), nullptr);
  // Opening the window reads the first drive, but its attributes are not listed until a row is
  // selected.
  EXPECT_EQ(RowCount(window_->lvwSmart), 0);
  EXPECT_EQ(window_->stb->GetSimpleText(), "");
}

TEST_F(MainWindowTest, NoDriveLeavesEveryListEmpty) {
  UseDrives({});
  window_ = ShowMainWindow();
  EXPECT_EQ(RowCount(window_->lvwDrives), 0);
  EXPECT_EQ(RowCount(window_->lvwSmart), 0);
  EXPECT_EQ(StatusText(), "");
}

// Loading the form text creates the component with AutoRead on, which reads the first drive
// twice, and Loaded once more; the stored identification of the designer's drive is discarded.
TEST_F(MainWindowTest, FormTextCreatesTheComponentReadingTheFirstDrive) {
  UseDrives({kDriveA, kDriveB});
  window_ = ShowMainWindow();

  // Fatal, because the lines below use the pointer.
  ASSERT_NE(window_->OvixSmart1, nullptr);
  EXPECT_EQ(window_->FindComponent("OvixSmart1"), window_->OvixSmart1);
  EXPECT_TRUE(window_->OvixSmart1->GetAutoRead());
  EXPECT_FALSE(window_->OvixSmart1->GetLogFile());
  EXPECT_EQ(window_->OvixSmart1->GetWarningLimit(), 90);
  EXPECT_EQ(window_->OvixSmart1->GetModel(), "ARVANE 7L120J0");
  EXPECT_EQ(window_->OvixSmart1->GetSerial(), "L30F9Q2E");
  EXPECT_EQ(window_->OvixSmart1->GetFirmware(), "ARN41KA0");
  EXPECT_EQ(DataReadsByDrive(), (std::vector<int>{0, 0, 0}));
}

TEST_F(MainWindowTest, SelectingADriveShowsItsThirtySlotsAsReportedAndItsTemperature) {
  UseDrives({kDriveA, kDriveB});
  window_ = ShowMainWindow();
  ClickRow(window_->lvwDrives, 0);

  EXPECT_EQ(window_->OvixSmart1->GetCurrentDrive(), 0);
  ASSERT_EQ(RowCount(window_->lvwSmart), 30);
  // Values and limits as the drive reports them: 253 stays 253.
  EXPECT_EQ(RowTexts(window_->lvwSmart, 0), (std::vector<std::string>{"1", "Raw Read Error Rate", "253", "63"}));
  EXPECT_EQ(RowTexts(window_->lvwSmart, 1), (std::vector<std::string>{"5", "Reallocated Sector Count", "200", "140"}));
  EXPECT_EQ(RowTexts(window_->lvwSmart, 2), (std::vector<std::string>{"194", "Temperature Centigrade", "253", "0"}));
  // The three attributes of the profile fill rows 0 to 2, which leaves 27 empty slots.
  for (int row = 3; row < 30; ++row) EXPECT_EQ(RowTexts(window_->lvwSmart, row), kEmptySlot) << "row " << row;
  // The temperature is the raw 37 of attribute 194, not the 253 shown in its row.
  EXPECT_EQ(window_->stb->GetSimpleText(), "The current temperature of the selected drive is 37");
  EXPECT_EQ(StatusText(), "The current temperature of the selected drive is 37");
}

TEST_F(MainWindowTest, UnselectingEmptiesTheAttributesKeepsTheStatusAndSelectingAgainRefreshes) {
  UseDrives({kDriveA, kDriveB});
  window_ = ShowMainWindow();
  ClickRow(window_->lvwDrives, 1);
  const std::string status = StatusText();
  platform::ClearRequestLog();

  ClickEmptySpace(window_->lvwDrives);
  EXPECT_EQ(window_->lvwDrives->GetSelected(), nullptr);
  EXPECT_EQ(RowCount(window_->lvwSmart), 0);
  EXPECT_EQ(StatusText(), status);
  // Unselecting does not move the component off the drive, which is why the refresh below still
  // goes to drive 1.
  EXPECT_EQ(window_->OvixSmart1->GetCurrentDrive(), 1);
  EXPECT_EQ(DataReadsByDrive(), (std::vector<int>{1}));

  platform::ClearRequestLog();
  ClickRow(window_->lvwDrives, 1);
  EXPECT_EQ(RowCount(window_->lvwSmart), 30);
  EXPECT_EQ(RowTexts(window_->lvwSmart, 0), (std::vector<std::string>{"9", "Power On Hours", "98", "0"}));
  // The selection, then the two temperature reads.
  EXPECT_EQ(DataReadsByDrive(), (std::vector<int>{1, 1, 1}));
}

// The old drive's unselection comes first (one refresh, rows emptied), then the new drive's
// selection (its refresh and two temperature reads), so the rows end up the new drive's.
TEST_F(MainWindowTest, MovingTheSelectionRefreshesTheOldDriveThenTheNewOne) {
  UseDrives({kDriveA, kDriveB});
  window_ = ShowMainWindow();
  ClickRow(window_->lvwDrives, 0);
  platform::ClearRequestLog();

  ClickRow(window_->lvwDrives, 1);
  EXPECT_EQ(DataReadsByDrive(), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(window_->OvixSmart1->GetCurrentDrive(), 1);
  ASSERT_EQ(RowCount(window_->lvwSmart), 30);
  // Row 1 tells the drives apart: the first drive has attribute 5 there, the second 194 with value
  // 97.
  EXPECT_EQ(RowTexts(window_->lvwSmart, 1), (std::vector<std::string>{"194", "Temperature Centigrade", "97", "0"}));
  EXPECT_EQ(StatusText(), "The current temperature of the selected drive is 34");

  platform::ClearRequestLog();
  QTest::keyClick(window_->lvwDrives->GetTree(), Qt::Key_Up);
  // The same pattern the other way round and by key: one read for the drive left, three for the
  // drive entered.
  EXPECT_EQ(DataReadsByDrive(), (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(RowTexts(window_->lvwSmart, 0), (std::vector<std::string>{"1", "Raw Read Error Rate", "253", "63"}));
}

TEST_F(MainWindowTest, TemperatureTextFollowsWhatTheDriveReports) {
  struct Case {
    const char* Name;
    std::vector<ProfileAttribute> Attributes;
    std::string Expected;
  };
  // A raw value of 0 gives the same text as a missing attribute, so a reading of exactly 0 degrees
  // is not shown as a temperature.
  const Case kCases[] = {
      {"40 degrees", {{194, 100, 0, 40}}, "The current temperature of the selected drive is 40"},
      {"exactly 0", {{194, 100, 0, 0}}, kNoTemperature},
      {"no attribute 194 (-1)", {{9, 100, 0, 5}}, kNoTemperature},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Gives the case a set of its own; the window is declared after it and so is destroyed before
    // it.
    SimulatedDriveSet drives;
    drives.Add("0.json", DriveProfile("M", "S", "F", c.Attributes));
    drives.Use();
    auto window = ShowMainWindow();
    ClickRow(window->lvwDrives, 0);
    EXPECT_EQ(window->stb->GetSimpleText(), c.Expected);
    // The number of rows does not depend on how many attributes the drive reports.
    EXPECT_EQ(RowCount(window->lvwSmart), 30);
  }
}

// A drive that cannot be read shows what the component still holds (here the first drive's
// data, read at start) and no temperature.
TEST_F(MainWindowTest, ADriveThatCannotBeReadShowsTheHeldDataAndNoTemperature) {
  // The second drive's one attribute is 5, so a first row with attribute 9 can come just from the
  // first drive.
  UseDrives({kDriveB, DriveProfile("BROKEN", "X1", "F1", {{5, 100, 10, 0}}, R"("fail": ["read_data"])")});
  window_ = ShowMainWindow();
  ClickRow(window_->lvwDrives, 1);

  ASSERT_EQ(RowCount(window_->lvwSmart), 30);
  EXPECT_EQ(RowTexts(window_->lvwSmart, 0), (std::vector<std::string>{"9", "Power On Hours", "98", "0"}));
  // The held data still contains the first drive's 34 degrees, which must not be passed off as the
  // temperature of the selected drive.
  EXPECT_EQ(StatusText(), kNoTemperature);
}

// Records requests to open something for as long as it lives, and starts no program. The launcher
// keeps a pointer to this object, so the object must stay where it was built.
class ShellCapture {
 public:
  ShellCapture() {
    platform::SetShellLauncher([this](const SHELLEXECUTEINFOA& info, const std::vector<std::string>& command) {
      // lpFile is a bare pointer that may not outlive the call, so its text is copied into File;
      // tests compare File and leave Info.lpFile alone.
      Calls.push_back({info, info.lpFile != nullptr ? info.lpFile : "", command});
      return true;
    });
  }
  // Takes the launcher off again; left in place, it would write to a destroyed object.
  ~ShellCapture() { platform::SetShellLauncher({}); }
  struct Call {
    SHELLEXECUTEINFOA Info;
    std::string File;
    std::vector<std::string> Command;
  };
  std::vector<Call> Calls;
};

// Sets the link's address for one test. The destructor puts back the default, not the previous
// address, so two of these should not be nested.
class AddressSetting {
 public:
  explicit AddressSetting(const std::string& address) { SetWebPageAddress(address); }
  ~AddressSetting() { SetWebPageAddress(kDefaultWebPageAddress); }
};

TEST_F(MainWindowTest, ALinkTooLongForThePanelIsCutShortAndStillOpensTheWholeAddress) {
  const std::string address = "https://drives.example.net/a/rather/long/path/to/the/makers/support/pages/for/ovixsmart";
  AddressSetting setting(address);
  UseDrives({kDriveA});
  window_ = ShowMainWindow();
  auto* label = static_cast<QLabel*>(window_->lblLink->GetWidget());
  const int panelWidth = window_->Panel1->GetWidget()->width();
  // The label keeps 8 pixels free on both sides, hence the 16: in a panel 400 wide it would be 384
  // wide.
  EXPECT_EQ(label->geometry(), QRect(8, 5, panelWidth - 16, label->height()));
  EXPECT_TRUE(label->text().startsWith("Click here to visit https://drives.example.net/")) << label->text().toStdString();
  // 0x2026 is the ellipsis character, one character and not three dots.
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  // Just the displayed text is shortened; the caption keeps the whole address.
  EXPECT_EQ(window_->lblLink->GetCaption(), "Click here to visit " + address + " for more information");

  ShellCapture shell;
  QTest::mouseClick(label, Qt::LeftButton);
  // Fatal, because Calls[0] is read next.
  ASSERT_EQ(shell.Calls.size(), 1u);
  EXPECT_EQ(shell.Calls[0].File, address);
}

TEST_F(MainWindowTest, ClickingTheLinkAsksTheShellToOpenTheAddress) {
  const std::string address = "https://drives.example.net/ovix";
  AddressSetting setting(address);
  UseDrives({kDriveA});
  window_ = ShowMainWindow();
  EXPECT_EQ(window_->lblLink->GetCaption(), "Click here to visit " + address + " for more information");

  ShellCapture shell;
  QTest::mouseClick(window_->lblLink->GetWidget(), Qt::LeftButton);
  ASSERT_EQ(shell.Calls.size(), 1u);
  const SHELLEXECUTEINFOA& info = shell.Calls[0].Info;
  // The Windows API requires cbSize to hold the size of the structure.
  EXPECT_EQ(info.cbSize, sizeof(SHELLEXECUTEINFOA));
  EXPECT_EQ(info.fMask, SEE_MASK_NOCLOSEPROCESS);
  EXPECT_EQ(info.hwnd, nullptr);
  EXPECT_EQ(info.lpVerb, nullptr);
  EXPECT_EQ(shell.Calls[0].File, address);
  EXPECT_EQ(info.lpParameters, nullptr);
  EXPECT_EQ(info.lpDirectory, nullptr);
  EXPECT_EQ(info.nShow, SW_SHOW);
  EXPECT_EQ(info.hInstApp, nullptr);
  // The program and the address are separate elements, so the address is not part of a command
  // string that would need quoting.
  EXPECT_EQ(shell.Calls[0].Command, (std::vector<std::string>{"xdg-open", address}));
}

}  // namespace
}  // namespace ovix::testing
