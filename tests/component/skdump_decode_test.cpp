// Real drive dumps: every blob in fixtures/skdump must decode to what skdump --load shows for it
// (fixtures/skdump_golden.txt, written once from skdump's output).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OvixSmartU.h"
#include "TestDrives.h"
#include "smart_test_support.h"

namespace ovix::testing {
namespace {

struct GoldenAttribute {
  unsigned Id, Value, Worst, Threshold;
  std::string RawHex;  // 12 digits, raw byte 0 first
};

struct GoldenDrive {
  std::string File, Model, Serial, Firmware;
  int Temperature = -1;  // -1: skdump found none
  std::vector<GoldenAttribute> Attributes;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::vector<GoldenDrive> ReadGolden() {
  std::ifstream in(FixturePath("skdump_golden.txt"));
  std::vector<GoldenDrive> drives;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("drive\t", 0) == 0) {
      const std::vector<std::string> f = SplitTabs(line);
      if (f.size() != 6) throw std::runtime_error("bad golden line: " + line);
      drives.push_back({f[1], f[2], f[3], f[4], f[5] == "-" ? -1 : std::stoi(f[5]), {}});
    } else {
      GoldenAttribute a;
      std::istringstream fields(line);
      fields >> a.Id >> a.Value >> a.Worst >> a.Threshold >> a.RawHex;
      if (!fields || a.RawHex.size() != 12 || drives.empty()) throw std::runtime_error("bad golden line: " + line);
      drives.back().Attributes.push_back(a);
    }
  }
  return drives;
}

unsigned RawByte(const std::string& hex, int index) { return std::stoul(hex.substr(2 * index, 2), nullptr, 16); }

class SkdumpBlobs : public ::testing::TestWithParam<GoldenDrive> {
 protected:
  PlatformDefaults defaults_;
};

TEST_P(SkdumpBlobs, DecodeAsSkdumpShowsThem) {
  const GoldenDrive& golden = GetParam();
  SimulatedDriveSet drives;
  drives.AddFixture("skdump/" + golden.File, "0.skdump");
  drives.Use();
  OvixSmart smart(nullptr);
  ASSERT_EQ(smart.GetDriveCount(), 1);
  EXPECT_EQ(smart.GetDriveInfo(0)->Model, golden.Model);
  EXPECT_EQ(smart.GetDriveInfo(0)->Serial, golden.Serial);
  EXPECT_EQ(smart.GetDriveInfo(0)->Firmware, golden.Firmware);

  smart.SetAutoRead(true);
  ASSERT_TRUE(smart.GetDataValid());
  // skdump lists the non-empty slots in slot order.
  std::size_t next = 0;
  bool has194 = false;
  int raw194 = -1;
  for (int slot = 0; slot < 30; ++slot) {
    const OvixSmartValueInfo info = *smart.GetSmartValueInfo(slot);
    if (info.Id == 0) continue;
    ASSERT_LT(next, golden.Attributes.size()) << "slot " << slot << " has an attribute skdump does not show";
    const GoldenAttribute& a = golden.Attributes[next++];
    SCOPED_TRACE("slot " + std::to_string(slot) + ", attribute " + std::to_string(a.Id));
    EXPECT_EQ(info.Id, a.Id);
    EXPECT_EQ(info.Value, a.Value);
    EXPECT_EQ(info.Worst, a.Worst);
    EXPECT_EQ(info.Limit, a.Threshold);
    // skdump shows all 48 raw bits; the view keeps the low 32, the entry keeps all six bytes.
    EXPECT_EQ(info.Raw, RawByte(a.RawHex, 0) | RawByte(a.RawHex, 1) << 8 | RawByte(a.RawHex, 2) << 16 |
                            RawByte(a.RawHex, 3) << 24);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(smart.GetSmartValue(slot)->Raw[b], RawByte(a.RawHex, b)) << "byte " << b;
    if (info.Id == 194 && !has194) {
      has194 = true;
      raw194 = static_cast<int>(RawByte(a.RawHex, 0));
    }
  }
  EXPECT_EQ(next, golden.Attributes.size()) << "skdump shows attributes that were not decoded";

  // skdump also takes the temperature from attributes 190 and 231 and knows other encodings;
  // the component reads attribute 194 alone. Where a drive has 194, both must agree; where skdump
  // finds no temperature, the drive has no 194 and the component reports -1.
  const int temperature = smart.GetTemperature();
  EXPECT_EQ(temperature, has194 ? raw194 : -1);
  if (has194) {
    EXPECT_EQ(temperature, golden.Temperature);
  }
  if (golden.Temperature < 0) {
    EXPECT_EQ(temperature, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(RealDrives, SkdumpBlobs, ::testing::ValuesIn(ReadGolden()),
                         [](const ::testing::TestParamInfo<GoldenDrive>& info) {
                           std::string name;
                           for (char c : info.param.File.substr(0, info.param.File.rfind(".skdump")))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(SkdumpGolden, CoversEveryBlob) {
  std::set<std::string> blobs, golden;
  for (const auto& entry : std::filesystem::directory_iterator(FixturePath("skdump")))
    blobs.insert(entry.path().filename().string());
  for (const GoldenDrive& drive : ReadGolden()) golden.insert(drive.File);
  EXPECT_EQ(golden, blobs);
}

}  // namespace
}  // namespace ovix::testing
