// Our own table of the standard attributes, for when no drive database file is found: the names
// the component and the health module show, and the raw formats the attributes are known to use.
#include "DriveDatabase.h"

namespace ovix::drivedb {

namespace {

// Supplies the fallback attribute table in two forms: a whole DriveDatabase, and a lookup of the
// raw format for one attribute id. Both read the same constant rows, so a changed row shows in
// both. The database is built from the rows once, on first use, while the lookup scans them on
// each call and needs no database. LoadDriveDatabase turns to this database when no file gives it
// usable entries.
struct BuiltinAttribute {
  std::uint8_t Id;
  RawFormat Format;
  std::string_view Name;
};

// Each id appears once, in ascending order. The lookup stops at the first match, whereas the
// database takes every row, so a repeated id would make the two disagree. Names are not unique:
// 191 and 221 share one. Format and name together decide what MeaningOf returns: row 9 is a
// power-on time, but row 240, with the same format, is Other because its name lacks "power on
// hours". Row 231 is Other too, since Raw48 is not a temperature format.
constexpr BuiltinAttribute kBuiltinAttributes[] = {
    {1, RawFormat::Raw48, "Raw Read Error Rate"},
    {2, RawFormat::Raw48, "Throughput Performance"},
    {3, RawFormat::Raw16Avg16, "Spin Up Time"},
    {4, RawFormat::Raw48, "Start Stop Count"},
    {5, RawFormat::Raw16Raw16, "Reallocated Sector Count"},
    {6, RawFormat::Raw48, "Read Channel Margin"},
    {7, RawFormat::Raw48, "Seek Error Rate"},
    {8, RawFormat::Raw48, "Seek Time Performance"},
    {9, RawFormat::Raw24Raw8, "Power On Hours"},
    {10, RawFormat::Raw48, "Spin Retry Count"},
    {11, RawFormat::Raw48, "Calibration Retry Count"},
    {12, RawFormat::Raw48, "Power Cycle Count"},
    {13, RawFormat::Raw48, "Read Soft Error Rate"},
    {22, RawFormat::Raw48, "Helium Level"},
    {170, RawFormat::Raw48, "Available Reserved Space"},
    {171, RawFormat::Raw48, "Program Fail Count"},
    {172, RawFormat::Raw48, "Erase Fail Count"},
    {173, RawFormat::Raw48, "Wear Leveling Count"},
    {174, RawFormat::Raw48, "Unexpected Power Loss Count"},
    {175, RawFormat::Raw48, "Power Loss Protection Failure"},
    {177, RawFormat::Raw48, "Wear Range Delta"},
    {179, RawFormat::Raw48, "Used Reserved Block Count Total"},
    {180, RawFormat::Raw48, "Unused Reserved Block Count Total"},
    {181, RawFormat::Raw48, "Program Fail Count Total"},
    {182, RawFormat::Raw48, "Erase Fail Count Total"},
    {183, RawFormat::Raw48, "Runtime Bad Block"},
    {184, RawFormat::Raw48, "End-to-End Error"},
    {187, RawFormat::Raw48, "Reported Uncorrectable Errors"},
    {188, RawFormat::Raw48, "Command Timeout"},
    {189, RawFormat::Raw48, "High Fly Writes"},
    {190, RawFormat::TempMinMax, "Airflow Temperature"},
    {191, RawFormat::Raw48, "G-Sense Error Rate"},
    {192, RawFormat::Raw48, "Power-Off Retract Cycle"},
    {193, RawFormat::Raw48, "Load/Unload Cycle Count"},
    {194, RawFormat::TempMinMax, "Temperature Centigrade"},
    {195, RawFormat::Raw48, "Hardware ECC Recovered"},
    {196, RawFormat::Raw16Raw16, "Reallocated Event Count"},
    {197, RawFormat::Raw48, "Current Pending Sector"},
    {198, RawFormat::Raw48, "Offline Uncorrectable"},
    {199, RawFormat::Raw48, "UDMA CRC Error Count"},
    {200, RawFormat::Raw48, "Write Error Rate"},
    {201, RawFormat::Raw48, "TA Counter Detected"},
    {202, RawFormat::Raw48, "TA Counter Increased"},
    {203, RawFormat::Raw48, "Run Out Cancel"},
    {204, RawFormat::Raw48, "Soft ECC Correction"},
    {205, RawFormat::Raw48, "Thermal Asperity Rate"},
    {206, RawFormat::Raw48, "Flying Height"},
    {207, RawFormat::Raw48, "Spin High Current"},
    {208, RawFormat::Raw48, "Spin Buzz"},
    {209, RawFormat::Raw48, "Offline Seek Performance"},
    {220, RawFormat::Raw48, "Disk Shift"},
    {221, RawFormat::Raw48, "G-Sense Error Rate"},
    {222, RawFormat::Raw48, "Loaded Hours"},
    {223, RawFormat::Raw48, "Load/Unload Retry Count"},
    {224, RawFormat::Raw48, "Load Friction"},
    {225, RawFormat::Raw48, "Load/Unload Cycle Count"},
    {226, RawFormat::Raw48, "Load-in Time"},
    {227, RawFormat::Raw48, "Torque Amplification Count"},
    {228, RawFormat::Raw48, "Power-Off Retract Count"},
    {230, RawFormat::Raw48, "GMR Head Amplitude"},
    {231, RawFormat::Raw48, "Temperature"},
    {232, RawFormat::Raw48, "Available Reserved Space"},
    {233, RawFormat::Raw48, "Media Wearout Indicator"},
    {240, RawFormat::Raw24Raw8, "Head Flying Hours"},
    {241, RawFormat::Raw48, "Total LBAs Written"},
    {242, RawFormat::Raw48, "Total LBAs Read"},
    {250, RawFormat::Raw48, "Read Error Retry Rate"},
    {254, RawFormat::Raw48, "Free Fall Protection"},
};

DriveDatabase MakeBuiltin() {
  // Only Defaults is filled and no drive entries are added, which is still enough for HoldsEntries
  // to accept the result.
  DriveDatabase database;
  database.Source = "built-in";
  database.BuiltIn = true;
  for (const BuiltinAttribute& attribute : kBuiltinAttributes) {
    AttributePreset preset;
    preset.Id = attribute.Id;
    // Just the format inside the spec is set; the rest of the spec keeps its default, as in
    // BuiltinFormatOf.
    preset.Format.Format = attribute.Format;
    // The row holds a view of a string literal, while the preset gets a string of its own.
    preset.Name = std::string(attribute.Name);
    database.Defaults.push_back(preset);
  }
  return database;
}

}  // namespace

const DriveDatabase& BuiltinDriveDatabase() {
  // A function-local static is initialised once, even when threads make the first call together,
  // and the returned reference stays valid until the program's static objects are destroyed.
  static const DriveDatabase builtin = MakeBuiltin();
  return builtin;
}

// Gives the format alone, without the name: 190 yields TempMinMax, for example.
FormatSpec BuiltinFormatOf(std::uint8_t id) {
  for (const BuiltinAttribute& attribute : kBuiltinAttributes) {
    if (attribute.Id == id) return FormatSpec{attribute.Format, {}};
  }
  // An id without a row, such as 14, gets the default spec, and the caller is not told that the
  // table lacks it.
  return FormatSpec{};
}

}  // namespace ovix::drivedb
