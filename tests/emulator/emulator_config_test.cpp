// The emulated device list and the sysfs redirection: what a test's environment says, read as meant.
#include <gtest/gtest.h>

#include "EmulatorConfig.h"
#include "FakeSysfs.h"

namespace ovix::emulator {
namespace {

TEST(EmulatorConfig, ReadsNamesAliasesProfilesAndBridges) {
  // The text packs the separators into one string: a comma gives one device two names, ';;' and
  // the closing ';' leave empty entries that add no device, and the first device names no bridge,
  // so it gets sat16.
  const ConfigResult config = ParseDeviceList("ovixemu0,sda=/p/a.json;;ovixemu1=/p/b#1.json#sat12;");
  ASSERT_EQ(config.error, "");
  ASSERT_EQ(config.devices.size(), 2u);
  EXPECT_EQ(config.devices[0].names, (std::vector<std::string>{"ovixemu0", "sda"}));
  EXPECT_EQ(config.devices[0].profile, "/p/a.json");
  EXPECT_EQ(config.devices[0].bridge->name, "sat16");
  EXPECT_EQ(config.devices[1].profile, "/p/b#1.json");  // the last '#' names the bridge
  EXPECT_EQ(config.devices[1].bridge->name, "sat12");

  EXPECT_EQ(DeviceOfPath(config.devices, "/dev/sda"), 0u);
  EXPECT_EQ(DeviceOfPath(config.devices, "/dev/ovixemu1"), 1u);
  EXPECT_EQ(DeviceOfPath(config.devices, "/dev/sdb"), std::nullopt);
  // A bare name is no match, nor is a name deeper than /dev itself; only "/dev/" followed by one
  // listed name finds its device.
  EXPECT_EQ(DeviceOfPath(config.devices, "sda"), std::nullopt);
  EXPECT_EQ(DeviceOfPath(config.devices, "/dev/disk/sda"), std::nullopt);
}

TEST(EmulatorConfig, RefusesWhatItCannotRead) {
  struct Case {
    const char* text;
    const char* errorPart;
  };
  // Each text breaks one rule, and errorPart is a fragment of the message rather than all of it,
  // so the wording around it may change.
  const Case cases[] = {
      {"ovixemu0", "no '='"},
      {"ovixemu0=", "names no profile"},
      {"=/p/a.json", "not a file name"},
      {"disk/0=/p/a.json", "not a file name"},
      {"..=/p/a.json", "not a file name"},
      {"ovixemu0=/p/a.json#sat32", "none of sat16, sat12"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    const ConfigResult config = ParseDeviceList(test.text);
    EXPECT_NE(config.error.find(test.errorPart), std::string::npos) << config.error;
  }
  EXPECT_EQ(ParseDeviceList("").devices.size(), 0u);
}

TEST(FakeSysfs, RedirectsOnlyPathsUnderSys) {
  EXPECT_EQ(RedirectedSysfsPath("/sys/block/sda/device/vendor", "/t/sys"), "/t/sys/block/sda/device/vendor");
  EXPECT_EQ(RedirectedSysfsPath("/sys", "/t/sys"), "/t/sys");
  // "/system/x" starts with the letters "/sys" but is not below that directory, so the prefix has
  // to end at a '/' or at the end of the path.
  EXPECT_EQ(RedirectedSysfsPath("/system/x", "/t/sys"), std::nullopt);
  EXPECT_EQ(RedirectedSysfsPath("sys/block", "/t/sys"), std::nullopt);
  EXPECT_EQ(RedirectedSysfsPath("/dev/sda", "/t/sys"), std::nullopt);
  // An empty root turns redirection off, even for a path under /sys.
  EXPECT_EQ(RedirectedSysfsPath("/sys/block", ""), std::nullopt);
}

}  // namespace
}  // namespace ovix::emulator
