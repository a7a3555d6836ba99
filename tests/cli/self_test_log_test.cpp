// The self-test logs: the two records decoded (ring order, unused and invalid slots, failing LBAs,
// counts and texts), and show --all printing them for the sample drives while plain show sends
// exactly what it always sent.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "SelfTestLog.h"
#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::cli {
namespace {

using ovix::testing::RunOvixSmart;
using ovix::testing::ToolRun;

struct LoggedTest {
  std::uint8_t type;
  std::uint8_t status;
  std::uint16_t hours;
  std::uint64_t lba;
};

// Log 06h with `tests` in slots 0.. and the index as given.
std::vector<std::uint8_t> SmartLog(const std::vector<LoggedTest>& tests, std::uint8_t index) {
  OvixSelfTestLog log{};
  log.Revision = 1;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    log.Entries[i].TestType = tests[i].type;
    log.Entries[i].Status = tests[i].status;
    log.Entries[i].LifetimeHours = tests[i].hours;
    log.Entries[i].FailingLba = static_cast<std::uint32_t>(tests[i].lba);
  }
  log.Index = index;
  std::vector<std::uint8_t> page(512);
  std::memcpy(page.data(), &log, sizeof log);
  return page;
}

// Log 07h over `pages` pages with `tests` in ring slots 0.. and the index as given.
std::vector<std::uint8_t> ExtendedLog(const std::vector<LoggedTest>& tests, std::uint16_t index, std::size_t pages) {
  std::vector<OvixExtSelfTestLogPage> log(pages);
  std::memset(log.data(), 0, pages * sizeof(OvixExtSelfTestLogPage));
  log[0].Version = 1;
  log[0].Index = index;
  for (std::size_t g = 0; g < tests.size(); ++g) {
    OvixExtSelfTestDescriptor& d = log[g / 19].Entries[g % 19];
    d.TestType = tests[g].type;
    d.Status = tests[g].status;
    d.LifetimeHours = tests[g].hours;
    for (int i = 0; i < 6; ++i) d.FailingLba[i] = static_cast<std::uint8_t>(tests[g].lba >> (8 * i));
  }
  std::vector<std::uint8_t> bytes(pages * 512);
  std::memcpy(bytes.data(), log.data(), bytes.size());
  return bytes;
}

std::vector<std::uint16_t> Hours(const SelfTestLogView& view) {
  std::vector<std::uint16_t> hours;
  for (const SelfTestEntry& e : view.Entries) hours.push_back(static_cast<std::uint16_t>(e.LifetimeHours));
  return hours;
}

TEST(SelfTestLog, EntriesComeNewestFirstRoundTheRing) {
  constexpr std::uint64_t kNone28 = 0xFFFFFFFF;
  std::vector<LoggedTest> twoPages(21);  // slots 0 and 1 on the first page, 19 and 20 on the second
  twoPages[0] = {1, 0, 1, 0};
  twoPages[1] = {1, 0, 2, 0};
  twoPages[19] = {1, 0, 20, 0};
  twoPages[20] = {2, 0, 21, 0};
  std::vector<LoggedTest> full(21);
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = {1, 0, static_cast<std::uint16_t>(100 + i), kNone28};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> pages;
    std::uint8_t address;
    std::vector<std::uint16_t> hours;
  };
  const Case kCases[] = {
      {"three, newest in slot 3", SmartLog({{1, 0, 10, 0}, {2, 0, 20, 0}, {1, 0, 30, 0}}, 3), 0x06, {30, 20, 10}},
      {"a full ring wrapped at slot 2", SmartLog(full, 2), 0x06,
       {101, 100, 120, 119, 118, 117, 116, 115, 114, 113, 112, 111, 110, 109, 108, 107, 106, 105, 104, 103, 102}},
      {"none logged", SmartLog({{1, 0, 10, 0}}, 0), 0x06, {}},
      {"an index past the ring", SmartLog({{1, 0, 10, 0}}, 22), 0x06, {}},
      {"unused slots skipped", SmartLog({{1, 0, 10, 0}, {0, 0, 0, 0}, {1, 0, 30, 0}}, 1), 0x06, {10, 30}},
      {"extended, two pages, newest on the second", ExtendedLog(twoPages, 21, 2), 0x07, {21, 20, 2, 1}},
      {"extended, index past both pages", ExtendedLog({{1, 0, 1, 0}}, 39, 2), 0x07, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const SelfTestLogView view = DecodeSelfTestLog(c.address, c.pages);
    EXPECT_TRUE(view.Read);
    EXPECT_EQ(view.Revision, 1);
    EXPECT_EQ(Hours(view), c.hours);
  }
  EXPECT_FALSE(DecodeSelfTestLog(0x06, std::vector<std::uint8_t>(100)).Read);  // no whole page
}

// The failing LBA is a failed test's only, and only when the drive gives one; the failures an
// extended test passed since are outdated.
TEST(SelfTestLog, FailuresTheirLbaAndOutdatedOnes) {
  const SelfTestLogView view = DecodeSelfTestLog(
      0x07, ExtendedLog({{2, 0x78, 10, 0x123456789AB}, {1, 0x73, 11, 0xFFFFFFFFFFFF}, {2, 0x00, 12, 0x55}, {1, 0x75, 13, 7},
                         {1, 0x10, 14, 9}},
                        5, 1));
  ASSERT_EQ(view.Entries.size(), 5u);
  EXPECT_FALSE(view.Entries[0].FailingLba);  // aborted by host: no failure
  EXPECT_EQ(view.Entries[1].FailingLba, 7u);
  EXPECT_FALSE(view.Entries[2].FailingLba);  // passed
  EXPECT_FALSE(view.Entries[3].FailingLba);  // failed, but no LBA given
  EXPECT_EQ(view.Entries[4].FailingLba, 0x123456789ABu);
  EXPECT_EQ(view.Entries[4].RemainingPercent, 80);
  EXPECT_EQ(view.ErrorCountTotal, 3);
  EXPECT_EQ(view.ErrorCountOutdated, 2);  // the two before the extended test at hour 12
  EXPECT_EQ(DecodeSelfTestLog(0x06, SmartLog({{2, 0x78, 10, 0xFFFFFFFF}}, 1)).Entries[0].FailingLba, std::nullopt);
}

TEST(SelfTestLog, TypeAndStatusTexts) {
  const std::pair<std::uint8_t, const char*> types[] = {
      {0x01, "Short offline"},   {0x82, "Extended captive"}, {0x7F, "Abort offline test"},
      {0x40, "Vendor (0x40)"},   {0x95, "Vendor (0x95)"},    {0x05, "Reserved (0x05)"}};
  for (const auto& [type, text] : types) EXPECT_EQ(SelfTestTypeText(type), text);
  const std::pair<std::uint8_t, const char*> statuses[] = {
      {0x00, "Completed without error"}, {0x78, "Completed: read failure"}, {0x21, "Interrupted (host reset)"},
      {0xF3, "Self-test routine in progress"}, {0x90, "Unknown status (0x9)"}};
  for (const auto& [status, text] : statuses) EXPECT_EQ(SelfTestStatusText(status), text);
  EXPECT_EQ(SelfTestPassed(0x00), true);
  EXPECT_EQ(SelfTestPassed(0x38), false);
  EXPECT_EQ(SelfTestPassed(0x86), false);
  EXPECT_EQ(SelfTestPassed(0x10), std::nullopt);
  EXPECT_EQ(SelfTestPassed(0xF9), std::nullopt);
}

// The failing sample's logs: the failed extended test with its LBA, newest first, in text and JSON.
TEST(ShowAll, PrintsTheFailingSamplesSelfTestLogs) {
  const ToolRun text = RunOvixSmart(ovix::testing::WithTestDriveDatabase({"--sample", "-d", "2", "show", "--all"}));
  EXPECT_EQ(text.Status, 4) << text.Err;
  EXPECT_NE(text.Out.find("SMART self-test log (log 06h), revision 1:\n"
                          "  Num  Type              Status                   Remaining  Hours  First failing LBA\n"
                          "    1  Extended offline  Completed: read failure        80%  25702          171909575\n"),
            std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("Extended self-test log (log 07h), revision 1:\n"), std::string::npos);

  const ToolRun json =
      RunOvixSmart(ovix::testing::WithTestDriveDatabase({"--sample", "-d", "2", "show", "--all", "--json"}));
  const nlohmann::json document = nlohmann::json::parse(json.Out);
  const nlohmann::json& log = document.at("ata_smart_self_test_log");
  for (const char* which : {"standard", "extended"}) {
    SCOPED_TRACE(which);
    const nlohmann::json& newest = log.at(which).at("table").at(0);
    EXPECT_EQ(newest.at("type").at("value"), 2);
    EXPECT_EQ(newest.at("type").at("string"), "Extended offline");
    EXPECT_EQ(newest.at("status").at("value"), 0x78);
    EXPECT_EQ(newest.at("status").at("passed"), false);
    EXPECT_EQ(newest.at("status").at("remaining_percent"), 80);
    EXPECT_EQ(newest.at("lifetime_hours"), 25702);
    EXPECT_EQ(newest.at("lba"), 171909575);
    EXPECT_EQ(log.at(which).at("count"), 5);
    EXPECT_EQ(log.at(which).at("error_count_total"), 2);
  }
  EXPECT_EQ(log.at("extended").at("sectors"), 1);
}

// Plain show sends what it always sent (no log read) and prints no log; --all adds the log reads
// after the same commands. A drive without the logs says so.
TEST(ShowAll, PlainShowSendsNothingMoreAndADriveWithoutLogsSaysSo) {
  const auto commands = [](const std::string& err) {
    std::vector<std::string> names;
    static const std::regex kLine("trace: \\S+ (.*?) features=");
    for (std::sregex_iterator it(err.begin(), err.end(), kLine), end; it != end; ++it) names.push_back((*it)[1]);
    return names;
  };
  const ToolRun plain = RunOvixSmart({"--sample", "--trace", "-d", "0", "show"});
  const ToolRun all = RunOvixSmart({"--sample", "--trace", "-d", "0", "show", "--all"});
  const std::vector<std::string> sent = commands(plain.Err);
  const std::vector<std::string> sentAll = commands(all.Err);
  EXPECT_EQ(plain.Out.find("self-test log"), std::string::npos);
  ASSERT_GT(sentAll.size(), sent.size());
  EXPECT_EQ(std::vector<std::string>(sentAll.begin(), sentAll.begin() + static_cast<std::ptrdiff_t>(sent.size())), sent);
  // The directories, the self-test logs, SCT status, the history table's request and read, the two
  // ERC gets, device statistics' list and five pages, the Phy event counters; no 03h or 09h, which
  // the directory and the SMART data say the drive does not keep.
  EXPECT_EQ(std::vector<std::string>(sentAll.begin() + static_cast<std::ptrdiff_t>(sent.size()), sentAll.end()),
            (std::vector<std::string>{"SMART READ LOG", "READ LOG EXT", "SMART READ LOG", "READ LOG EXT", "SMART READ LOG",
                                      "SMART WRITE LOG", "SMART READ LOG", "SMART WRITE LOG", "SMART WRITE LOG",
                                      "READ LOG EXT", "READ LOG EXT", "READ LOG EXT", "READ LOG EXT", "READ LOG EXT",
                                      "READ LOG EXT", "READ LOG EXT"}));

  ovix::testing::TempDir folder;
  ovix::testing::WriteFileBytes(folder.File("0.json"), R"({"model": "M", "serial": "S", "firmware": "F"})");
  const ToolRun old = RunOvixSmart({"--drives", folder.Path(), "show", "--all"});
  EXPECT_NE(old.Out.find("\nSMART self-test log (log 06h): SMART READ LOG: the drive aborted the command "
                         "(error register 0x04)\n\nExtended self-test log (log 07h): not supported by the drive\n"),
            std::string::npos)
      << old.Out;
  // Every further log in one line of its own.
  for (const char* line : {"\nSMART log directory (log 00h): the drive does not keep it (SMART READ LOG: the drive "
                           "aborted the command (error register 0x04))\n",
                           "\nGeneral Purpose log directory (log 00h): the drive does not keep it\n",
                           "\nExtended comprehensive error log (log 03h): the drive does not keep it\n",
                           "\nSCT status (log E0h): the drive does not keep it\n",
                           "\nSATA Phy event counters (log 11h): the drive does not keep it\n"}) {
    EXPECT_NE(old.Out.find(line), std::string::npos) << line << old.Out;
  }
  const ToolRun oldJson = RunOvixSmart({"--drives", folder.Path(), "show", "--all", "--json"});
  EXPECT_EQ(nlohmann::json::parse(oldJson.Out).at("ata_smart_self_test_log"), nlohmann::json::object());
}

}  // namespace
}  // namespace ovix::cli
