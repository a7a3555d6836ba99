// The smartd attribute-log parser: strict about every group, so a damaged line is skipped whole
// rather than half read.
#include "SmartdAttributeLog.h"

#include <charconv>

namespace ovix::history {

namespace {

// Turns log text into lines of attributes and keeps a message for each line it refuses. The
// helpers take what they have read off the front of one shared view, so they must be called in the
// order of the text: the time, then group after group. ParseTime and ParseLine return an empty
// string for success and the reason otherwise, and ParseSmartdAttributeLog keeps or drops the line
// by it. The drive's identity is worked out separately, from the file's name.
constexpr std::uint64_t kMaxRaw = (std::uint64_t{1} << 48) - 1;

bool Blank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
}

// A decimal number up to the next ';', the ';' taken too.
template <typename Number>
bool Field(std::string_view& text, Number& value) {
  const std::size_t end = text.find(';');
  if (end == std::string_view::npos || end == 0) return false;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + end, value);
  // The number must reach right up to the ';', so "12x;" and an overflowing number are refused,
  // and `text` moves on only after success. from_chars skips no blanks, so "5; 100;" fails as
  // well.
  if (error != std::errc() || stop != text.data() + end) return false;
  text.remove_prefix(end + 1);
  return true;
}

// Reads two characters without a bounds check of its own: ParseTime makes sure of 20 first.
bool TwoDigits(std::string_view text, std::size_t at, int& value) {
  if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

std::string ParseTime(std::string_view& text, CivilTime& time) {
  // "2026-01-31 06:30:15;"
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
      text[19] != ';')
    return "no time (YYYY-MM-DD HH:MM:SS;) at the start";
  int century = 0, year = 0;
  if (!TwoDigits(text, 0, century) || !TwoDigits(text, 2, year) || !TwoDigits(text, 5, time.Month) ||
      !TwoDigits(text, 8, time.Day) || !TwoDigits(text, 11, time.Hour) || !TwoDigits(text, 14, time.Minute) ||
      !TwoDigits(text, 17, time.Second))
    return "no time (YYYY-MM-DD HH:MM:SS;) at the start";
  time.Year = century * 100 + year;
  // Second 60 passes, for a leap second.
  if (time.Month < 1 || time.Month > 12 || time.Day < 1 || time.Day > 31 || time.Hour > 23 || time.Minute > 59 ||
      time.Second > 60)
    return "the time is out of range";
  text.remove_prefix(20);
  return {};
}

std::string ParseLine(std::string_view text, SmartdLine& line) {
  if (const std::string problem = ParseTime(text, line.Time); !problem.empty()) return problem;
  // "1;100;0; 5;98;3;" gives two attributes: the loop ends once nothing but blanks is left. A
  // failure in a later group leaves the earlier attributes in `line`, so the caller must drop the
  // whole object.
  for (std::size_t group = 1;; ++group) {
    SkipBlanks(text);
    if (text.empty()) break;
    SmartdAttribute attribute;
    const std::string where = "attribute group " + std::to_string(group);
    if (!Field(text, attribute.Id) || !Field(text, attribute.Value) || !Field(text, attribute.Raw))
      return where + " is not ID;VALUE;RAW;";
    if (attribute.Id < 1 || attribute.Id > 255) return where + ": ID " + std::to_string(attribute.Id) + " is not 1..255";
    if (attribute.Value < 0 || attribute.Value > 255) return where + ": value " + std::to_string(attribute.Value) + " is not 0..255";
    if (attribute.Raw > kMaxRaw) return where + ": raw value " + std::to_string(attribute.Raw) + " is more than 48 bits";
    line.Attributes.push_back(attribute);
  }
  if (line.Attributes.empty()) return "no attribute after the time";
  return {};
}

}  // namespace

SmartdLog ParseSmartdAttributeLog(std::string_view text) {
  SmartdLog log;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a final newline `end` is npos, and substr takes all that is left.
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank lines count too, so the numbers match the file's.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    SkipBlanks(rest);
    if (rest.empty()) continue;
    SmartdLine parsed;
    parsed.Number = number;
    // `line` goes in, not `rest`: a time with blanks before it is refused.
    if (const std::string problem = ParseLine(line, parsed); !problem.empty()) {
      log.Problems.push_back("line " + std::to_string(number) + ": " + problem + "; skipped");
      continue;
    }
    log.Lines.push_back(std::move(parsed));
  }
  return log;
}

DriveIdentity IdentityFromSmartdFileName(std::string_view path, std::string_view serial) {
  DriveIdentity identity;
  identity.Kind = "ata";
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kSuffix = ".ata.csv";
  if (!name.ends_with(kSuffix)) return identity;
  name.remove_suffix(kSuffix.size());
  // The prefix smartd's packages use; any other prefix stays in the model.
  constexpr std::string_view kPrefix = "attrlog.";
  if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  // A known serial settles where a name with several dashes splits: "X_1-22-AB" with serial
  // "22-AB" gives model "X 1", while the last dash alone would give serial "AB" and model "X
  // 1-22". The size test comes before the index, which would otherwise wrap below zero.
  const bool named = !serial.empty() && name.size() > serial.size() && name.ends_with(serial) &&
                     name[name.size() - serial.size() - 1] == '-';
  const std::size_t dash = named ? name.size() - serial.size() - 1 : name.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return identity;
  identity.Serial = std::string(name.substr(dash + 1));
  identity.Model = std::string(name.substr(0, dash));
  for (char& c : identity.Model) {
    if (c == '_') c = ' ';
  }
  return identity;
}

}  // namespace ovix::history
