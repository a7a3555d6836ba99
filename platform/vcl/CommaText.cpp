// The comma text of TStringList: fields joined by commas, quoted where needed, and the
// framework's lenient rule for reading such a line back.
#include <algorithm>

#include "Classes.h"

namespace {

// Blanks are the characters 1..32; a zero byte is the end of the text, not a blank.
bool IsBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= ' ';
}

bool NeedsQuotes(const std::string& field) {
  return std::any_of(field.begin(), field.end(), [](char c) { return IsBlank(c) || c == '"' || c == ','; });
}

std::string Quoted(const std::string& field) {
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// A field in double quotes starting at `pos`; a doubled quote stands for one. Without a closing
// quote the field runs to the end of the text.
std::string ReadQuotedField(const std::string& text, std::size_t end, std::size_t& pos) {
  std::string field;
  ++pos;
  while (pos < end) {
    if (text[pos] == '"') {
      if (pos + 1 < end && text[pos + 1] == '"') {
        field += '"';
        pos += 2;
        continue;
      }
      ++pos;
      return field;
    }
    field += text[pos++];
  }
  return field;
}

void SkipBlanks(const std::string& text, std::size_t end, std::size_t& pos) {
  while (pos < end && IsBlank(text[pos])) ++pos;
}

}  // namespace

std::string TStringList::GetCommaText() const {
  // A lone empty field must stay visible, or it would read back as no field at all.
  if (FStrings.size() == 1 && FStrings[0].empty()) return "\"\"";
  std::string text;
  for (std::size_t i = 0; i < FStrings.size(); ++i) {
    if (i > 0) text += ',';
    text += NeedsQuotes(FStrings[i]) ? Quoted(FStrings[i]) : FStrings[i];
  }
  return text;
}

void TStringList::SetCommaText(const std::string& text) {
  const std::size_t end = std::min(text.find('\0'), text.size());
  std::vector<std::string> fields;
  std::size_t pos = 0;
  SkipBlanks(text, end, pos);
  while (pos < end) {
    if (text[pos] == '"') {
      fields.push_back(ReadQuotedField(text, end, pos));
    } else {
      const std::size_t start = pos;
      while (pos < end && !IsBlank(text[pos]) && text[pos] != ',') ++pos;
      fields.emplace_back(text, start, pos - start);
    }
    SkipBlanks(text, end, pos);
    // One comma (and the blanks after it) separates; the next field, even an empty one between
    // two commas, is read by the next round, and a comma at the very end adds nothing.
    if (pos < end && text[pos] == ',') {
      ++pos;
      SkipBlanks(text, end, pos);
    }
  }
  FStrings = std::move(fields);
}
