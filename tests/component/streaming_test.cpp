// The component in form texts: its registration, its published properties, how a form text
// creates and loads it, and the values that form texts carry but the component discards.
#include <gtest/gtest.h>

#include <memory>

#include "OvixSmartU.h"
#include "Streaming.h"
#include "TestDrives.h"
#include "smart_test_support.h"

namespace ovix::testing {
namespace {

class Streaming : public ::testing::Test {
 protected:
  void UseOneDrive() {
    drives_.Add("0.json", DriveProfile("ALPHA", "A1", {Attribute(194, 100, 0, 35)},
                                       ", \"error_log_capability\": 1, \"offline_capability\": 16"));
    drives_.Use();
  }

  PlatformDefaults defaults_;
  SimulatedDriveSet drives_;
};

TEST_F(Streaming, TheClassIsRegisteredWithItsPropertiesInDeclarationOrder) {
  const TComponentClassInfo* info = FindClass("OvixSmart");
  ASSERT_NE(info, nullptr);
  struct Case {
    const char* Name;
    TTypeKind Kind;
    bool ReadOnly;
    std::optional<TPropertyValue> Default;
  };
  const std::optional<TPropertyValue> none;
  const Case kCases[] = {
      {"AutoRead", TTypeKind::Boolean, false, false},
      {"CurrentDrive", TTypeKind::Integer, false, 0LL},
      {"DriveCount", TTypeKind::Integer, true, 0LL},
      {"ErrorCount", TTypeKind::Cardinal, false, 0LL},
      {"ErrorLoggingCapability", TTypeKind::Boolean, false, false},
      {"Firmware", TTypeKind::String, false, none},
      {"FullRange", TTypeKind::Boolean, true, false},
      {"LogFile", TTypeKind::Boolean, false, false},
      {"Model", TTypeKind::String, false, none},
      {"Revision", TTypeKind::Integer, true, 0LL},
      {"SelftestSupportConveyance", TTypeKind::Boolean, false, false},
      {"SelftestSupportSelective", TTypeKind::Boolean, false, false},
      {"SelftestSupportShortExt", TTypeKind::Boolean, false, false},
      {"Serial", TTypeKind::String, false, none},
      {"Temperature", TTypeKind::Integer, false, 0LL},
      {"WarningLimit", TTypeKind::Integer, false, 90LL},
  };
  ASSERT_EQ(info->Properties.size(), std::size(kCases));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const TPropInfo& p = info->Properties[i];
    SCOPED_TRACE(kCases[i].Name);
    EXPECT_EQ(p.Name, kCases[i].Name);
    EXPECT_EQ(p.Kind, kCases[i].Kind);
    EXPECT_EQ(!p.Set, kCases[i].ReadOnly);
    EXPECT_EQ(p.Default, kCases[i].Default);
    EXPECT_TRUE(static_cast<bool>(p.Get));
  }
}

TEST_F(Streaming, RegisterPutsTheComponentAloneOnItsPalettePage) {
  Register();
  EXPECT_EQ(PaletteClasses("Ovix Components"), std::vector<std::string>{"OvixSmart"});
  EXPECT_NE(FindClass("OvixSmart"), nullptr);
}

TEST_F(Streaming, AFreshComponentWritesItsNonDefaultStoredProperties) {
  drives_.Use();
  OvixSmart smart(nullptr);
  smart.SetName("OvixSmart1");
  smart.SetOnSmartWarning([](TObject*, OvixSmartValueInfo*) {});
  // No drive: CurrentDrive -1; Temperature reads -1 without AutoRead; texts have no default.
  EXPECT_EQ(WriteComponentText(smart),
            "object OvixSmart1: OvixSmart\n"
            "  CurrentDrive = -1\n"
            "  Firmware = ''\n"
            "  Model = ''\n"
            "  Serial = ''\n"
            "  Temperature = -1\n"
            "end\n");
}

TEST_F(Streaming, AFormTextWithAutoReadReadsTheDriveThreeTimes) {
  UseOneDrive();
  std::unique_ptr<TComponent> created(CreateComponentFromText(
      "object OvixSmart1: OvixSmart\n"
      "  AutoRead = True\n"
      "end\n",
      nullptr));
  auto* smart = dynamic_cast<OvixSmart*>(created.get());
  ASSERT_NE(smart, nullptr);
  EXPECT_EQ(smart->GetName(), "OvixSmart1");
  EXPECT_TRUE(smart->GetAutoRead());
  EXPECT_EQ(CountRequests("IDENTIFY"), 1);
  EXPECT_EQ(CountRequests("READ DATA"), 3);
  EXPECT_EQ(smart->GetModel(), "ALPHA");

  platform::ClearRequestLog();
  OvixSmart existing(nullptr);
  platform::ClearRequestLog();
  ReadComponentText("object OvixSmart2: OvixSmart\n  AutoRead = True\nend\n", existing);
  EXPECT_EQ(CountRequests("READ DATA"), 3);
  EXPECT_EQ(CountRequests("IDENTIFY"), 0);
}

TEST_F(Streaming, StoredValuesOfReportingPropertiesAreDiscarded) {
  UseOneDrive();
  std::unique_ptr<TComponent> created(CreateComponentFromText(
      "object OvixSmart1: OvixSmart\n"
      "  AutoRead = True\n"
      "  ErrorCount = 5\n"
      "  ErrorLoggingCapability = False\n"
      "  Firmware = 'designer firmware'\n"
      "  Model = 'designer model'\n"
      "  SelftestSupportConveyance = True\n"
      "  SelftestSupportSelective = True\n"
      "  SelftestSupportShortExt = False\n"
      "  Serial = 'designer serial'\n"
      "  Temperature = 77\n"
      "  WarningLimit = 70\n"
      "end\n",
      nullptr));
  auto* smart = dynamic_cast<OvixSmart*>(created.get());
  ASSERT_NE(smart, nullptr);
  EXPECT_EQ(smart->GetErrorCount(), 0u);
  EXPECT_TRUE(smart->GetErrorLoggingCapability());
  EXPECT_EQ(smart->GetFirmware(), "FWA1");
  EXPECT_EQ(smart->GetModel(), "ALPHA");
  EXPECT_FALSE(smart->GetSelftestSupportConveyance());
  EXPECT_FALSE(smart->GetSelftestSupportSelective());
  EXPECT_TRUE(smart->GetSelftestSupportShortExtended());
  EXPECT_EQ(smart->GetSerial(), "A1");
  EXPECT_EQ(smart->GetTemperature(), 35);
  EXPECT_EQ(smart->GetWarningLimit(), 70);
}

TEST_F(Streaming, ARoundTripKeepsTheSettingsAndNoEvents) {
  UseOneDrive();
  OvixSmart smart(nullptr);
  smart.SetName("OvixSmart1");
  smart.SetAutoRead(true);
  smart.SetWarningLimit(-3);
  smart.SetOnSmartLimit([](TObject*, OvixSmartValueInfo*) {});
  const std::string text = WriteComponentText(smart);
  EXPECT_EQ(text.find("OnSmart"), std::string::npos);
  EXPECT_EQ(text.find("DriveCount"), std::string::npos);
  EXPECT_EQ(text.find("FullRange"), std::string::npos);
  EXPECT_EQ(text.find("Revision"), std::string::npos);
  EXPECT_NE(text.find("  Temperature = 35\n"), std::string::npos);

  std::unique_ptr<TComponent> created(CreateComponentFromText(text, nullptr));
  auto* copy = dynamic_cast<OvixSmart*>(created.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->GetAutoRead());
  EXPECT_EQ(copy->GetWarningLimit(), -3);
  EXPECT_EQ(copy->GetCurrentDrive(), 0);
  EXPECT_FALSE(static_cast<bool>(copy->GetOnSmartLimit()));
  EXPECT_EQ(WriteComponentText(*copy), text);
}

}  // namespace
}  // namespace ovix::testing
