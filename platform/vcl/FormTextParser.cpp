// Reads the framework's text form syntax into a tree, checking only the syntax: keywords and
// names are matched without regard to case, every error names its line.
#include <optional>

#include "FormText.h"
#include "SysUtils.h"

namespace {

// Turns form text into a tree of objects in two layers. The lexer cuts the text into tokens on
// demand and counts lines; the parser pulls those tokens and descends recursively, one ParseObject
// call per nested object. Both report the first error by throwing through FormError, so no partial
// tree reaches the caller. Whether a class or property exists, or a value suits it, isn't checked
// here. QuoteFormString goes the other way and produces string notation that the lexer can read
// back.
enum class TokenKind { End, Identifier, Integer, String, Symbol };

struct Token {
  TokenKind kind = TokenKind::End;
  int line = 0;
  std::string source;     // as written; "end of text" for End
  std::string string;     // the decoded value of a String
  long long integer = 0;  // the value of an Integer
  bool tooLarge = false;
};

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }

// Blanks, control characters and bytes from 127 up appear as their code, so a stray zero byte
// reads #0 in the message and not as an unprintable character.
std::string Describe(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code > 32 && code < 127) return std::string{'\'', c, '\''};
  // Appending rather than prepending keeps GCC 12's false -Wrestrict alarm away in optimised builds.
  std::string text = "#";
  text += IntToStr(code);
  return text;
}

// Holds at most one token of look-ahead. A token is read only when asked for, so a lexical error
// surfaces when the parser reaches it.
class Lexer {
 public:
  explicit Lexer(const std::string& text) : text_(text) {}

  // The reference is valid only until the following Next, which empties the slot it points into.
  const Token& Peek() {
    if (!peeked_) peeked_ = Read();
    return *peeked_;
  }

  Token Next() {
    Token token = Peek();
    peeked_.reset();
    return token;
  }

 private:
  // Yields a zero character past the end, which matches no character class, so look-ahead loops
  // stop without a bounds check of their own.
  char At(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipBlanks() {
    while (!AtEnd()) {
      const auto code = static_cast<unsigned char>(text_[pos_]);
      // A zero byte isn't a blank: it stops the skipping and is then refused by Read as an invalid
      // character.
      if (code == 0 || code > ' ') return;
      if (code == '\n') ++line_;
      ++pos_;
    }
  }

  Token Read() {
    SkipBlanks();
    Token token;
    // Taken after the blanks, so it is the line where the token starts; no token spans a line
    // break.
    token.line = line_;
    if (AtEnd()) {
      token.source = "end of text";
      return token;
    }
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (IsIdentifierStart(c)) {
      while (IsIdentifierChar(At(pos_))) ++pos_;
      token.kind = TokenKind::Identifier;
    } else if (IsDigit(c) || (c == '-' && IsDigit(At(pos_ + 1)))) {
      ReadInteger(token, start);
    } else if (c == '\'' || c == '#') {
      ReadString(token);
    } else if (c == ':' || c == '=' || c == '+') {
      ++pos_;
      token.kind = TokenKind::Symbol;
    } else {
      FormError(line_, "Invalid character " + Describe(c));
    }
    token.source = text_.substr(start, pos_ - start);
    return token;
  }

  void ReadInteger(Token& token, std::size_t start) {
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    unsigned long long magnitude = 0;
    for (; IsDigit(At(pos_)); ++pos_) {
      const auto digit = static_cast<unsigned long long>(At(pos_) - '0');
      // Tests before multiplying, so the magnitude never passes 9223372036854775807. At
      // 922337203685477580 a further 7 still fits, while an 8 sets the flag. The remaining digits
      // are then consumed but not added.
      if (magnitude > (9223372036854775807ULL - digit) / 10) token.tooLarge = true;
      if (!token.tooLarge) magnitude = magnitude * 10 + digit;
    }
    // Hexadecimal, floating-point and other notations are not numbers of this format.
    if (IsIdentifierChar(At(pos_)) || At(pos_) == '.') {
      // Takes in the rest of the malformed word, so that 1.5 or 12abc is quoted whole in the
      // message.
      std::size_t end = pos_;
      while (IsIdentifierChar(At(end)) || At(end) == '.') ++end;
      FormError(line_, "Invalid number '" + text_.substr(start, end - start) + "'");
    }
    token.kind = TokenKind::Integer;
    // The magnitude fits a signed 64-bit number, so neither the cast nor the negation can
    // overflow. With tooLarge set, this holds just the leading digits and must not be used as the
    // value.
    token.integer = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  }

  // Quoted runs ('' stands for one quote) and #N character codes, written back to back.
  void ReadString(Token& token) {
    token.kind = TokenKind::String;
    while (At(pos_) == '\'' || At(pos_) == '#') {
      if (text_[pos_] == '#') {
        ++pos_;
        int code = 0;
        const std::size_t digitsStart = pos_;
        // Stops as soon as the code passes 255, so a long digit run can't overflow the int: #2560
        // ends at 256 and is refused.
        for (; IsDigit(At(pos_)) && code <= 255; ++pos_) code = code * 10 + (At(pos_) - '0');
        if (pos_ == digitsStart || code > 255 || IsDigit(At(pos_)))
          FormError(line_, "Invalid character code");
        token.string += static_cast<char>(code);
        continue;
      }
      ++pos_;
      for (;;) {
        if (AtEnd() || text_[pos_] == '\r' || text_[pos_] == '\n') FormError(line_, "Unterminated string");
        if (text_[pos_] == '\'') {
          // A quote followed by another is content, otherwise it closes the run: 'it''s' gives
          // it's, and '''' gives a single quote.
          if (At(pos_ + 1) != '\'') break;
          ++pos_;
        }
        token.string += text_[pos_++];
      }
      ++pos_;
    }
  }

  // Not a copy: the text must outlive the lexer.
  const std::string& text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::optional<Token> peeked_;
};

// The kind is tested too, so a quoted 'end' is never taken for the keyword.
bool IsKeyword(const Token& token, const char* keyword) {
  return token.kind == TokenKind::Identifier && SameText(token.source, keyword);
}

bool IsSymbol(const Token& token, const char* symbol) {
  return token.kind == TokenKind::Symbol && token.source == symbol;
}

class Parser {
 public:
  explicit Parser(const std::string& text) : lexer_(text) {}

  std::unique_ptr<FormObject> ParseForm() {
    const Token first = lexer_.Next();
    if (!IsKeyword(first, "object")) FormError(first.line, "'object' expected");
    auto root = ParseObject(first.line, 1);
    const Token after = lexer_.Next();
    if (after.kind != TokenKind::End)
      FormError(after.line, "Text after the final 'end': '" + after.source + "'");
    return root;
  }

 private:
  // Reads an object whose keyword has been consumed, up to and including its end.
  std::unique_ptr<FormObject> ParseObject(int line, int depth) {
    // The outer object has depth 1, so a 65th level is refused before it recurses further.
    if (depth > kMaxFormNesting)
      FormError(line, "Objects nested more than " + IntToStr(kMaxFormNesting) + " deep");
    auto object = std::make_unique<FormObject>();
    object->line = line;
    const Token first = ExpectName(line, "Class name expected after 'object'");
    // The first name is ambiguous until the next token is seen: a colon makes it the object's
    // name, anything else leaves it as the class name of an unnamed object.
    if (IsSymbol(lexer_.Peek(), ":")) {
      lexer_.Next();
      object->name = first.source;
      object->className = ExpectName(first.line, "Class name expected after ':'").source;
    } else {
      object->className = first.source;
    }
    for (;;) {
      const Token token = lexer_.Next();
      if (token.kind == TokenKind::End) {
        FormError(token.line, "'end' expected for object '" + Title(*object) + "' of line " + IntToStr(line));
      }
      // Both keywords are tested before the general identifier case, so neither can serve as a
      // property name.
      if (IsKeyword(token, "end")) return object;
      if (IsKeyword(token, "object")) {
        object->items.emplace_back(ParseObject(token.line, depth + 1));
      } else if (token.kind == TokenKind::Identifier) {
        object->items.emplace_back(ParseProperty(token));
      } else {
        FormError(token.line, "Property name expected, found " + token.source);
      }
    }
  }

  Token ExpectName(int line, const char* message) {
    const Token token = lexer_.Next();
    if (token.kind != TokenKind::Identifier || IsKeyword(token, "end") || IsKeyword(token, "object")) {
      // At the end of the text the caller's line is reported, which points at the unfinished
      // construct and not at the last line of the file.
      FormError(token.kind == TokenKind::End ? line : token.line, message);
    }
    return token;
  }

  FormProperty ParseProperty(const Token& name) {
    FormProperty property;
    property.line = name.line;
    property.name = name.source;
    const Token equals = lexer_.Next();
    if (!IsSymbol(equals, "=")) FormError(equals.line, "'=' expected after '" + name.source + "'");
    property.value = ParseValue(name);
    return property;
  }

  FormValue ParseValue(const Token& name) {
    const Token token = lexer_.Next();
    FormValue value;
    value.source = token.source;
    if (token.kind == TokenKind::Integer) {
      value.kind = FormValue::Kind::Integer;
      value.integer = token.integer;
      // An oversized number isn't a syntax error; the flag is passed on for the reader of the tree
      // to judge.
      value.integerTooLarge = token.tooLarge;
    } else if (IsKeyword(token, "True") || IsKeyword(token, "False")) {
      value.kind = FormValue::Kind::Boolean;
      value.boolean = IsKeyword(token, "True");
    } else if (token.kind == TokenKind::String) {
      value.kind = FormValue::Kind::String;
      value.string = token.string;
      // Long strings continue over several lines joined with '+'.
      while (IsSymbol(lexer_.Peek(), "+")) {
        const Token plus = lexer_.Next();
        const Token next = lexer_.Next();
        if (next.kind != TokenKind::String)
          FormError(next.kind == TokenKind::End ? plus.line : next.line, "String expected after '+'");
        // Pieces are joined with nothing between them: 'ab' + 'cd' gives abcd.
        value.string += next.string;
        value.source += " + " + next.source;
      }
    } else if (token.kind == TokenKind::End) {
      FormError(name.line, "Value expected for property '" + name.source + "'");
    } else {
      FormError(token.line, "Invalid value '" + token.source + "' for property '" + name.source + "'");
    }
    return value;
  }

  static std::string Title(const FormObject& object) {
    return object.name.empty() ? object.className : object.name;
  }

  Lexer lexer_;
};

}  // namespace

void FormError(int line, const std::string& message) {
  throw EReadError("Line " + IntToStr(line) + ": " + message);
}

// The temporary parser lives until the full expression ends, and the tree owns its strings, so
// nothing in the result refers to the text.
std::unique_ptr<FormObject> ParseFormText(const std::string& text) { return Parser(text).ParseForm(); }

// A carriage return and line feed between a and b come out as 'a'#13#10'b'. Bytes from 127 up stay
// inside the quotes unchanged.
std::string QuoteFormString(const std::string& value) {
  if (value.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c);
    if (code < ' ') {
      // Closes the open run first, since a # inside quotes would be read as plain text.
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + IntToStr(code);
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    if (c == '\'') out += '\'';
    out += c;
  }
  if (quoted) out += '\'';
  return out;
}
