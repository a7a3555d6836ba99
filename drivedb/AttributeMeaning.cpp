// The formats that carry a temperature or a time, and the words a name keeps when it means one.
#include "AttributeMeaning.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace ovix::drivedb {

namespace {

struct FormatMeaning {
  RawFormat Format;
  AttributeMeaning Meaning;
  std::string_view NameWord;  // a name must hold this (case, '_' and ' ' aside) to keep the meaning
};

// Hours are counted by the plain counts the database gives power-on hours (raw24(raw8), raw48); a
// hex or a 64-bit value (value and worst bytes included) counts nothing.
constexpr FormatMeaning kMeanings[] = {
    {RawFormat::TempMinMax, AttributeMeaning::Temperature, "temp"},
    {RawFormat::Temp10x, AttributeMeaning::Temperature, "temp"},
    {RawFormat::Sec2Hour, AttributeMeaning::PowerOnTime, "power on"},
    {RawFormat::Min2Hour, AttributeMeaning::PowerOnTime, "power on"},
    {RawFormat::HalfMin2Hour, AttributeMeaning::PowerOnTime, "power on"},
    {RawFormat::Msec24Hour32, AttributeMeaning::PowerOnTime, "power on"},
    {RawFormat::Raw24Raw8, AttributeMeaning::PowerOnTime, "power on hours"},
    {RawFormat::Raw48, AttributeMeaning::PowerOnTime, "power on hours"},
};

// "Power_On_Hours" as "power on hours".
std::string Normalised(std::string_view name) {
  std::string text(name);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c == '_' ? ' ' : static_cast<char>(std::tolower(c));
  });
  return text;
}

}  // namespace

AttributeMeaning MeaningOf(const FormatSpec& format, std::string_view name) {
  for (const FormatMeaning& meaning : kMeanings) {
    if (meaning.Format != format.Format) continue;
    if (!name.empty() && Normalised(name).find(meaning.NameWord) == std::string::npos) return AttributeMeaning::Other;
    return meaning.Meaning;
  }
  return AttributeMeaning::Other;
}

}  // namespace ovix::drivedb
