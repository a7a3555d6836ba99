// Reads a presets string of the drive database: `-v ID,FORMAT[:BYTEORDER][,NAME[,HDD|SSD]]` and
// `-F FLAG` options, with the older `-v` spellings the database still uses ("9,minutes").
#include <charconv>

#include "DriveDatabase.h"

namespace ovix::drivedb {

namespace {

// Older spellings of `-v ID,WORD`: the format and name they stand for.
struct LegacyPreset {
  int Id;  // 0: any ID
  std::string_view Word;
  RawFormat Format;
  std::string_view Name;
};

// A row applies only when both its ID and its word match exactly, upper and lower case included.
// The ID is needed because words repeat: "increasing" names pending sectors for 197 and offline
// uncorrectable ones for 198.
constexpr LegacyPreset kLegacyPresets[] = {
    {9, "minutes", RawFormat::Min2Hour, "Power_On_Minutes"},
    {9, "seconds", RawFormat::Sec2Hour, "Power_On_Seconds"},
    {9, "halfminutes", RawFormat::HalfMin2Hour, "Power_On_Half_Minutes"},
    {9, "temp", RawFormat::TempMinMax, "Temperature_Celsius"},
    {192, "emergencyretractcyclect", RawFormat::Raw48, "Emerg_Retract_Cycle_Ct"},
    {193, "loadunload", RawFormat::Raw24Raw24, ""},
    {194, "10xCelsius", RawFormat::Temp10x, "Temperature_Celsius_x10"},
    {194, "unknown", RawFormat::Raw48, "Unknown_Attribute"},
    {197, "increasing", RawFormat::Raw48, "Total_Pending_Sectors"},
    {198, "increasing", RawFormat::Raw48, "Total_Offl_Uncorrectabl"},
    {198, "offlinescanuncsectorct", RawFormat::Raw48, "Offline_Scan_UNC_SectCt"},
    {200, "writeerrorcount", RawFormat::Raw48, "Write_Error_Count"},
    {201, "detectedtacount", RawFormat::Raw48, "Detected_TA_Count"},
    {220, "temp", RawFormat::TempMinMax, "Temperature_Celsius"},
};

// The flags `-F` knows.
constexpr std::string_view kFirmwareBugs[] = {"none", "nologdir", "samsung", "samsung2", "samsung3", "xerrorlba", "swapid"};

// The white-space separated words of a text, one at a time.
class Words {
 public:
  // Keeps a view, so the text must outlive this object and the words it hands out.
  explicit Words(std::string_view text) : text_(text) {}
  // Gives false once only white space is left, and then leaves `word` as it was. "-v 9,minutes"
  // yields "-v", then "9,minutes", then false.
  bool Next(std::string_view& word) {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    word = text_.substr(start, pos_ - start);
    return true;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Empty fields are kept, so a field's position tells its meaning: "9,raw48,,SSD" gives four parts
// with an empty third. Text without a comma comes back as one part, so the result is never empty.
std::vector<std::string_view> SplitComma(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// Names are printable ASCII without spaces (the database uses letters, digits and _-/.()%).
bool IsNameCharacter(char c) { return c > ' ' && c < 0x7F; }

// Parses what follows one "-v". On failure it returns nothing and sets `error`; on success `error`
// stays untouched. The checks run left to right, so the message names the leftmost field that is
// wrong.
std::optional<AttributePreset> ParseAttributeOption(std::string_view argument, std::string& error) {
  const std::vector<std::string_view> parts = SplitComma(argument);
  if (parts.size() < 2 || parts.size() > 4) {
    error = "\"-v " + std::string(argument) + "\": expected ID,FORMAT[:BYTEORDER][,NAME[,HDD|SSD]]";
    return std::nullopt;
  }
  int id = 0;
  const auto [end, problem] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), id);
  // from_chars stops at the first character that is not a digit, so "9x" converts to 9 and only
  // the test on `end` refuses it. A number too large for int is reported through `problem`. The
  // range test also makes the cast to one byte below lossless.
  if (problem != std::errc() || end != parts[0].data() + parts[0].size() || id < 1 || id > 255) {
    error = "\"-v " + std::string(argument) + "\": attribute ID must be 1 to 255";
    return std::nullopt;
  }
  AttributePreset preset;
  preset.Id = static_cast<std::uint8_t>(id);
  // Older words are tried before the format names, and only when nothing follows them. "9,minutes"
  // ends here, while "9,minutes,Name" goes on to the format lookup, which knows no "minutes".
  if (parts.size() == 2) {
    for (const LegacyPreset& legacy : kLegacyPresets) {
      if (legacy.Id == id && legacy.Word == parts[1]) {
        preset.Format.Format = legacy.Format;
        preset.Name = std::string(legacy.Name);
        return preset;
      }
    }
  }
  std::string_view format = parts[1];
  const std::size_t colon = format.find(':');
  if (colon != std::string_view::npos) {
    // The order must be copied out before the next line cuts `format` down: "raw48:543210" becomes
    // order "543210" and format "raw48". With nothing after the colon the order is empty, which
    // IsValidByteOrder refuses.
    preset.Format.ByteOrder = std::string(format.substr(colon + 1));
    format = format.substr(0, colon);
    if (!IsValidByteOrder(preset.Format.ByteOrder)) {
      error = "\"-v " + std::string(argument) + "\": byte order must be 1 to 8 of 012345rvwz";
      return std::nullopt;
    }
  }
  const std::optional<RawFormat> known = RawFormatFromName(format);
  if (!known) {
    error = "\"-v " + std::string(argument) + "\": unknown format \"" + std::string(format) + "\"";
    return std::nullopt;
  }
  preset.Format.Format = *known;
  // An empty name passes, since the loop has no character to refuse. That is how "9,raw48,,SSD"
  // limits a preset to a kind of drive without naming the attribute.
  if (parts.size() >= 3) {
    for (const char c : parts[2]) {
      if (!IsNameCharacter(c)) {
        error = "\"-v " + std::string(argument) + "\": attribute name holds '" + std::string(1, c) + "'";
        return std::nullopt;
      }
    }
    preset.Name = std::string(parts[2]);
  }
  // Without a fourth field, Kind keeps the default AttributePreset gives it.
  if (parts.size() == 4) {
    if (parts[3] == "HDD") {
      preset.Kind = DriveKind::Hdd;
    } else if (parts[3] == "SSD") {
      preset.Kind = DriveKind::Ssd;
    } else {
      error = "\"-v " + std::string(argument) + "\": expected HDD or SSD after the name";
      return std::nullopt;
    }
  }
  return preset;
}

}  // namespace

// All or nothing: the first bad option drops what was parsed before it. Empty or blank text is
// valid and gives no presets. Options keep the order of the text, and a repeated ID is appended
// again rather than merged.
std::optional<ParsedPresets> ParsePresets(std::string_view presets, std::string& error) {
  ParsedPresets parsed;
  Words words(presets);
  std::string_view option;
  while (words.Next(option)) {
    std::string_view argument;
    if (option != "-v" && option != "-F") {
      error = "unknown option \"" + std::string(option) + "\" in the presets";
      return std::nullopt;
    }
    // The next word is taken as the argument whatever it looks like, so "-v -F" fails in
    // ParseAttributeOption for having a single field, not here.
    if (!words.Next(argument)) {
      error = "option " + std::string(option) + " without its argument";
      return std::nullopt;
    }
    if (option == "-F") {
      bool known = false;
      for (const std::string_view flag : kFirmwareBugs) known = known || flag == argument;
      if (!known) {
        error = "unknown firmware-bug flag \"-F " + std::string(argument) + "\"";
        return std::nullopt;
      }
      parsed.FirmwareBugs.emplace_back(argument);
      continue;
    }
    std::optional<AttributePreset> preset = ParseAttributeOption(argument, error);
    // ParseAttributeOption has already put the reason in `error`.
    if (!preset) return std::nullopt;
    parsed.Attributes.push_back(std::move(*preset));
  }
  return parsed;
}

}  // namespace ovix::drivedb
