// The fixed texts of the report: banners, labels, explanation tables for the status and capability
// bytes, the attribute-table header, and the error-log legend and device-state texts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ovix::report {

// Off-line data collection status, decoded as a whole byte; codes not listed are reserved.
struct CodeText {
  std::uint8_t Code;
  std::string_view Line;
};
inline constexpr std::array<CodeText, 10> kOfflineStatusTexts = {{
    {0x00, "\tOffline data collection activity was never started."},
    {0x02, "\tOff-line data collection activity was completed without error."},
    {0x04, "\tOff-line data collection activity was suspended by an interrupting command from host."},
    {0x05, "\tOff-line data collection activity was aborted by an interrupting command from host."},
    {0x06, "\tOff-line data collection activity was aborted by the device with a fatal error."},
    {0x80, "\tOff-line data collection activity was never started. The auto-off-line feature is enabled."},
    {0x82,
     "\tOff-line data collection activity was completed without error. The auto-off-line feature is "
     "enabled."},
    {0x84,
     "\tOff-line data collection activity was suspended by an interrupting command from host. The "
     "auto-off-line feature is enabled."},
    {0x85,
     "\tOff-line data collection activity was aborted by an interrupting command from host. The "
     "auto-off-line feature is enabled."},
    {0x86,
     "\tOff-line data collection activity was aborted by the device with a fatal error. The "
     "auto-off-line feature is enabled."},
}};
inline constexpr std::string_view kOfflineStatusReserved = "\tReserved or Vendor specific.";

// Self-test execution status 0: nothing running and nothing to report, told in two lines.
inline constexpr std::array<std::string_view, 2> kSelfTestNeverRunLines = {
    "\tThe previous self-test routine completed without error",
    "\tor no self-test has ever been run.",
};
inline constexpr std::string_view kSelfTestRemainingLabel = "\tTime remaining for current selftest: ";
// The low nibble (tens of percent still to run) replaces the first character of this text.
inline constexpr std::string_view kSelfTestRemainingTemplate = "00%";

// Any other self-test status: one line chosen by the high nibble.
inline constexpr std::array<std::string_view, 16> kSelfTestStatusTexts = {
    "\tThe previous self-test routine completed without error or no self-test has ever been run.",
    "\tThe self-test routine was aborted by the host.",
    "\tThe self-test routine was interrupted by the host with a hardware or software reset.",
    "\tA fatal error or unknown test error occurred while the device was executing its self-test "
    "routine and the device was unable to complete the self-test routine.",
    "\tThe previous self-test completed having a test element that failed and the test element that "
    "failed is not known.",
    "\tThe previous self-test completed having the electrical element of the test failed.",
    "\tThe previous self-test completed having the servo (and/or seek) test element of the test failed.",
    "\tThe previous self-test completed having the read element of the test failed.",
    "\tThe previous self-test completed having a test element that failed and the device is suspected "
    "of having handling damage.",
    "\tReserved.",
    "\tReserved.",
    "\tReserved.",
    "\tReserved.",
    "\tReserved.",
    "\tReserved.",
    "\tSelf-test routine in progress.",
};

// A line printed when the masked bit is set (or, with WhenSet false, when it is clear).
struct BitText {
  std::uint16_t Mask;
  bool WhenSet;
  std::string_view Line;
};

// Off-line data collection capabilities, in print order; bit 2 always gives one of its two lines.
inline constexpr std::array<BitText, 8> kOfflineCapabilityTexts = {{
    {0x01, true, "\tSMART execute Offline immediate."},
    {0x02, true, "\tAutomatic timer ON/OFF support."},
    {0x04, true, "\tAbort Offline collection upon new command."},
    {0x04, false, "\tSuspend Offline collection upon new command."},
    {0x08, true, "\tOffline surface scan supported."},
    {0x10, true, "\tSelf-test supported."},
    {0x20, true, "\tConveyance self-test supported."},
    {0x40, true, "\tSelective self-test supported."},
}};

inline constexpr std::array<BitText, 2> kSmartCapabilityTexts = {{
    {0x0001, true, "\tSaves SMART data before entering power-saving mode."},
    {0x0002, true, "\tSupports SMART auto save timer."},
}};

inline constexpr std::array<BitText, 1> kErrorLogCapabilityTexts = {{
    {0x01, true, "\tError logging supported."},
}};

// Section banners and labels. The three identification labels share one width.
inline constexpr std::string_view kInformationBanner = "=== START OF INFORMATION SECTION ===";
inline constexpr std::string_view kModelLabel = "Device Model:     ";
inline constexpr std::string_view kSerialLabel = "Serial Number:    ";
inline constexpr std::string_view kFirmwareLabel = "Firmware Version: ";
inline constexpr std::string_view kDataBanner = "=== START OF READ SMART DATA SECTION ===";
inline constexpr std::string_view kGeneralValuesTitle = "General SMART Values:";
inline constexpr std::string_view kOfflineStatusLabel = "Off-line data collection status: (0x";
inline constexpr std::string_view kSelfTestStatusLabel = "Self-test execution status:      (0x";
inline constexpr std::string_view kOfflineTimeLabel = "Total time to complete off-line data collection: \t\t (";
inline constexpr std::string_view kOfflineTimeUnit = ") seconds.";
inline constexpr std::string_view kOfflineCapabilityLabel = "Offline data collection capabilities: \t\t\t (0x";
inline constexpr std::string_view kSmartCapabilityLabel = "SMART capabilities:            (0x";
inline constexpr std::string_view kErrorLogCapabilityLabel = "Error logging capability:        (0x";
inline constexpr std::string_view kShortPollLabel = "Short self-test routine recommended polling time: \t (";
inline constexpr std::string_view kExtendedPollLabel = "Extended self-test routine recommended polling time: \t (";
inline constexpr std::string_view kPollUnit = ") minutes.";
inline constexpr std::string_view kRevisionLabel = "SMART Attributes Data Structure revision number: ";
inline constexpr std::string_view kAttributesTitle = "Vendor Specific SMART Attributes with Thresholds:";
inline constexpr std::string_view kAttributeHeader =
    "ID# ATTRIBUTE_NAME                              VALUE WORST THRESH TYPE     RAW_VALUE";

// Attribute-line columns: where each right-aligned number ends, and the type texts (nine wide).
inline constexpr std::size_t kNameColumnsEnd = 47;
inline constexpr std::size_t kIdWidth = 3;
inline constexpr std::size_t kValueEnd = 53;
inline constexpr std::size_t kWorstEnd = 59;
inline constexpr std::size_t kLimitEnd = 66;
inline constexpr std::string_view kPreFailText = "Pre-fail ";
inline constexpr std::string_view kOldAgeText = "Old age  ";

// Error-log section.
inline constexpr std::string_view kLogVersionLabel = "SMART Error Log Version: ";
inline constexpr std::string_view kNoErrorsLogged = "No Errors Logged";
inline constexpr std::string_view kErrorCountLabel = "ATA Error Count: ";
inline constexpr std::string_view kErrorCountNote = " (device log contains only the most recent five errors)";
// The device keeps only this many entries, however many errors it has counted.
inline constexpr int kLoggedEntries = 5;

// The legend repeats its first line as its eighth and explains neither CR nor DR; kept as it is.
inline constexpr std::array<std::string_view, 12> kLogLegend = {
    "DC = Device Command Register [HEX]",
    "FR = Features Register [HEX]",
    "SC = Sector Count Register [HEX]",
    "LL = LBA Low / Sector Number Register [HEX]",
    "LM = LBA Mid / Cylinder Low Register [HEX]",
    "LH = LBA High / Cylinder High Register [HEX]",
    "DH = Device/Head Register [HEX]",
    "DC = Device Command Register [HEX]",
    "ER = Error register [HEX]",
    "ST = Status register [HEX]",
    "Timestamp = decimal seconds since the previous disk power-on.",
    "\tNote: timestamp wraps after 2^32 msec = 49.710 days.",
};

inline constexpr std::string_view kErrorLabel = "Error ";
inline constexpr std::string_view kErrorLifetimeLabel = " occurred at disk power-on lifetime: ";
inline constexpr std::string_view kErrorLifetimeUnit = " hours";
inline constexpr std::string_view kErrorStateLabel =
    "When the command that caused the error occurred, the device was ";
inline constexpr std::array<std::string_view, 3> kErrorBlockCommandsHead = {
    "Commands leading to the command that caused the error were:",
    "DC FR SC LL LM LH DR CR     Timestamp",
    "-- -- -- -- -- -- -- --   -----------",
};
inline constexpr std::array<std::string_view, 3> kErrorBlockRegistersHead = {
    "After command completion occurred, registers were:",
    "ER SC LL LM LH DR SR",
    "-- -- -- -- -- -- --",
};
// Width of the timestamp column, so that it ends under "Timestamp".
inline constexpr std::size_t kTimestampWidth = 13;

// Device state when the error occurred, by bits 0-3 of the state byte.
inline constexpr std::array<std::string_view, 16> kDeviceStateTexts = {
    "in an unknown state.",
    "in sleep state.",
    "in standby state.",
    "in an Active/Idle with BSY cleared to zero state.",
    "executing SMART off-line or self-test.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
    "in a reserved state.",
};

// Summary text: the first field for an attribute whose ID has no name.
inline constexpr std::string_view kVendorSpecificName = "Vendor specific: ";

}  // namespace ovix::report
