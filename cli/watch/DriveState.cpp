// Reads and writes the per-drive state file. Every line is a key and its
// values; text values are percent-encoded, so a drive string can neither break
// a line nor forge a key.
#include "DriveState.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace ovix::cli {

namespace {

// Converts a DriveState to its file text and back, and derives the file's name from the serial.
// FormatDriveState writes the header, one line per key and the end line; ParseDriveState checks
// the header, splits each further line with Words and lets ApplyLine store it. Writer and reader
// must change together, since an unknown key or a wrong number of values makes the whole file
// unreadable. The end line shows that the file was written to its end, so a cut-off file is
// refused instead of giving a partial state.
constexpr std::string_view kHeader = "ovixsmart-watch-state 1";
constexpr std::string_view kEnd = "end";
constexpr char kHex[] = "0123456789ABCDEF";

// Takes an unsigned byte because a negative char would index outside kHex. Byte 0x2F gives "%2F".
std::string Percent(unsigned char byte) { return {'%', kHex[byte >> 4], kHex[byte & 15]}; }

// Printable ASCII stays as it is, apart from '%' and the blank that separates
// values.
std::string EncodeText(const std::string &text) {
  std::string encoded;
  for (const unsigned char byte : text) {
    // Bytes from 0x7F up and control characters are encoded too, line breaks among them: "A 1%"
    // becomes "A%201%25".
    encoded += (byte > ' ' && byte < 0x7F && byte != '%') ? std::string(1, static_cast<char>(byte)) : Percent(byte);
  }
  return encoded;
}

// Accepts only the uppercase digits that Percent writes; -1 marks anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses EncodeText: "%41" gives 4 * 16 + 1 = 65, the letter A. An escape that is cut short or
// has a bad digit, such as "%4" or "%zz", fails the whole text. Characters that EncodeText would
// have escaped are still taken as they are.
std::optional<std::string> DecodeText(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

// The number must fill the whole word: "12x", a leading '+' and a value too large for the type are
// all refused. On failure `value` may already be changed ("12x" stores 12), so callers must then
// drop it.
template <typename Number>
bool ParseNumber(std::string_view text, Number &value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Splits at every single blank, so two blanks in a row give an empty word between them, while a
// blank at the end of the line adds none. An empty line gives no words. The views point into
// `line` and are valid only as long as its text is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t at = line.find(' ');
    words.push_back(line.substr(0, at));
    if (at == std::string_view::npos) break;
    line.remove_prefix(at + 1);
  }
  return words;
}

// One line of the file into the state; false when it is not a line this format
// knows.
bool ApplyLine(const std::vector<std::string_view> &w, DriveState &state) {
  const std::string_view key = w.empty() ? std::string_view() : w[0];
  const std::size_t n = w.size();
  // An empty serial or model is written as the key and a blank, which Words returns as one word;
  // hence n may be 1 here.
  if ((key == "serial" || key == "model") && n <= 2) {
    const std::optional<std::string> text = DecodeText(n == 2 ? w[1] : std::string_view());
    if (!text) return false;
    (key == "serial" ? state.Serial : state.Model) = *text;
    return true;
  }
  if (key == "number" && n == 2) return ParseNumber(w[1], state.Number);
  if (key == "name" && n == 2) {
    const std::optional<std::string> text = DecodeText(w[1]);
    if (!text) return false;
    state.Name = *text;
    return true;
  }
  if ((key == "present" || key == "readable") && n == 2 && (w[1] == "0" || w[1] == "1")) {
    (key == "present" ? state.Present : state.Readable) = w[1] == "1";
    return true;
  }
  if (key == "level" && n == 2) {
    const std::optional<WatchLevel> level = LevelNamed(std::string(w[1]));
    if (level) state.Level = *level;
    return level.has_value();
  }
  if (key == "read-level" && n == 2) {
    const std::optional<WatchLevel> level = LevelNamed(std::string(w[1]));
    if (level) state.LastReadLevel = *level;
    return level.has_value();
  }
  if (key == "counter" && n == 3) {
    // Read into a wider type and checked before the cast: 256 would otherwise wrap to 0, the ID of
    // the logged errors.
    unsigned id = 0;
    std::uint64_t raw = 0;
    if (!ParseNumber(w[1], id) || id > 255 || !ParseNumber(w[2], raw)) return false;
    state.Counters[static_cast<std::uint8_t>(id)] = raw;
    return true;
  }
  if (key == "threshold" && n == 2) {
    unsigned id = 0;
    if (!ParseNumber(w[1], id) || id > 255) return false;
    state.AtThreshold.insert(static_cast<std::uint8_t>(id));
    return true;
  }
  if (key == "selftest-code" && n == 2) {
    unsigned code = 0;
    if (!ParseNumber(w[1], code) || code > 15) return false;
    state.SelfTestCode = static_cast<std::uint8_t>(code);
    return true;
  }
  if (key == "last-alert" && n == 2) return ParseNumber(w[1], state.LastAlert);
  if (key == "power-mode" && n == 2) {
    const std::optional<std::string> text = DecodeText(w[1]);
    if (!text) return false;
    state.PowerMode = *text;
    return true;
  }
  if (key == "skipped" && n == 2 && (w[1] == "0" || w[1] == "1")) {
    state.ReadSkipped = w[1] == "1";
    return true;
  }
  // Kinds are written encoded like every text, so they are read decoded; an empty pending kind is
  // never written (it means none is pending).
  if (key == "selftest" && n == 4) {
    // Filled in aside and stored only when all three values are good. A second line of the same
    // kind replaces the first.
    SelfTestRecord record;
    const std::optional<std::string> kind = DecodeText(w[1]);
    if (!kind || !ParseNumber(w[2], record.LastSlot) || !ParseNumber(w[3], record.LastStart)) return false;
    state.SelfTests[*kind] = record;
    return true;
  }
  if (key == "pending" && n == 3) {
    const std::optional<std::string> kind = DecodeText(w[1]);
    if (!kind || kind->empty()) return false;
    state.PendingSelfTest = *kind;
    return ParseNumber(w[2], state.PendingSince);
  }
  return false;
}

}  // namespace

// The table follows the order of WatchLevel. These words are also stored in state files, so
// renaming one makes existing files with it unreadable.
const char *LevelName(WatchLevel level) {
  constexpr const char *kNames[] = {"good", "caution", "bad", "unknown"};
  return kNames[static_cast<int>(level)];
}

// Compares with LevelName's own words, so both directions share one table; the match is exact,
// including case.
std::optional<WatchLevel> LevelNamed(const std::string &name) {
  for (WatchLevel level : {WatchLevel::Good, WatchLevel::Caution, WatchLevel::Bad, WatchLevel::Unknown}) {
    if (name == LevelName(level)) return level;
  }
  return std::nullopt;
}

int LevelExitStatus(WatchLevel level) {
  constexpr int kStatuses[] = {0, 3, 4, 2};
  return kStatuses[static_cast<int>(level)];
}

// Counters, thresholds and self-tests come from sorted containers, so equal states give identical
// text. The lines for name, read-level, power-mode, skipped and pending appear only when they say
// something beyond the default that parsing restores.
std::string FormatDriveState(const DriveState &state) {
  std::ostringstream out;
  out << kHeader << '\n';
  out << "serial " << EncodeText(state.Serial) << '\n';
  out << "model " << EncodeText(state.Model) << '\n';
  out << "number " << state.Number << '\n';
  if (!state.Name.empty()) out << "name " << EncodeText(state.Name) << '\n';
  out << "present " << (state.Present ? 1 : 0) << '\n';
  out << "readable " << (state.Readable ? 1 : 0) << '\n';
  out << "level " << LevelName(state.Level) << '\n';
  // Written only where it differs (the drive is unreadable or gone), so older files read the same.
  if (state.LastReadLevel != state.Level) out << "read-level " << LevelName(state.LastReadLevel) << '\n';
  // Without int{} the stream would print the 8-bit ID as a character instead of a number.
  for (const auto &[id, raw] : state.Counters) out << "counter " << int{id} << ' ' << raw << '\n';
  for (const std::uint8_t id : state.AtThreshold) out << "threshold " << int{id} << '\n';
  out << "selftest-code " << int{state.SelfTestCode} << '\n';
  out << "last-alert " << state.LastAlert << '\n';
  // Written only once a round asked the power mode, so older files read the same.
  if (!state.PowerMode.empty()) out << "power-mode " << EncodeText(state.PowerMode) << '\n';
  if (state.ReadSkipped) out << "skipped 1\n";
  for (const auto &[kind, record] : state.SelfTests) {
    out << "selftest " << EncodeText(kind) << ' ' << record.LastSlot << ' ' << record.LastStart << '\n';
  }
  if (!state.PendingSelfTest.empty()) {
    out << "pending " << EncodeText(state.PendingSelfTest) << ' ' << state.PendingSince << '\n';
  }
  out << kEnd << '\n';
  return out.str();
}

std::optional<DriveState> ParseDriveState(const std::string &text, std::string &problem) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    problem = "not a watch state file (first line)";
    return std::nullopt;
  }
  DriveState state;
  int number = 1;
  // A flag is needed because "read-level unknown" is a valid line with the same value as the
  // default. The fallback to Level waits for the end line, when the level line has been read
  // wherever it stood.
  bool readLevelGiven = false;
  while (std::getline(in, line)) {
    ++number;
    if (line == kEnd) {
      if (in.peek() == std::char_traits<char>::eof()) {
        // A file without the line is of a drive read last time (or of an older version).
        if (!readLevelGiven) state.LastReadLevel = state.Level;
        return state;
      }
      problem = "text after the end line";
      return std::nullopt;
    }
    readLevelGiven = readLevelGiven || line.starts_with("read-level ");
    if (!ApplyLine(Words(line), state)) {
      problem = "line " + std::to_string(number) + " cannot be read";
      return std::nullopt;
    }
  }
  problem = "the file is incomplete (no end line)";
  return std::nullopt;
}

// The '%' is encoded as well, so an escaped byte cannot be confused with the same characters in
// another serial. "AB/1.2" becomes "AB%2F1%2E2.state", with no separator or dot left from the
// serial; an empty serial gives just ".state".
std::string StateFileName(const std::string &serial) {
  std::string name;
  for (const unsigned char byte : serial) {
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '_';
    name += plain ? std::string(1, static_cast<char>(byte)) : Percent(byte);
  }
  return name + ".state";
}

}  // namespace ovix::cli
