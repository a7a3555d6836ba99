// The syntax tree of a form text, as the parser hands it to the reader: objects with their
// property assignments and nested objects in file order, each with its line.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

struct FormValue {
  enum class Kind { Integer, Boolean, String };
  Kind kind = Kind::Integer;
  long long integer = 0;
  bool integerTooLarge = false;  // more digits than a 64-bit number holds
  bool boolean = false;
  std::string string;
  std::string source;  // the value as written, for messages
};

struct FormProperty {
  int line = 0;
  std::string name;
  FormValue value;
};

struct FormObject;
using FormItem = std::variant<FormProperty, std::unique_ptr<FormObject>>;

struct FormObject {
  int line = 0;
  std::string name;  // empty for an unnamed object
  std::string className;
  std::vector<FormItem> items;  // in file order
};

// Parses a whole form text: one outer object and nothing after its end. Syntax errors raise
// EReadError "Line N: ...".
std::unique_ptr<FormObject> ParseFormText(const std::string& text);

// The form-text notation of a string value: quoted runs with inner quotes doubled, control
// characters as #N codes, '' for the empty string.
std::string QuoteFormString(const std::string& value);

// Raises EReadError "Line N: message".
[[noreturn]] void FormError(int line, const std::string& message);

// Nested objects deeper than this are refused, so hostile input cannot exhaust the stack.
constexpr int kMaxFormNesting = 64;
