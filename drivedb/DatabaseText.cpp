// Splits drivedb.h text into entries: a small scanner for C comments, string literals (with their
// escapes) and the braces and commas between them.
#include "DatabaseText.h"

#include <algorithm>
#include <cstddef>

namespace ovix::drivedb {

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  int Line() const { return line_; }
  std::size_t Position() const { return pos_; }
  char Peek() const { return text_[pos_]; }

  // Skips white space and comments; false with `error` set for a comment that never ends.
  bool SkipSpace(std::string& error) {
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && text_.substr(pos_, 2) == "//") {
        const std::size_t end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end;
      } else if (c == '/' && text_.substr(pos_, 2) == "/*") {
        // Most of the file is comments: skipped by search, their lines counted at once.
        const int start = line_;
        const std::size_t end = text_.find("*/", pos_ + 2);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        line_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                             text_.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
        if (end == std::string_view::npos) {
          pos_ = text_.size();
          error = "comment from line " + std::to_string(start) + " never ends";
          return false;
        }
        pos_ = end + 2;
      } else {
        return true;
      }
    }
    return true;
  }

  void Advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  // Reads a string literal at the current '"'; false with `error` set when it is malformed.
  bool ReadString(std::string& out, std::string& error) {
    ++pos_;  // the opening quote
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\n') break;
      if (c != '\\') {
        // The plain characters up to the next quote, backslash or line end, in one append.
        std::size_t end = pos_ + 1;
        while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' && text_[end] != '\n') ++end;
        out.append(text_.data() + pos_, end - pos_);
        pos_ = end;
        continue;
      }
      ++pos_;
      if (AtEnd()) break;
      if (!ReadEscape(out, error)) return false;
    }
    error = "string not closed on its line";
    return false;
  }

  // Skips to just past the next '}' outside strings and comments (or to the end).
  void SkipPastBrace() {
    while (!AtEnd()) {
      std::string ignored;
      if (!SkipSpace(ignored)) return;
      if (AtEnd()) return;
      const char c = Peek();
      if (c == '"') {
        std::string text;
        if (!ReadString(text, ignored)) {
          while (!AtEnd() && Peek() != '\n') ++pos_;
        }
        continue;
      }
      Advance();
      if (c == '}') return;
    }
  }

  // Skips to the next '{' (not consumed) or the end.
  void SkipToBrace() {
    while (!AtEnd() && Peek() != '{') Advance();
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool ReadEscape(std::string& out, std::string& error) {
    const char c = Peek();
    ++pos_;
    switch (c) {
      case 'n': out += '\n'; return true;
      case 't': out += '\t'; return true;
      case 'r': out += '\r'; return true;
      case 'a': out += '\a'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'v': out += '\v'; return true;
      case '\\': case '"': case '\'': case '?': out += c; return true;
      case 'x': {
        int value = 0;
        int digits = 0;
        while (!AtEnd() && HexDigit(Peek()) >= 0 && digits < 2) {
          value = value * 16 + HexDigit(Peek());
          ++pos_;
          ++digits;
        }
        if (digits == 0) break;
        out += static_cast<char>(value);
        return true;
      }
      default:
        if (c >= '0' && c <= '7') {
          int value = c - '0';
          for (int i = 0; i < 2 && !AtEnd() && Peek() >= '0' && Peek() <= '7'; ++i, ++pos_) value = value * 8 + (Peek() - '0');
          out += static_cast<char>(value & 0xFF);
          return true;
        }
        break;
    }
    error = std::string("unknown escape \\") + (c == '\n' ? std::string("(end of line)") : std::string(1, c));
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Reads the fields of an entry after its '{'; on success the scanner is past the '}'.
bool ReadFields(Scanner& scanner, RawEntry& entry) {
  std::string current;
  bool haveString = false;
  while (true) {
    if (!scanner.SkipSpace(entry.Error)) return false;
    if (scanner.AtEnd()) {
      entry.Error = "entry never closed with '}'";
      return false;
    }
    const char c = scanner.Peek();
    if (c == '"') {
      if (!scanner.ReadString(current, entry.Error)) return false;
      haveString = true;
    } else if (c == ',' || c == '}') {
      if (!haveString) {
        // A trailing comma before '}' is allowed, as in C.
        if (c == '}' && !entry.Fields.empty()) {
          scanner.Advance();
          return true;
        }
        entry.Error = std::string("expected a string before '") + c + "'";
        return false;
      }
      entry.Fields.push_back(std::move(current));
      current.clear();
      haveString = false;
      scanner.Advance();
      if (c == '}') return true;
    } else {
      entry.Error = std::string("unexpected '") + c + "' on line " + std::to_string(scanner.Line());
      return false;
    }
  }
}

}  // namespace

std::vector<RawEntry> SplitEntries(std::string_view text) {
  std::vector<RawEntry> entries;
  Scanner scanner(text);
  while (true) {
    std::string error;
    if (!scanner.SkipSpace(error)) {
      entries.push_back(RawEntry{scanner.Line(), {}, error});
      break;
    }
    if (scanner.AtEnd()) break;
    const char c = scanner.Peek();
    if (c == ',') {
      scanner.Advance();
      continue;
    }
    if (c != '{') {
      entries.push_back(RawEntry{scanner.Line(), {}, std::string("unexpected '") + c + "' outside an entry"});
      scanner.SkipToBrace();
      continue;
    }
    RawEntry entry;
    entry.Line = scanner.Line();
    entry.Offset = scanner.Position();
    scanner.Advance();
    if (!ReadFields(scanner, entry)) {
      entry.Fields.clear();
      scanner.SkipPastBrace();
    }
    entry.Length = scanner.Position() - entry.Offset;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace ovix::drivedb
