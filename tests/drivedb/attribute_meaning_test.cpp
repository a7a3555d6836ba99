// Which attributes the temperature and the power-on time may come from: every temperature and time
// format, names that keep or lose the meaning, and entries that redefine 9, 190 and 194.
#include <gtest/gtest.h>

#include "AttributeMeaning.h"
#include "DriveDatabase.h"

namespace ovix::drivedb {
namespace {

constexpr AttributeMeaning kTemperature = AttributeMeaning::Temperature;
constexpr AttributeMeaning kTime = AttributeMeaning::PowerOnTime;
constexpr AttributeMeaning kOther = AttributeMeaning::Other;

// One row of the table: a format and a name go in, and the meaning MeaningOf must return comes
// out.
struct MeaningCase {
  RawFormat Format;
  const char* Name;
  AttributeMeaning Meaning;
};

// Neighbouring rows vary one input, which shows how the two work together. TempMinMax is a
// temperature with an empty name but not as Warning_Count, so a name can take the meaning away.
// Raw48 named Device_Temperature stays Other, so a name alone does not make a temperature.
// Power_On_Hours likewise counts as time with Raw48 and Raw24Raw8, but not with Hex64, Raw64 or
// Raw16Raw16.
const MeaningCase kMeaningCases[] = {
    {RawFormat::TempMinMax, "Temperature_Celsius", kTemperature},
    {RawFormat::TempMinMax, "Airflow_Temperature_Cel", kTemperature},
    {RawFormat::TempMinMax, "Airflow Temperature", kTemperature},  // the built-in table's spelling
    {RawFormat::TempMinMax, "", kTemperature},
    {RawFormat::Temp10x, "Temperature_Celsius_x10", kTemperature},
    {RawFormat::TempMinMax, "Warning_Count", kOther},  // renamed: no longer a temperature
    {RawFormat::Sec2Hour, "Power_On_Seconds", kTime},
    {RawFormat::Min2Hour, "Power_On_Minutes", kTime},
    {RawFormat::HalfMin2Hour, "Power_On_Half_Minutes", kTime},
    {RawFormat::Msec24Hour32, "Power_On_Hours_and_Msec", kTime},
    {RawFormat::Msec24Hour32, "", kTime},
    {RawFormat::Raw24Raw8, "Power_On_Hours", kTime},
    {RawFormat::Raw24Raw8, "Power On Hours", kTime},
    {RawFormat::Raw48, "Power_On_Hours", kTime},
    {RawFormat::Raw48, "", kTime},
    {RawFormat::Min2Hour, "Head_Flying_Minutes", kOther},  // renamed
    {RawFormat::Raw48, "Error_Count", kOther},
    {RawFormat::Raw48, "Device_Temperature", kOther},  // a temperature only by name
    {RawFormat::Hex64, "Power_On_Hours", kOther},       // hex counts nothing
    {RawFormat::Hex48, "Proprietary_194", kOther},
    {RawFormat::Raw64, "Power_On_Hours", kOther},  // value and worst bytes in it
    {RawFormat::Raw24Raw32, "Fractional_Temperature", kOther},
    {RawFormat::Raw16Raw16, "Power_On_Hours", kOther},
};

TEST(AttributeMeaning, ComesFromTheFormatAndAName) {
  for (const MeaningCase& c : kMeaningCases) {
    // The second member of FormatSpec stays empty, so just the format and the name can change the
    // result.
    EXPECT_EQ(MeaningOf(FormatSpec{c.Format, ""}, c.Name), c.Meaning)
        << RawFormatName(c.Format) << " named \"" << c.Name << "\"";
  }
}

// DEFAULT gives 9, 190 and 194 a format and a name, and each later entry replaces some of them.
// The last two presets carry no name, so the test also covers a new format that meets a name set
// elsewhere.
const char* const kRedefining = R"db(
  { "DEFAULT", "-", "-", "",
    "-v 9,raw24(raw8),Power_On_Hours -v 190,tempminmax,Airflow_Temperature_Cel "
    "-v 194,tempminmax,Temperature_Celsius"
  },
  { "Counts warnings in 190", "ZEPHYR W", "", "", "-v 190,raw48,Warning_Count" },
  { "Hex 9", "ZEPHYR H", "", "", "-v 9,hex64,Proprietary_9 -v 194,hex48,Proprietary_194" },
  { "Minutes, tenths", "ZEPHYR M", "", "", "-v 9,minutes -v 194,10xCelsius" },
  { "Temperature in 9", "ZEPHYR T", "", "", "-v 9,temp" },
  { "Format only", "ZEPHYR F", "", "", "-v 9,sec2hour" },
)db";

// The text is parsed once and each model is looked up in it. For ZEPHYR F, 9 becomes Sec2Hour and
// keeps the name Power_On_Hours, so it is still a time; 190 and 194 come unchanged from DEFAULT.
TEST(AttributeMeaning, FollowsAnEntryThatRedefines9_190And194) {
  const DriveDatabase database = ParseDriveDatabase(kRedefining, "test");
  struct Case {
    const char* Model;
    AttributeMeaning Of9, Of190, Of194;
  };
  const Case cases[] = {
      {"UNKNOWN", kTime, kTemperature, kTemperature},  // the defaults
      {"ZEPHYR W", kTime, kOther, kTemperature},
      {"ZEPHYR H", kOther, kTemperature, kOther},
      {"ZEPHYR M", kTime, kTemperature, kTemperature},
      {"ZEPHYR T", kTemperature, kTemperature, kTemperature},  // 9 a temperature: no power-on time
      {"ZEPHYR F", kTime, kTemperature, kTemperature},  // a new format keeps the default's name
  };
  for (const Case& c : cases) {
    const DriveKnowledge knowledge = LookUpDrive(database, c.Model, "1");
    // Format and name must come from the same lookup, since the meaning depends on the merged pair
    // and not on what one preset says.
    const auto meaning = [&](std::uint8_t id) { return MeaningOf(knowledge.FormatOf(id), knowledge.NameOf(id)); };
    EXPECT_EQ(meaning(9), c.Of9) << c.Model;
    EXPECT_EQ(meaning(190), c.Of190) << c.Model;
    EXPECT_EQ(meaning(194), c.Of194) << c.Model;
  }
}

}  // namespace
}  // namespace ovix::drivedb
