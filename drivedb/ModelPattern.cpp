// Whole-string matching of the database's patterns, wrapped as "^(PATTERN)$".
#include "ModelPattern.h"

#ifdef _WIN32
#include <regex>
#else
#include <regex.h>
#endif

namespace ovix::drivedb {

#ifdef _WIN32

struct ModelPattern::Compiled {
  std::regex Expression;
};

ModelPattern::ModelPattern(const std::string& expression) {
  try {
    compiled_ = std::make_unique<Compiled>(
        Compiled{std::regex(expression, std::regex::extended | std::regex::nosubs | std::regex::optimize)});
  } catch (const std::regex_error& error) {
    error_ = error.what();
  }
}

ModelPattern::~ModelPattern() = default;

bool ModelPattern::Matches(std::string_view text) const {
  if (!compiled_) return false;
  // regex_match matches the whole text, as the database means its patterns.
  return std::regex_match(text.begin(), text.end(), compiled_->Expression);
}

#else

struct ModelPattern::Compiled {
  regex_t Expression{};
};

ModelPattern::ModelPattern(const std::string& expression) {
  auto compiled = std::make_unique<Compiled>();
  const std::string anchored = "^(" + expression + ")$";
  const int result = regcomp(&compiled->Expression, anchored.c_str(), REG_EXTENDED | REG_NOSUB);
  if (result != 0) {
    char message[256];
    regerror(result, &compiled->Expression, message, sizeof message);
    error_ = message;
    return;
  }
  compiled_ = std::move(compiled);
}

ModelPattern::~ModelPattern() {
  if (compiled_) regfree(&compiled_->Expression);
}

bool ModelPattern::Matches(std::string_view text) const {
  if (!compiled_) return false;
  // regexec reads a C string: a drive string with a zero byte in it cannot match a pattern.
  if (text.find('\0') != std::string_view::npos) return false;
  const std::string terminated(text);
  return regexec(&compiled_->Expression, terminated.c_str(), 0, nullptr, 0) == 0;
}

#endif

}  // namespace ovix::drivedb
