// A host that reads drives through a drive set of its own and computes with the component's pure
// functions gets what the component itself gives for the same drives, byte for byte: the report,
// the summary text and the slot tests.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "DriveReader.h"
#include "DriveSet.h"
#include "OvixPlatform.h"
#include "OvixSmartCore.h"
#include "OvixSmartHost.h"
#include "TestDrives.h"

namespace ovix::drives {
namespace {

using ovix::testing::ReadFileBytes;
using ovix::testing::SamplesPath;
using ovix::testing::TempDir;

// Reads the sample drives along two paths, the OvixSmart component and a separate DriveSet, and
// requires equal results from both. Each drive's sectors are fetched by ReadAtaDrive, turned into
// component records by RecordOf and passed to the pure functions of ovix::core, whose output is
// compared with the component's own. RecordOf copies a whole sector, so a record type of any other
// size fails to compile, and a sector that was not read becomes an all-zero record. A second test
// checks change detection on hand-made values, without a drive.
template <typename Record>
Record RecordOf(const std::optional<platform::AtaSector>& sector) {
  static_assert(sizeof(Record) == platform::kAtaSectorSize);
  Record record{};
  if (sector) std::memcpy(&record, sector->data(), sizeof record);
  return record;
}

TEST(ReadingsMatchTheComponent, ReportSummaryAndTestsOfEverySampleDrive) {
  ovix::platform::UseSimulatedDrives(SamplesPath());
  const auto set = DriveSet::Simulated(SamplesPath());
  // The loop uses one number both as an index here and as the component's current drive, so both
  // sides must list the drives in the same order; the count check below stops the test before a
  // mismatch could index past the end.
  const std::vector<DriveEntry> entries = DiscoverAtaDrives(*set);
  TempDir dir;
  OvixSmart smart(nullptr);
  ASSERT_EQ(static_cast<std::size_t>(smart.GetDriveCount()), entries.size());
  // The same 95 is passed to TestSlot below; changing only one of them makes the BelowWarning
  // comparisons disagree.
  smart.SetWarningLimit(95);
  smart.SetAutoRead(true);
  for (std::size_t number = 0; number < entries.size(); ++number) {
    SCOPED_TRACE(entries[number].Id);
    smart.SetCurrentDrive(static_cast<int>(number));
    ASSERT_TRUE(smart.GetDataValid());
    smart.SaveReport(dir.File("component.txt"));

    const AtaReading reading = ReadAtaDrive(*set, entries[number]);
    ASSERT_TRUE(reading.Succeeded());
    const auto data = RecordOf<OvixSmartReport>(reading.Data);
    const auto limits = RecordOf<OvixSmartLimits>(reading.Thresholds);
    const auto log = RecordOf<OvixSmartLog>(reading.ErrorLog);
    TStringList lines;
    const TStringList& names = ovix::core::AttributeNameTable();
    ovix::core::AddReportLines(lines, {reading.Model, reading.Serial, reading.Firmware}, data, limits, log, names);
    lines.SaveToFile(dir.File("core.txt"));

    // Both files are rewritten for each drive, so they have to be compared before the next pass.
    EXPECT_EQ(ReadFileBytes(dir.File("core.txt")), ReadFileBytes(dir.File("component.txt")));
    EXPECT_EQ(ovix::core::SummaryText(data, limits, names), smart.AsString());
    const bool fullRange = ovix::core::FullRange(data);
    EXPECT_EQ(fullRange, smart.GetFullRange());
    for (int slot = 0; slot < kOvixSmartSlotCount; ++slot) {
      const ovix::core::SlotTests tests = ovix::core::TestSlot(ovix::core::ValueInfo(data, limits, names, slot), fullRange, 95);
      EXPECT_EQ(tests.BelowWarning, OvixSlotBelowWarning(smart, slot)) << slot;
      EXPECT_EQ(tests.BelowThreshold, OvixSlotBelowThreshold(smart, slot)) << slot;
    }
  }
}

TEST(ChangeDetection, PairsEntriesByPositionAndSkipsEmptyOnes) {
  OvixSmartReport current{};
  current.Values[0] = {1, 0, 100, 100, {}, 0};
  current.Values[1] = {5, 0, 90, 90, {}, 0};
  current.Values[2] = {9, 0, 80, 80, {}, 0};
  std::vector<OvixSmartValue> last(4);
  last[0] = {1, 0, 100, 100, {}, 0};  // unchanged
  last[1] = {5, 0, 91, 91, {}, 0};    // value changed
  last[2] = {10, 0, 80, 80, {}, 0};   // another attribute in this slot
  last[3] = {12, 0, 50, 50, {}, 0};   // the drive's slot is empty now: not compared
  const ovix::core::ChangeList changes = ovix::core::DetectChanges(last, current);
  EXPECT_TRUE(changes.Comparable);
  // The result holds positions in the list, not attribute numbers: slots 1 and 2 are reported,
  // although their attributes are 5 and 9.
  EXPECT_EQ(changes.Positions, (std::vector<int>{1, 2}));
  EXPECT_FALSE(ovix::core::DetectChanges({}, current).Comparable);
  // A last list shorter than the slots can still be compared, as the four entries above show,
  // while an empty one or one of 31 cannot.
  EXPECT_FALSE(ovix::core::DetectChanges(std::vector<OvixSmartValue>(31), current).Comparable);
}

}  // namespace
}  // namespace ovix::drives
