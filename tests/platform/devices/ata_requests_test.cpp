// What a simulated drive answers to each ATA request, and when it or the driver refuses one.
#include <gtest/gtest.h>

#include <numeric>

#include "../winapi/SmartCalls.h"
#include "AtaSectors.h"
#include "OvixPlatform.h"
#include "TestDrives.h"

namespace {

using namespace ovix::testing;
namespace platform = ovix::platform;

// Reads an IDENTIFY string field back into text: two characters a word, high byte first.
std::string AtaText(const char* field, std::size_t length) {
  std::string text;
  // The length must be even, since each step reads a whole word. The bytes 'D', 'W' come back as
  // "WD". Padding spaces are kept, so callers compare against the full field width.
  for (std::size_t i = 0; i < length; i += 2) {
    text += field[i + 1];
    text += field[i];
  }
  return text;
}

// Tells a refusal by the drive from one by the driver. Here the command reached the drive: the
// call fails with ERROR_IO_DEVICE, but the header is filled in, with the abort bit 0x04 in the
// error register and no data after it. A driver refusal returns no bytes at all.
bool IsAborted(const SmartCall& call) {
  const SENDCMDOUTPARAMS header = call.Header();
  return !call.ok && call.error == ERROR_IO_DEVICE && header.DriverStatus.bDriverError == SMART_IDE_ERROR &&
         header.DriverStatus.bIDEError == 0x04 && header.cBufferSize == 0;
}

// Holds the drive set and the open handle for one test. device_ is declared after drives_, so it
// is destroyed first and the handle closes while the set still exists.
class AtaRequests : public ::testing::Test {
 protected:
  // Opens drive 0 of a set made of the one profile.
  HANDLE UseProfile(const std::string& profile) {
    drives_.Add("0.json", profile);
    drives_.Use();
    // The handle returned below belongs to device_. It stays valid until the test ends or
    // UseProfile is called again, so tests must not close it.
    device_ = std::make_unique<OpenedDevice>("\\\\.\\PhysicalDrive0");
    // ASSERT_TRUE cannot be used here: it returns without a value, and this function returns a
    // HANDLE.
    EXPECT_TRUE(device_->IsOpen());
    return device_->Get();
  }

  SimulatedDriveSet drives_;
  std::unique_ptr<OpenedDevice> device_;
};

TEST_F(AtaRequests, IdentifyCarriesTextsInAtaOrderAndASignedChecksum) {
  const HANDLE device =
      UseProfile(R"({"model": "WDC WD5000AAKS-00TMA0", "serial": "WD-WCAPW1234567", "firmware": "12.01C01"})");
  const SmartCall call = SendData(device, IdentifyRegisters());
  ASSERT_TRUE(call.ok);
  // A sector answer is the 16-byte header followed by 512 bytes of data, 528 in all, while
  // cBufferSize counts the data alone.
  EXPECT_EQ(call.returned, kSectorResultLength);
  EXPECT_EQ(call.Header().cBufferSize, 512u);
  EXPECT_EQ(call.Header().DriverStatus.bIDEError, 0);

  const platform::AtaSector sector = call.Sector();
  const auto identify = platform::FromSector<platform::AtaIdentifySector>(sector);
  // The text has 21 characters and the field 40, so 19 spaces must follow. Comparing the whole
  // field shows that the padding is spaces and not NULs.
  EXPECT_EQ(AtaText(identify.Model, 40), "WDC WD5000AAKS-00TMA0                   ");
  EXPECT_EQ(AtaText(identify.Serial, 20), "WD-WCAPW1234567     ");
  EXPECT_EQ(AtaText(identify.Firmware, 8), "12.01C01");
  EXPECT_EQ(sector[54], 'D');  // "WD" is stored as the word 0x5744, low byte first
  EXPECT_EQ(sector[55], 'W');
  // The plus hands EXPECT_EQ a promoted copy of the field. The macro takes its arguments by
  // reference, and a reference cannot bind to a multi-byte field of a packed struct. The same form
  // is used for the other multi-byte fields in these tests.
  EXPECT_EQ(+identify.GeneralConfiguration, 0x0040);
  // Bit 0 stands for SMART in both words: the first says that the drive has it, the second that it
  // is switched on.
  EXPECT_EQ(identify.CommandSetSupported & 1, 1);
  EXPECT_EQ(identify.CommandSetEnabled & 1, 1);
  // In the ATA standard 0xA5 in this byte marks the checksum byte beside it as valid, so the two
  // belong together.
  EXPECT_EQ(identify.Signature, 0xA5);
  EXPECT_TRUE(platform::ChecksumHolds(sector));
}

TEST_F(AtaRequests, IdentifyOfADriveWithSmartOffClearsTheEnabledBit) {
  // The model fills all 40 characters, which leaves no room for padding or a terminator and would
  // show a write that runs over its neighbour or drops the last character.
  const HANDLE device = UseProfile(R"({"smart_enabled": false, "model": "0123456789012345678901234567890123456789"})");
  const SmartCall call = SendData(device, IdentifyRegisters());
  ASSERT_TRUE(call.ok);
  const auto identify = platform::FromSector<platform::AtaIdentifySector>(call.Sector());
  EXPECT_EQ(identify.CommandSetEnabled & 1, 0);
  EXPECT_EQ(identify.CommandSetSupported & 1, 1);
  EXPECT_EQ(AtaText(identify.Model, 40), "0123456789012345678901234567890123456789");
  EXPECT_TRUE(platform::ChecksumHolds(call.Sector()));
}

TEST_F(AtaRequests, DataAndThresholdSectorsAreBuiltFromTheFields) {
  // The raw value 281474976710655 is 2^48-1, which sets all six raw bytes. The second entry has id
  // 0 but also a value and a threshold, to show that neither is written to a sector.
  const HANDLE device = UseProfile(R"({
    "revision": 16,
    "attributes": [ { "id": 5, "flags": 51, "value": 100, "worst": 99, "raw": 281474976710655, "threshold": 36 },
                    { "id": 0, "value": 77, "threshold": 9 },
                    { "id": 194, "flags": 34, "value": 112, "worst": 95, "raw": 40 } ],
    "offline_status": 130, "self_test_status": 37, "offline_time": 9480, "offline_capability": 123,
    "smart_capability": 3, "error_log_capability": 1, "short_poll": 2, "extended_poll": 112 })");

  const SmartCall dataCall = SendData(device, SmartRegisters(SMART_READ_DATA));
  ASSERT_TRUE(dataCall.ok);
  const auto data = platform::FromSector<platform::SmartDataSector>(dataCall.Sector());
  EXPECT_EQ(+data.Revision, 16);
  EXPECT_EQ(data.Values[0].Id, 5);
  EXPECT_EQ(+data.Values[0].Flags, 51);
  EXPECT_EQ(data.Values[0].Value, 100);
  EXPECT_EQ(data.Values[0].Worst, 99);
  for (BYTE raw : data.Values[0].Raw) EXPECT_EQ(raw, 0xFF);
  const platform::SmartAttributeEntry empty{};
  EXPECT_EQ(std::memcmp(&data.Values[1], &empty, sizeof empty), 0);  // id 0 leaves the slot empty
  // The attribute after the empty slot stays in slot 2: position in the list decides the slot, and
  // an id of 0 does not close the gap.
  EXPECT_EQ(data.Values[2].Id, 194);
  EXPECT_EQ(data.Values[2].Raw[0], 40);
  EXPECT_EQ(data.OfflineStatus, 130);
  EXPECT_EQ(data.SelfTestStatus, 37);
  // 9480 is 0x2508, so both bytes of the field are in use and a swapped order would read 0x0825.
  EXPECT_EQ(+data.OfflineTime, 9480);
  EXPECT_EQ(data.OfflineCapability, 123);
  EXPECT_EQ(+data.SmartCapability, 3);
  EXPECT_EQ(data.ErrorLogCapability, 1);
  EXPECT_EQ(data.ShortPollTime, 2);
  EXPECT_EQ(data.ExtendedPollTime, 112);
  EXPECT_TRUE(platform::ChecksumHolds(dataCall.Sector()));

  const SmartCall thresholdCall = SendData(device, SmartRegisters(SMART_READ_THRESHOLDS));
  ASSERT_TRUE(thresholdCall.ok);
  const auto thresholds = platform::FromSector<platform::SmartThresholdSector>(thresholdCall.Sector());
  // The one revision in the profile goes into both the data and the threshold sector.
  EXPECT_EQ(+thresholds.Revision, 16);
  EXPECT_EQ(thresholds.Thresholds[0].Id, 5);
  EXPECT_EQ(thresholds.Thresholds[0].Threshold, 36);
  // The profile gives 9 for this entry, but with id 0 the threshold slot stays empty just like the
  // data slot.
  EXPECT_EQ(thresholds.Thresholds[1].Threshold, 0);
  EXPECT_EQ(thresholds.Thresholds[2].Id, 194);
  EXPECT_TRUE(platform::ChecksumHolds(thresholdCall.Sector()));
}

TEST_F(AtaRequests, ErrorLogHoldsTheEntriesOldestFirstWithTheIndexOnTheLast) {
  const HANDLE device = UseProfile(R"({"error_log": {"version": 1, "error_count": 7, "entries": [
      {"commands": [{"cr": 200, "timestamp_ms": 4294967295}, {"dc": 1, "fr": 2, "sc": 3, "ll": 4, "lm": 5,
                     "lh": 6, "dr": 224, "cr": 37, "timestamp_ms": 1234567}],
       "error": {"er": 64, "sc": 8, "ll": 9, "lm": 10, "lh": 11, "dr": 224, "sr": 81, "state": 3, "hours": 65535}},
      {"error": {"er": 132}} ]}})");
  const SmartCall call = SendData(device, ReadLogRegisters(1));
  ASSERT_TRUE(call.ok);
  const auto log = platform::FromSector<platform::SmartErrorLogSector>(call.Sector());
  EXPECT_EQ(log.Version, 1);
  // The index counts from 1 and points at the newest entry. Two entries stored oldest first, in
  // slots 0 and 1, therefore give 2. The error count of 7 comes from its own key and is
  // independent of how many entries are listed.
  EXPECT_EQ(log.Index, 2);
  EXPECT_EQ(+log.DeviceErrorCount, 7);
  EXPECT_EQ(log.Entries[0].Commands[0].Command, 200);
  EXPECT_EQ(+log.Entries[0].Commands[0].Timestamp, 4294967295u);
  // Each register has a value of its own, so two registers swapped on the way into the sector
  // cannot go unnoticed.
  const platform::ErrorLogCommand& second = log.Entries[0].Commands[1];
  EXPECT_EQ((std::vector<int>{second.DeviceControl, second.Features, second.SectorCount, second.LbaLow, second.LbaMid,
                              second.LbaHigh, second.Device, second.Command}),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 224, 37}));
  EXPECT_EQ(+second.Timestamp, 1234567u);
  const platform::ErrorLogError& error = log.Entries[0].Error;
  EXPECT_EQ((std::vector<int>{error.Error, error.SectorCount, error.LbaLow, error.LbaMid, error.LbaHigh, error.Device,
                              error.Status, error.State}),
            (std::vector<int>{64, 8, 9, 10, 11, 224, 81, 3}));
  EXPECT_EQ(+error.LifeTimestamp, 65535);
  EXPECT_EQ(log.Entries[1].Error.Error, 132);
  // Only two entries were given; the slots after them stay zero.
  EXPECT_EQ(log.Entries[2].Error.Error, 0);
  EXPECT_TRUE(platform::ChecksumHolds(call.Sector()));
}

TEST_F(AtaRequests, ErrorLogIndexMayBeGivenAndADriveWithoutALogAnswersZeros) {
  // One entry alone would give index 1, so reading back 5 shows that the explicit key wins over
  // the derived value.
  drives_.Add("0.json", R"({"error_log": {"index": 5, "entries": [{}]}})");
  drives_.Add("1.json", R"({})");
  drives_.Use();
  const OpenedDevice withLog("\\\\.\\PhysicalDrive0");
  EXPECT_EQ(
      platform::FromSector<platform::SmartErrorLogSector>(SendData(withLog.Get(), ReadLogRegisters(1)).Sector()).Index,
      5);
  const OpenedDevice withoutLog("\\\\.\\PhysicalDrive1");
  const SmartCall call = SendData(withoutLog.Get(), ReadLogRegisters(1));
  // Having no error log is not an error for the drive: the request succeeds and returns 512 zero
  // bytes.
  ASSERT_TRUE(call.ok);
  const platform::AtaSector sector = call.Sector();
  EXPECT_TRUE(std::all_of(sector.begin(), sector.end(), [](BYTE b) { return b == 0; }));
}

TEST_F(AtaRequests, SectorKeysWinOverFields) {
  platform::AtaSector identify{};
  platform::AtaSector data{};
  // Two different patterns, each cut to a byte, so that the identify and data sectors cannot be
  // mistaken for one another or for sectors built from the fields.
  for (std::size_t i = 0; i < data.size(); ++i) {
    identify[i] = static_cast<BYTE>(i * 7);
    data[i] = static_cast<BYTE>(255 - i);  // checksum deliberately left wrong: served as given
  }
  const HANDLE device = UseProfile(R"({"model": "IGNORED", "attributes": [{"id": 9, "value": 1}],
      "identify_sector": ")" + HexSector(identify.data()) +
                                   R"(", "data_sector": ")" + HexSector(data.data()) + R"("})");
  EXPECT_EQ(SendData(device, IdentifyRegisters()).Sector(), identify);
  EXPECT_EQ(SendData(device, SmartRegisters(SMART_READ_DATA)).Sector(), data);
  // The threshold sector still comes from the fields.
  const auto thresholds = platform::FromSector<platform::SmartThresholdSector>(
      SendData(device, SmartRegisters(SMART_READ_THRESHOLDS)).Sector());
  // Attribute 9 is ignored for the data sector, which was given whole, yet still fills the
  // threshold sector. The override works sector by sector and does not switch the fields off.
  EXPECT_EQ(thresholds.Thresholds[0].Id, 9);
}

TEST_F(AtaRequests, HexSectorsMayBeSpreadOverLinesInEitherCase) {
  const platform::AtaSector sector = [] {
    platform::AtaSector s{};
    // The counter wraps at a byte, so the sector holds 0 to 255 twice and every byte value passes
    // through the hex parser.
    std::iota(s.begin(), s.end(), 0);
    return s;
  }();
  std::string hex = HexSector(sector.data());
  std::string spread;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    // Digits whose position is not a multiple of 3 are put in upper case, which mixes the cases
    // within single bytes as well as between them.
    spread += static_cast<char>(i % 3 ? std::toupper(hex[i]) : hex[i]);
    // After every 32 digits, or 16 bytes, comes white space. The doubled backslashes write the
    // escapes \n and \t into the file, since a JSON string may not contain a bare line break; the
    // parser turns them into real white space.
    if (i % 32 == 31) spread += "\\n\\t ";
  }
  const HANDLE device = UseProfile(R"({"threshold_sector": ")" + spread + R"("})");
  EXPECT_EQ(SendData(device, SmartRegisters(SMART_READ_THRESHOLDS)).Sector(), sector);
}

TEST_F(AtaRequests, StatusAnswersTheThresholdStateInTheRegisters) {
  struct Case {
    const char* status;
    BYTE cylLow;
    BYTE cylHigh;
  };
  // The drive answers through the cylinder registers: the signature 0x4F/0xC2 comes back unchanged
  // when all is well, and as 0xF4/0x2C when a threshold is exceeded. The call itself succeeds
  // either way, so callers must look at the registers.
  const Case kCases[] = {{"ok", 0x4F, 0xC2}, {"failing", 0xF4, 0x2C}};
  for (const Case& c : kCases) {
    SimulatedDriveSet set;
    set.Add("0.json", std::string(R"({"status": ")") + c.status + "\"}");
    set.Add("1.json", std::string(R"({"status": ")") + c.status + "\"}");
    set.Use();
    const OpenedDevice device("\\\\.\\PhysicalDrive1");
    AtaRegisters registers = SmartRegisters(SMART_RETURN_STATUS);
    // Bit 4 of this register selects the second drive of a pair, matching PhysicalDrive1. The
    // answer must return the value as sent, which the default of the first drive would not prove.
    registers.driveHead = 0xB0;
    const SmartCall call = SendCommand(device.Get(), registers, 1);
    ASSERT_TRUE(call.ok) << c.status;
    EXPECT_EQ(call.returned, kStatusResultLength);
    // Status returns no sector, only the eight register bytes after the 16-byte header, 24 bytes
    // in total.
    EXPECT_EQ(call.Header().cBufferSize, sizeof(IDEREGS));
    const IDEREGS answer = call.Registers();
    EXPECT_EQ(answer.bFeaturesReg, 0) << c.status;
    EXPECT_EQ(answer.bCylLowReg, c.cylLow) << c.status;
    EXPECT_EQ(answer.bCylHighReg, c.cylHigh) << c.status;
    EXPECT_EQ(answer.bDriveHeadReg, 0xB0) << c.status;
    EXPECT_EQ(answer.bCommandReg, 0x50) << c.status;
  }
}

TEST_F(AtaRequests, SmartRequestsWithoutTheSignatureAreAborted) {
  const HANDLE device = UseProfile("{}");
  struct Case {
    BYTE features;
    bool dataIn;
  };
  // dataIn picks the control code that suits the request. With the wrong one the driver would
  // refuse the call, and the missing signature would never be tested.
  const Case kCases[] = {{SMART_READ_DATA, true},          {SMART_READ_THRESHOLDS, true},
                         {SMART_READ_LOG, true},           {SMART_RETURN_STATUS, false},
                         {SMART_ENABLE_OPERATIONS, false}, {SMART_EXECUTE_OFFLINE_IMMEDIATE, false}};
  for (const Case& c : kCases) {
    // The right pair is 0x4F low and 0xC2 high. The wrong ones are both absent, each half alone,
    // and the two swapped, so a check of only one register, or in the wrong order, fails.
    for (const auto& [low, high] : {std::pair<BYTE, BYTE>{0, 0}, {0x4F, 0}, {0, 0xC2}, {0xC2, 0x4F}}) {
      AtaRegisters registers = c.features == SMART_READ_LOG ? ReadLogRegisters(1) : SmartRegisters(c.features);
      registers.cylLow = low;
      registers.cylHigh = high;
      const SmartCall call = c.dataIn ? SendData(device, registers) : SendCommand(device, registers);
      EXPECT_TRUE(IsAborted(call)) << std::hex << int(c.features) << " " << int(low) << "/" << int(high);
      // An abort still returns the 16-byte header, as that is where the caller finds the drive's
      // error register.
      EXPECT_EQ(call.returned, SENDCMDOUTPARAMS_HEADER_LENGTH);
    }
  }
}

// Commands this system does not send never reach a drive, whatever the request record says: the
// call fails as a driver that does not carry them fails it, with nothing returned.
TEST_F(AtaRequests, UnknownCommandsAndSubCommandsAreRefusedUnsent) {
  const HANDLE device = UseProfile("{}");
  // The counterpart of IsAborted: a different error code and no bytes returned, because the
  // request stopped before any drive saw it.
  const auto refusedUnsent = [](const SmartCall& call) {
    return !call.ok && call.error == ERROR_INVALID_FUNCTION && call.returned == 0;
  };
  for (BYTE features : {0x00, 0xD2, 0xD3, 0xD6, 0xD9, 0xDB, 0xFF}) {
    EXPECT_TRUE(refusedUnsent(SendCommand(device, SmartRegisters(features)))) << std::hex << int(features);
  }
  // Starts from the IDENTIFY registers, which are served as they stand, so the command byte is the
  // only possible reason for the refusal.
  AtaRegisters other = IdentifyRegisters();
  for (BYTE command : {0x00, 0x25, 0xA1, 0xEF}) {
    other.command = command;
    EXPECT_TRUE(refusedUnsent(SendData(device, other))) << std::hex << int(command);
  }
}

TEST_F(AtaRequests, DriverRefusesWrongControlCodesAndLengths) {
  const HANDLE device = UseProfile("{}");
  struct Case {
    const char* name;
    AtaRegisters registers;
    DWORD controlCode;
    DWORD inLength;
    DWORD outLength;
    DWORD error;  // ERROR_SUCCESS: the request goes through
  };
  const AtaRegisters status = SmartRegisters(SMART_RETURN_STATUS);
  const AtaRegisters read = SmartRegisters(SMART_READ_DATA);
  const AtaRegisters enable = SmartRegisters(SMART_ENABLE_OPERATIONS);
  // Requests that return a sector must use SMART_RCV_DRIVE_DATA and the others
  // SMART_SEND_DRIVE_COMMAND. The limits are exact: 32 bytes of input; for output 528 for a sector
  // (16 + 512), 24 for status (16 + 8) and 16 for a command without data. One byte less is
  // refused, and a longer input is accepted.
  const Case kCases[] = {
      {"identify", IdentifyRegisters(), SMART_RCV_DRIVE_DATA, 32, 528, ERROR_SUCCESS},
      {"identify as command", IdentifyRegisters(), SMART_SEND_DRIVE_COMMAND, 32, 528, ERROR_INVALID_PARAMETER},
      {"read data as command", read, SMART_SEND_DRIVE_COMMAND, 32, 528, ERROR_INVALID_PARAMETER},
      {"read data, output 527", read, SMART_RCV_DRIVE_DATA, 32, 527, ERROR_INSUFFICIENT_BUFFER},
      {"read data, input 31", read, SMART_RCV_DRIVE_DATA, 31, 528, ERROR_INVALID_PARAMETER},
      {"read data, input 33", read, SMART_RCV_DRIVE_DATA, 33, 528, ERROR_SUCCESS},
      {"enable as data read", enable, SMART_RCV_DRIVE_DATA, 32, 528, ERROR_INVALID_PARAMETER},
      {"enable, output 16", enable, SMART_SEND_DRIVE_COMMAND, 32, 16, ERROR_SUCCESS},
      {"enable, output 15", enable, SMART_SEND_DRIVE_COMMAND, 32, 15, ERROR_INSUFFICIENT_BUFFER},
      {"status, output 24", status, SMART_SEND_DRIVE_COMMAND, 32, 24, ERROR_SUCCESS},
      {"status, output 23", status, SMART_SEND_DRIVE_COMMAND, 32, 23, ERROR_INSUFFICIENT_BUFFER},
      {"status, output 16", status, SMART_SEND_DRIVE_COMMAND, 32, 16, ERROR_INSUFFICIENT_BUFFER},
      {"version query", status, SMART_GET_VERSION, 32, 24, ERROR_INVALID_FUNCTION},
      {"unrelated control code", read, 0x00070000u, 32, 528, ERROR_INVALID_FUNCTION},
  };
  for (const Case& c : kCases) {
    const SmartCall call = SendRequest(device, c.controlCode, c.registers, c.outLength, 0, c.inLength);
    EXPECT_EQ(call.ok, c.error == ERROR_SUCCESS ? TRUE : FALSE) << c.name;
    EXPECT_EQ(call.error, c.error) << c.name;
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(call.returned, 0u) << c.name;
    }
  }
}

TEST_F(AtaRequests, DisabledSmartAnswersOnlyIdentifyAndEnableUntilEnabled) {
  // Bit 4 of the offline capability, value 16, says that the drive supports self-tests. Without it
  // the self-test request could fail even after SMART is enabled.
  const HANDLE device = UseProfile(R"({"smart_enabled": false, "offline_capability": 16})");
  // Sends the five requests afresh on every call, so the same list can be tried before and after
  // the enable command.
  const auto smartRequests = [&] {
    return std::vector<SmartCall>{SendCommand(device, SmartRegisters(SMART_RETURN_STATUS)),
                                  SendData(device, SmartRegisters(SMART_READ_DATA)),
                                  SendData(device, SmartRegisters(SMART_READ_THRESHOLDS)),
                                  SendData(device, ReadLogRegisters(1)), SendCommand(device, ExecuteRegisters(1))};
  };
  for (const SmartCall& call : smartRequests()) EXPECT_TRUE(IsAborted(call));
  EXPECT_TRUE(SendData(device, IdentifyRegisters()).ok);

  EXPECT_TRUE(SendCommand(device, SmartRegisters(SMART_ENABLE_OPERATIONS)).ok);
  for (const SmartCall& call : smartRequests()) EXPECT_TRUE(call.ok);

  // A new drive set starts from the profile again.
  drives_.Use();
  // A new handle is opened after the set is put in use again, since the one from UseProfile was
  // opened on the earlier set. The enable command changed only the running drive and not its
  // profile, so SMART is off once more.
  const OpenedDevice again("\\\\.\\PhysicalDrive0");
  EXPECT_TRUE(IsAborted(SendData(again.Get(), SmartRegisters(SMART_READ_DATA))));
}

TEST_F(AtaRequests, ReadLogServesOnlyOneSectorOfTheSummaryLog) {
  const HANDLE device = UseProfile(R"({"error_log": {"error_count": 1}})");
  struct Case {
    BYTE address;
    BYTE count;
    bool served;
  };
  // The profile holds no logs by address, so only address 1 with a count of 1 is served. Even the
  // directory at address 0 is aborted here, whereas the next test gets one because its profile has
  // a "logs" key.
  const Case kCases[] = {{1, 1, true},     {0, 1, false},    {2, 1, false}, {6, 1, false},
                         {0x80, 1, false}, {0xE0, 1, false}, {1, 0, false}};
  for (const Case& c : kCases) {
    const SmartCall call = SendData(device, ReadLogRegisters(c.address, c.count));
    EXPECT_EQ(call.ok == TRUE, c.served) << int(c.address) << "/" << int(c.count);
    if (!c.served) {
      EXPECT_TRUE(IsAborted(call)) << int(c.address) << "/" << int(c.count);
    }
  }
  // Two sectors need room for two; with it, the summary log's single page still is not two.
  const SmartCall noRoom = SendData(device, ReadLogRegisters(1, 2));
  EXPECT_FALSE(noRoom.ok);
  EXPECT_EQ(noRoom.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The buffer now has 16 + 1024 = 1040 bytes, enough for the driver to pass the request on. This
  // time the drive refuses it, so the error changes from a driver's to an abort.
  EXPECT_TRUE(IsAborted(SendRequest(device, SMART_RCV_DRIVE_DATA, ReadLogRegisters(1, 2),
                                    SENDCMDOUTPARAMS_HEADER_LENGTH + 1024)));
}

// A profile's logs by address answer SMART READ LOG for the pages they hold, several at once.
TEST_F(AtaRequests, ReadLogServesEveryPageOfALogTheProfileHolds) {
  // 1024 hex digits are one page of 512 bytes, all 0xAA or all 0xBB, so a single byte tells which
  // page was served. The keys in "logs" are addresses in hex: "80" is log 0x80, which holds two
  // pages.
  const std::string page0(1024, 'a'), page1(1024, 'b');
  const HANDLE device = UseProfile(R"({"logs": {"06": ")" + page0 + R"(", "80": ")" + page0 + page1 + R"("}})");
  const SmartCall selfTest = SendData(device, ReadLogRegisters(6, 1));
  ASSERT_TRUE(selfTest.ok);
  EXPECT_EQ(selfTest.Sector()[0], 0xAA);
  const SmartCall both = SendRequest(device, SMART_RCV_DRIVE_DATA, ReadLogRegisters(0x80, 2),
                                     SENDCMDOUTPARAMS_HEADER_LENGTH + 1024);
  ASSERT_TRUE(both.ok);
  ASSERT_EQ(both.returned, SENDCMDOUTPARAMS_HEADER_LENGTH + 1024);
  EXPECT_EQ(both.out[SENDCMDOUTPARAMS_HEADER_LENGTH], 0xAA);
  EXPECT_EQ(both.out[SENDCMDOUTPARAMS_HEADER_LENGTH + 512], 0xBB);
  // Three pages are asked of a log with two. There is room for all three, so the refusal comes
  // from the drive, and it aborts the whole request instead of returning the two pages it has.
  EXPECT_TRUE(IsAborted(SendRequest(device, SMART_RCV_DRIVE_DATA, ReadLogRegisters(0x80, 3),
                                    SENDCMDOUTPARAMS_HEADER_LENGTH + 1536)));
  EXPECT_TRUE(IsAborted(SendData(device, ReadLogRegisters(7, 1))));  // not held
  // Its directory lists what it holds: the summary log's page, and each log's pages.
  const SmartCall directory = SendData(device, ReadLogRegisters(0, 1));
  ASSERT_TRUE(directory.ok);
  // The directory is a row of 16-bit words, low byte first. Word 0 is the version, and the word at
  // byte 2 * address is the page count of that log, so log 0x80 has its count of 2 at byte 256. A
  // log that is not held has 0.
  EXPECT_EQ(directory.Sector()[0], 1);
  EXPECT_EQ(directory.Sector()[2 * 0x01], 1);
  EXPECT_EQ(directory.Sector()[2 * 0x06], 1);
  EXPECT_EQ(directory.Sector()[2 * 0x80], 2);
  EXPECT_EQ(directory.Sector()[2 * 0x07], 0);
}

TEST_F(AtaRequests, FailListMakesExactlyTheNamedRequestFail) {
  struct Request {
    const char* word;
    AtaRegisters registers;
    bool dataIn;
  };
  const Request kRequests[] = {
      {"identify", IdentifyRegisters(), true},
      {"status", SmartRegisters(SMART_RETURN_STATUS), false},
      {"enable", SmartRegisters(SMART_ENABLE_OPERATIONS), false},
      {"read_data", SmartRegisters(SMART_READ_DATA), true},
      {"read_thresholds", SmartRegisters(SMART_READ_THRESHOLDS), true},
      {"read_log", ReadLogRegisters(1), true},
      {"self_test", ExecuteRegisters(1), false},
  };
  // Every word is tried against every request, 7 by 7, so a word that fails too little or too much
  // is caught. Each round has a new set, which also undoes the enable command sent in the round
  // before.
  for (const Request& failing : kRequests) {
    SimulatedDriveSet set;
    // The offline capability of 16 lets the self-test request succeed in the rounds where another
    // word is listed.
    set.Add("0.json", std::string(R"({"offline_capability": 16, "fail": [")") + failing.word + "\"]}");
    set.Use();
    const OpenedDevice device("\\\\.\\PhysicalDrive0");
    ASSERT_TRUE(device.IsOpen()) << failing.word;
    for (const Request& request : kRequests) {
      const SmartCall call =
          request.dataIn ? SendData(device.Get(), request.registers) : SendCommand(device.Get(), request.registers);
      // Both loops walk the same array by reference, so equal addresses mean the same request.
      // Copying either element would break this comparison.
      if (&request == &failing) {
        EXPECT_TRUE(IsAborted(call)) << failing.word;
      } else {
        EXPECT_TRUE(call.ok) << "fail " << failing.word << " broke " << request.word;
      }
    }
  }
}

TEST_F(AtaRequests, FailOpenMakesTheDriveRefuseToOpen) {
  drives_.Add("0.json", R"({"fail": ["open"]})");
  drives_.Add("1.json", R"({})");
  drives_.Use();
  // The last error is cleared first, so the code checked below can only come from this open. It
  // must also be read before the second drive is opened, as another call may overwrite it.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(OpenedDevice("\\\\.\\PhysicalDrive0").IsOpen());
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_TRUE(OpenedDevice("\\\\.\\PhysicalDrive1").IsOpen());
  // The refused open counts as an attempt too, which makes two with the successful one.
  EXPECT_EQ(platform::OpenAttempts(), 2);
}

}  // namespace
