// Attribute names, decoding of one attribute, the full-range rule, scaling and the two tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "AttributeEvaluation.h"
#include "AttributeNames.h"
#include "OvixSmartU.h"
#include "TestDrives.h"
#include "smart_test_support.h"

namespace ovix::testing {
namespace {

// Fills the three fields that the scaling and limit cases vary; the rest of the record keeps its
// defaults.
OvixSmartValueInfo Info(std::uint32_t id, std::uint32_t value, std::uint32_t limit) {
  OvixSmartValueInfo info;
  info.Id = id;
  info.Value = value;
  info.Limit = limit;
  return info;
}

TEST(AttributeNames, OneEntryPerIdWithTheNamedOnesFilledIn) {
  TStringList names;
  AppendAttributeNames(names);
  ASSERT_EQ(names.GetCount(), 256);
  int named = 0;
  for (int id = 0; id < 256; ++id) named += names.Get(id).empty() ? 0 : 1;
  // The total catches a name added or lost at an ID that the table below does not list.
  EXPECT_EQ(named, 39);

  struct Case {
    int Id;
    const char* Name;
  };
  const Case kCases[] = {
      {0, ""},
      {1, "Raw Read Error Rate"},
      {13, "Read Soft Error Rate"},
      {14, ""},
      {190, ""},
      {191, "G-Sense Error Rate"},
      {192, "Power-Off Retract Cycle"},
      {194, "Temperature Centigrade"},
      {202, "TA Counter Increased"},
      {221, "G-Sense Error Rate"},
      {225, "Load/Unload Cycle Count"},
      {228, "Power-Off Retract Count"},
      {229, "? (IBM DTTA)"},
      {231, "Temperature"},
      {240, "Head Flying Hours (Hitachi)"},
      {250, "Read Error Retry Rate"},
      {255, ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(names.Get(c.Id), c.Name) << "ID " << c.Id;
}

// The full-range column fits (value - 1) * 100 / 252 rounded down. For 227 that is 22600 / 252 =
// 89, and for 228 it is 22700 / 252 = 90. The ends are held: 0 stays 0, and 254 and 255 give 100
// like 253.
TEST(Scaling, MapsOneTo253OntoZeroTo100OnlyWithFullRange) {
  struct Case {
    std::uint32_t Value;
    std::uint32_t FullRange;
    std::uint32_t Plain;
  };
  const Case kCases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {100, 39, 100}, {227, 89, 227},
                         {228, 90, 228}, {253, 100, 253}, {254, 100, 254}, {255, 100, 255}};
  for (const Case& c : kCases) {
    // Value and limit get the same number, so one row checks that both functions scale alike.
    const OvixSmartValueInfo info = Info(1, c.Value, c.Value);
    EXPECT_EQ(ScaledValue(info, true), c.FullRange) << c.Value;
    EXPECT_EQ(ScaledLimit(info, true), c.FullRange) << c.Value;
    EXPECT_EQ(ScaledValue(info, false), c.Plain) << c.Value;
    EXPECT_EQ(ScaledLimit(info, false), c.Plain) << c.Value;
  }
}

// The limit is a signed int but is compared as unsigned, so a negative one becomes a huge number
// that any scaled value lies below: -100 turns into 4294967196. The ID is part of the rule too, as
// a slot with ID 0 is not reported whatever its value.
TEST(WarningTest, ComparesTheScaledValueWithTheWarningLimitUnsigned) {
  struct Case {
    std::uint32_t Id;
    std::uint32_t Value;
    bool FullRange;
    int WarningLimit;
    bool Below;
  };
  const Case kCases[] = {
      {5, 227, true, 90, true},    // scales to 89
      {5, 228, true, 90, false},   // scales to 90
      {5, 89, false, 90, true},
      {5, 90, false, 90, false},
      {5, 0, false, 0, false},     // nothing is below 0
      {5, 0, true, 0, false},
      {5, 253, true, -1, true},    // -1 compares as 4294967295
      {5, 255, false, -100, true},
      {0, 1, false, 90, false},    // an empty slot never passes
      {0, 1, true, -1, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsBelowWarning(Info(c.Id, c.Value, 0), c.FullRange, c.WarningLimit), c.Below)
        << "id " << c.Id << " value " << c.Value << " full range " << c.FullRange << " limit " << c.WarningLimit;
  }
}

// Both sides are scaled before the comparison, so a raw difference can vanish. With full range, 3
// gives 200 / 252 = 0 and 4 gives 300 / 252 = 1, so 3 is below 4, while 3 and 1 both become 0 and
// tie. In the row with 200 and 253, 78 is compared with 100.
TEST(LimitTest, ComparesScaledValueWithScaledLimit) {
  struct Case {
    std::uint32_t Id;
    std::uint32_t Value;
    std::uint32_t Limit;
    bool FullRange;
    bool Below;
  };
  const Case kCases[] = {
      {5, 36, 36, false, false},  // equal is not below
      {5, 35, 36, false, true},
      {5, 0, 0, false, false},    // a limit of 0 is never crossed
      {5, 0, 0, true, false},
      {5, 3, 1, true, false},     // both scale to 0
      {5, 3, 4, true, true},      // 0 against 1
      {5, 200, 253, true, true},
      {0, 1, 200, false, false},  // an empty slot never passes
      {0, 1, 200, true, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsBelowLimit(Info(c.Id, c.Value, c.Limit), c.FullRange), c.Below)
        << "id " << c.Id << " value " << c.Value << " limit " << c.Limit << " full range " << c.FullRange;
  }
}

TEST(FullRange, IsOnWhenSomeValueExceeds252EmptySlotsIncluded) {
  struct Case {
    int Slot;
    std::uint8_t Id;
    std::uint8_t Value;
    bool FullRange;
  };
  // 252 and 253 sit on either side of the switch, slot 29 is the last one, and the row with ID 0
  // shows that an empty slot's value counts as well.
  const Case kCases[] = {{0, 1, 252, false}, {0, 1, 253, true}, {29, 9, 255, true}, {7, 0, 254, true}};
  for (const Case& c : kCases) {
    OvixSmartReport data{};
    // The other slots hold 100, well under the switch, so the slot under test alone decides the
    // result.
    for (OvixSmartValue& entry : data.Values) entry.Value = 100;
    data.Values[c.Slot].Id = c.Id;
    data.Values[c.Slot].Value = c.Value;
    EXPECT_EQ(IsFullRange(data), c.FullRange) << "slot " << c.Slot << " value " << int(c.Value);
  }
  // A zeroed report has no value above 252, so full range stays off.
  EXPECT_FALSE(IsFullRange(OvixSmartReport{}));
}

// A component reading one drive whose sectors are given byte for byte.
class AttributeDecoding : public ::testing::Test {
 protected:
  // Writes both sectors as hex into the profile of drive 0 and reads them back through the
  // component. Tests fill data_ and limits_, and add further drives, before calling it; a later
  // change to these two members does not reach the drive.
  void Load() {
    drives_.Add("0.json", "{\"model\": \"DECODER\", \"data_sector\": \"" + HexSector(&data_) +
                              "\", \"threshold_sector\": \"" + HexSector(&limits_) + "\"}");
    drives_.Use();
    smart_ = std::make_unique<OvixSmart>(nullptr);
    ASSERT_TRUE(smart_->Refresh(false));
  }

  // Members are destroyed in reverse order, so the component goes first, then the drives it reads,
  // and the platform defaults last.
  PlatformDefaults defaults_;
  SimulatedDriveSet drives_;
  OvixSmartReport data_{};
  OvixSmartLimits limits_{};
  std::unique_ptr<OvixSmart> smart_;
};

TEST_F(AttributeDecoding, DecodesEveryFieldOfTheEntryAndPairsThresholdsByPosition) {
  OvixSmartValue& entry = data_.Values[5];
  entry.Id = 191;
  // Bit 0 of the flags is what separates the two slots: 0x0033 has it set and decodes as PreFail,
  // 0x0032 below does not.
  entry.Flags = 0x0033;
  entry.Value = 97;
  entry.Worst = 88;
  // The first four bytes form a little-endian number, here 1; the 05 and 06 after them must not
  // show up in Raw.
  const std::uint8_t raw[6] = {0x01, 0x00, 0x00, 0x00, 0x05, 0x06};
  std::memcpy(entry.Raw, raw, sizeof(raw));
  limits_.Thresholds[5].Id = 7;  // a different ID is not looked at
  limits_.Thresholds[5].Threshold = 51;
  data_.Values[6] = entry;
  data_.Values[6].Id = 221;
  data_.Values[6].Flags = 0x0032;
  // The fourth byte is the highest of the number: 01 00 00 80 reads as 0x80000001, which also
  // shows that the top bit is not taken as a sign.
  data_.Values[6].Raw[3] = 0x80;
  Load();

  const OvixSmartValueInfo* info = smart_->GetSmartValueInfo(5);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Id, 191u);
  EXPECT_TRUE(info->PreFail);
  EXPECT_EQ(info->Value, 97u);
  EXPECT_EQ(info->Worst, 88u);
  EXPECT_EQ(info->Limit, 51u);
  EXPECT_EQ(info->Raw, 1u);  // the two high raw bytes do not count
  EXPECT_EQ(info->Name, "G-Sense Error Rate");

  info = smart_->GetSmartValueInfo(6);
  EXPECT_FALSE(info->PreFail);
  EXPECT_EQ(info->Raw, 0x80000001u);
  // Slot 6 was given no threshold, so the zero from its own position is expected and not the 51 of
  // slot 5.
  EXPECT_EQ(info->Limit, 0u);
  EXPECT_EQ(info->Name, "G-Sense Error Rate");
}

// IDs 14 and 255 have no entry in the name table, and ID 0 marks an empty slot. An empty slot is
// still decoded: its value 77 and raw 9 come through instead of being cleared.
TEST_F(AttributeDecoding, EmptyAndUnnamedSlotsDecodeWithAnEmptyName) {
  data_.Values[0].Id = 14;
  data_.Values[0].Value = 100;
  data_.Values[1].Id = 255;
  data_.Values[2].Value = 77;  // ID 0 with other bytes set
  data_.Values[2].Raw[0] = 9;
  Load();
  EXPECT_EQ(smart_->GetSmartValueInfo(0)->Name, "");
  EXPECT_EQ(smart_->GetSmartValueInfo(1)->Name, "");
  const OvixSmartValueInfo* empty = smart_->GetSmartValueInfo(2);
  EXPECT_EQ(empty->Id, 0u);
  EXPECT_EQ(empty->Value, 77u);
  EXPECT_EQ(empty->Raw, 9u);
  EXPECT_EQ(empty->Name, "");
}

TEST_F(AttributeDecoding, RawPointersReachTheBuffersAndOutOfRangeGivesNull) {
  data_.Values[29].Id = 9;
  limits_.Thresholds[29].Threshold = 12;
  Load();
  ASSERT_NE(smart_->GetSmartValue(29), nullptr);
  EXPECT_EQ(smart_->GetSmartValue(29)->Id, 9);
  // Compares addresses, not contents: the pointer leads into the component's own buffer, so it
  // shows whatever the last read put there.
  EXPECT_EQ(smart_->GetSmartValue(0), &smart_->GetSmartData().Values[0]);
  EXPECT_EQ(smart_->GetSmartLimit(29)->Threshold, 12);
  // Valid indexes run from 0 to 29; -1 and 30 are the nearest ones outside.
  for (int index : {-1, 30, 1000, -1000}) {
    EXPECT_EQ(smart_->GetSmartValue(index), nullptr) << index;
    EXPECT_EQ(smart_->GetSmartLimit(index), nullptr) << index;
  }
}

TEST_F(AttributeDecoding, OutOfRangeInfoGivesNullAndKeepsTheRecordHandedOutBefore) {
  data_.Values[3].Id = 194;
  data_.Values[3].Value = 40;
  Load();
  // The two calls that follow must return null without replacing or freeing this record.
  const OvixSmartValueInfo* kept = smart_->GetSmartValueInfo(3);
  EXPECT_EQ(smart_->GetSmartValueInfo(30), nullptr);
  EXPECT_EQ(smart_->GetSmartValueInfo(-1), nullptr);
  // Still valid: AddressSanitizer would stop here if the record had been freed.
  EXPECT_EQ(kept->Id, 194u);
  EXPECT_EQ(kept->Value, 40u);
}

TEST_F(AttributeDecoding, TheRecordIsACopyThatAReadDoesNotChange) {
  data_.Values[0].Id = 9;
  data_.Values[0].Value = 99;
  data_.Values[0].Raw[0] = 0x10;
  OvixSmartReport other{};
  other.Values[0].Id = 5;
  other.Values[0].Value = 1;
  // Has to come before Load, which puts the drive set into use; the file number 1 is the drive
  // chosen below.
  drives_.Add("1.json", "{\"model\": \"OTHER\", \"data_sector\": \"" + HexSector(&other) + "\"}");
  Load();
  const OvixSmartValueInfo* info = smart_->GetSmartValueInfo(0);

  // Read the other drive into the same buffers.
  smart_->SetCurrentDrive(1);
  ASSERT_TRUE(smart_->Refresh(false));
  // Proves that the shared buffer really changed; without that, an unchanged info record would
  // show nothing.
  ASSERT_EQ(smart_->GetSmartValue(0)->Id, 5);
  EXPECT_EQ(info->Id, 9u);
  EXPECT_EQ(info->Value, 99u);
  EXPECT_EQ(info->Raw, 0x10u);

  // The old record is checked before this call, since the test promises nothing about it once
  // another valid index is asked for.
  const OvixSmartValueInfo* next = smart_->GetSmartValueInfo(0);
  EXPECT_EQ(next->Id, 5u);
  EXPECT_EQ(next->Value, 1u);
}

}  // namespace
}  // namespace ovix::testing
