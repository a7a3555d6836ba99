// Simulated NVMe drives: profiles with "kind": "nvme" read through the platform as a real
// controller would answer, numbered apart from the ATA drives, and refused when malformed.
#include <gtest/gtest.h>

#include <string>

#include "OvixNvme.h"
#include "OvixPlatform.h"
#include "TestDrives.h"

namespace {

using namespace ovix::nvme;
using ovix::testing::SimulatedDriveSet;
namespace platform = ovix::platform;

// The readings differ from one another, so a key wired to the wrong field shows up in the test
// that reads them back. data_units_read is 2^64-1, the largest value a counter key takes: the
// malformed table below refuses 2^64 for media_errors.
const char* const kFullProfile = R"({
  "kind": "nvme", "model": "ACME NV1", "serial": "NV-0001", "firmware": "F1",
  "warning_temperature_kelvin": 343, "critical_temperature_kelvin": 373,
  "health": { "critical_warning": 4, "temperature_kelvin": 318, "available_spare": 90,
              "available_spare_threshold": 5, "percentage_used": 3, "data_units_read": 18446744073709551615,
              "data_units_written": 2, "host_reads": 3, "host_writes": 4, "power_cycles": 5,
              "power_on_hours": 6, "unsafe_shutdowns": 7, "media_errors": 8, "num_err_log_entries": 9 } })";

TEST(NvmeProfiles, EveryProfileFieldReachesTheReader) {
  SimulatedDriveSet drives;
  drives.Add("0.json", kFullProfile);
  drives.Use();
  const NvmeDriveRead read = ReadNvmeDrive(0);
  // The assertion has to end the test on failure, because the lines after it dereference Identity
  // and Health, which are there to use only when the read succeeded.
  ASSERT_TRUE(read.Readable()) << read.FailedStep;
  EXPECT_EQ(read.Identity->Model, "ACME NV1");
  EXPECT_EQ(read.Identity->Serial, "NV-0001");
  EXPECT_EQ(read.Identity->Firmware, "F1");
  EXPECT_EQ(read.Identity->WarningTemperatureKelvin, 343);
  EXPECT_EQ(read.Identity->CriticalTemperatureKelvin, 373);
  const NvmeHealthInfo& h = *read.Health;
  EXPECT_EQ(h.CriticalWarning, 4);
  EXPECT_EQ(h.TemperatureKelvin, 318);
  EXPECT_EQ(h.AvailableSpare, 90);
  EXPECT_EQ(h.AvailableSpareThreshold, 5);
  EXPECT_EQ(h.PercentageUsed, 3);
  // All 64 low bits must arrive set and the high half must stay zero. A parser that took the
  // number through a double would round 2^64-1 up to 2^64 and fail here.
  EXPECT_EQ(h.DataUnitsRead, (Counter128{~std::uint64_t{0}, 0}));
  EXPECT_EQ(h.DataUnitsWritten.Low, 2u);
  EXPECT_EQ(h.HostReads.Low, 3u);
  EXPECT_EQ(h.HostWrites.Low, 4u);
  EXPECT_EQ(h.PowerCycles.Low, 5u);
  EXPECT_EQ(h.PowerOnHours.Low, 6u);
  EXPECT_EQ(h.UnsafeShutdowns.Low, 7u);
  EXPECT_EQ(h.MediaErrors.Low, 8u);
  EXPECT_EQ(h.ErrorLogEntries.Low, 9u);
}

// A controller's texts are bytes like an ATA drive's: each JSON character up to U+00FF is one
// byte, so the tool shows them as it shows ATA texts, and the length limit counts those bytes.
TEST(NvmeProfiles, TextsAreOneBytePerCharacterAsOnAtaDrives) {
  SimulatedDriveSet drives;
  drives.Add("0.json", R"({"kind": "nvme", "model": "CORV\u00c4NE \u00e9t\u00e9 0123456789012345678901234567"})");
  drives.Use();
  const NvmeDriveRead read = ReadNvmeDrive(0);
  ASSERT_TRUE(read.Readable()) << read.FailedStep;
  // A \x escape swallows every hex digit that follows it. It ends correctly here because N, t and
  // the space are not hex digits; a changed text with a letter from A to F after an escape would
  // need the literal split.
  EXPECT_EQ(read.Identity->Model, "CORV\xc4NE \xe9t\xe9 0123456789012345678901234567");
}

// Only the kind is given, so everything read here is a default. The spare is compared with its
// threshold instead of with fixed numbers, since what matters is that the defaults do not describe
// a worn drive. A temperature threshold of 0 means that none is reported.
TEST(NvmeProfiles, AnEmptyProfileIsAHealthyControllerWithoutThresholds) {
  SimulatedDriveSet drives;
  drives.Add("0.json", R"({"kind": "nvme"})");
  drives.Use();
  const NvmeDriveRead read = ReadNvmeDrive(0);
  ASSERT_TRUE(read.Readable());
  EXPECT_EQ(read.Health->CriticalWarning, 0);
  EXPECT_GT(read.Health->AvailableSpare, read.Health->AvailableSpareThreshold);
  EXPECT_EQ(read.Identity->WarningTemperatureKelvin, 0);
  EXPECT_EQ(read.Identity->Model, "");
}

// The page is checked twice: first as raw bytes through the platform call, then decoded by the
// reader, so a fault can be placed on one side or the other.
TEST(NvmeProfiles, AWholeHealthLogInHexIsServedUnchanged) {
  std::array<std::uint8_t, 512> sector{};
  sector[0] = 0x08;
  // The media error counter takes the 16 bytes from offset 160, low byte first, so byte 175 is its
  // highest. A 1 there is bit 8 * 15 = 120 of the counter, which is bit 56 of the high half:
  // 0x0100000000000000.
  sector[175] = 0x01;  // media errors: 2^120
  // The last byte of the page is set so that a page cut short or padded with zeros fails the
  // comparison below.
  sector[511] = 0x5A;
  SimulatedDriveSet drives;
  drives.Add("0.json", R"({"kind": "nvme", "serial": "HEX", "health_log": ")" +
                           ovix::testing::HexSector(sector.data()) + "\"}");
  drives.Use();
  const platform::NvmePage page = platform::NvmePage::HealthLog;
  const platform::NvmeRead read = platform::ReadNvmePages(0, {&page, 1});
  ASSERT_EQ(read.Pages.size(), 1u);
  // The size has to be settled first: std::equal below gets no end for its second range and would
  // read past a shorter page.
  ASSERT_EQ(read.Pages[0].Data.size(), 512u);
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), read.Pages[0].Data.begin()));
  const NvmeDriveRead decoded = ReadNvmeDrive(0);
  EXPECT_EQ(decoded.Health->MediaErrors, (Counter128{0, 0x0100000000000000ull}));
}

// Files 1 and 3 become nvme0 and nvme1, because each kind is counted by itself in file order. A
// profile without a kind counts as ATA, as 0.json does.
TEST(NvmeProfiles, NvmeDrivesAreNumberedApartAndLeaveTheAtaNumbersAlone) {
  SimulatedDriveSet drives;
  drives.Add("0.json", R"({"model": "ATA ZERO"})");
  drives.Add("1.json", R"({"kind": "nvme", "model": "NV ZERO"})");
  drives.Add("2.json", R"({"kind": "ata", "model": "ATA ONE"})");
  drives.Add("3.json", R"({"kind": "nvme", "model": "NV ONE", "serial": "S1", "firmware": "FW"})");
  drives.Use();
  const std::vector<NvmeDrive> nvme = DiscoverNvmeDrives();
  ASSERT_EQ(nvme.size(), 2u);
  EXPECT_EQ(nvme[0].Name, "nvme0");
  EXPECT_EQ(nvme[0].Model, "NV ZERO");
  EXPECT_EQ(nvme[1].Name, "nvme1");
  EXPECT_EQ(nvme[1].Model, "NV ONE");
  EXPECT_EQ(nvme[1].Serial, "S1");
  EXPECT_EQ(nvme[1].Firmware, "FW");
  // A simulated controller has no device name from the operating system, so the field stays empty.
  EXPECT_EQ(nvme[1].OsName, "");
  // The ATA drives are drives 0 and 1, as without the NVMe profiles between them.
  EXPECT_FALSE(ReadNvmeDrive(2).Readable());
  // Four profiles exist, yet NVMe index 2 is past the two controllers. Reading it has to fail at
  // the open step and must not fall through to an ATA drive.
  EXPECT_EQ(ReadNvmeDrive(2).FailedStep, "open");
}

// The fail word in the profile and the step name in the result are separate vocabularies:
// health_log in the file is reported as "health log".
TEST(NvmeProfiles, FailWordsMakeTheirStepFail) {
  struct Case {
    const char* fail;
    const char* step;
    std::size_t commands;
  };
  // The last number is how many commands get logged. A refused open sends none. A failing identify
  // still gives 2, because the health log is requested anyway and the failed command is logged as
  // well.
  const Case kCases[] = {{"open", "open", 0}, {"identify", "identify", 2}, {"health_log", "health log", 2}};
  for (const Case& c : kCases) {
    SimulatedDriveSet drives;
    drives.Add("0.json", std::string(R"({"kind": "nvme", "fail": [")") + c.fail + "\"]}");
    drives.Use();
    // The log is emptied just before the read so that the count covers this read alone and nothing
    // left from an earlier case.
    platform::ClearNvmeRequestLog();
    const NvmeDriveRead read = ReadNvmeDrive(0);
    EXPECT_FALSE(read.Readable()) << c.fail;
    EXPECT_EQ(read.FailedStep, c.step) << c.fail;
    EXPECT_NE(read.Error, ERROR_SUCCESS) << c.fail;
    EXPECT_EQ(platform::NvmeRequestLog().size(), c.commands) << c.fail;
  }
}

// Pins both the number of commands and their order, identify before health log. Code that adds a
// command to a plain health read has to change this test and the counts in the one above.
TEST(NvmeProfiles, AHealthReadIsTwoAdminCommands) {
  SimulatedDriveSet drives;
  drives.Add("0.json", kFullProfile);
  drives.Use();
  platform::ClearNvmeRequestLog();
  ASSERT_TRUE(ReadNvmeDrive(0).Readable());
  const std::vector<platform::NvmeRequest> log = platform::NvmeRequestLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Page, platform::NvmePage::IdentifyController);
  EXPECT_EQ(log[1].Page, platform::NvmePage::HealthLog);
  EXPECT_TRUE(log[0].Succeeded && log[1].Succeeded);
}

// The contents are a std::string because some cases are joined at run time with a long run of
// digits. The problem is only a fragment of the expected message, so a case may name just the key,
// such as "error_log: ".
struct MalformedCase {
  std::string contents;
  const char* problem;
};

TEST(NvmeProfiles, MalformedProfilesAreRefusedNamingTheFileAndTheFault) {
  // 1024 hex digits make the 512 bytes of a health log. Dropping two of them gives the case with
  // 1022, one byte short.
  const std::string zeros(1024, '0');
  const MalformedCase kCases[] = {
      {R"({"kind": "scsi"})", R"(kind: "scsi" is not one of ata, nvme)"},
      {R"({"kind": 2})", "kind: expected a string, found number"},
      {R"({"kind": "nvme", "attributes": []})", R"(unknown key "attributes")"},
      {R"({"kind": "nvme", "health": {"spare": 1}})", R"(health: unknown key "spare")"},
      {R"({"kind": "nvme", "health": []})", "health: expected an object, found array"},
      {R"({"kind": "nvme", "health": {"critical_warning": 256}})",
       "health.critical_warning: 256 is out of range 0..255"},
      {R"({"kind": "nvme", "health": {"temperature_kelvin": 65536}})",
       "health.temperature_kelvin: 65536 is out of range 0..65535"},
      {R"({"kind": "nvme", "health": {"media_errors": -1}})", "health.media_errors: -1 is out of range"},
      {R"({"kind": "nvme", "health": {"media_errors": 18446744073709551616}})", "health.media_errors: "},
      {R"({"kind": "nvme", "warning_temperature_kelvin": 70000})", "warning_temperature_kelvin: 70000 is out of range"},
      {R"({"kind": "nvme", "model": "01234567890123456789012345678901234567890"})",
       "model: 41 characters, at most 40 allowed"},
      {R"({"kind": "nvme", "serial": "012345678901234567890"})", "serial: 21 characters, at most 20 allowed"},
      {R"({"kind": "nvme", "serial": "NV\u0100"})", "serial: character 3 is beyond U+00FF"},
      {R"({"kind": "nvme", "firmware": "012345678"})", "firmware: 9 characters, at most 8 allowed"},
      {R"({"kind": "nvme", "health_log": ")" + zeros.substr(2) + "\"}", "health_log: expected 1024 hex digits, found 1022"},
      {R"({"kind": "nvme", "health_log": "zz"})", R"(health_log: "z" at hex digit 1 is not a hex digit)"},
      {R"({"kind": "nvme", "health": {}, "health_log": ")" + zeros + "\"}", R"(either "health" or "health_log")"},
      {R"({"kind": "nvme", "fail": ["read_data"]})",
       R"(fail[0]: "read_data" is not one of open, identify, health_log, error_log, self_test_log, features, self_test)"},
      {R"({"kind": "nvme", "error_log_capacity": 0})", "error_log_capacity: a controller keeps at least one entry"},
      {R"({"kind": "nvme", "error_log_capacity": 257})", "error_log_capacity: 257 is out of range 0..256"},
      {R"({"kind": "nvme", "error_log_capacity": 1, "error_log": [{}, {}]})", "error_log: "},
      {R"({"kind": "nvme", "error_log": [{"count": 1}]})", R"(error_log[0]: unknown key "count")"},
      {R"({"kind": "nvme", "error_log": [{"status": 32768}]})", "error_log[0].status: 32768 is out of range"},
      {R"({"kind": "nvme", "self_test_log": []})", R"(self_test_log: needs "self_test")"},
      {R"({"kind": "nvme", "self_test": {}, "self_test_log": [{"result": 0}]})", R"(self_test_log[0]: gives no "code")"},
      {R"({"kind": "nvme", "self_test": {}, "self_test_log": [{"code": 1, "result": 15}]})",
       "self_test_log[0].result: 15 is out of range"},
      {R"({"kind": "nvme", "self_test": {"result": 15}})", "self_test.result: 15 is out of range"},
      {R"({"kind": "nvme", "temperature_thresholds": {"over": 1}})", R"(temperature_thresholds: unknown key "over")"},
  };
  for (const MalformedCase& c : kCases) {
    // A good set is put in use before each bad one, so that every case can also show that a
    // refused set leaves the current one untouched. Loading therefore has to parse everything
    // before it replaces anything.
    SimulatedDriveSet good;
    good.Add("0.json", R"({"kind": "nvme", "model": "STILL HERE"})");
    good.Use();
    SimulatedDriveSet bad;
    bad.Add("0.json", c.contents);
    try {
      // The platform is called directly with the directory, inside the try, since the refusal
      // arrives as a std::runtime_error. Reaching the next line means the profile was accepted;
      // ADD_FAILURE records that without ending the loop, so the remaining cases still run.
      platform::UseSimulatedDrives(bad.Path());
      ADD_FAILURE() << "accepted: " << c.contents;
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(bad.Path() + "/0.json: "), std::string::npos) << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << message << "\nexpected: " << c.problem;
    }
    // The drive set in use before stays in use.
    ASSERT_EQ(DiscoverNvmeDrives().size(), 1u);
    EXPECT_EQ(DiscoverNvmeDrives()[0].Model, "STILL HERE");
  }
}

}  // namespace
