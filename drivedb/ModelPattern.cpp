// Whole-string matching of the database's patterns, wrapped as "^(PATTERN)$", compiled on first need.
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

namespace {

std::unique_ptr<std::regex> CompileExpression(const std::string& expression, std::string& error) {
  try {
    return std::make_unique<std::regex>(expression, std::regex::extended | std::regex::nosubs | std::regex::optimize);
  } catch (const std::regex_error& failure) {
    error = failure.what();
    return nullptr;
  }
}

}  // namespace

const ModelPattern::Compiled* ModelPattern::Compile() const {
  std::call_once(compileOnce_, [this] {
    std::unique_ptr<std::regex> expression = CompileExpression(expression_, compileError_);
    if (expression) compiled_ = std::make_unique<Compiled>(Compiled{std::move(*expression)});
    compiledReady_ = true;
  });
  return compiled_.get();
}

ModelPattern::~ModelPattern() = default;

bool ModelPattern::Matches(std::string_view text) const {
  if (!Valid() || !analysis_.CanMatch(text)) return false;
  const Compiled* compiled = Compile();
  if (compiled == nullptr) return false;
  // regex_match matches the whole text, as the database means its patterns.
  return std::regex_match(text.begin(), text.end(), compiled->Expression);
}

#else

struct ModelPattern::Compiled {
  regex_t Expression{};
};

const ModelPattern::Compiled* ModelPattern::Compile() const {
  std::call_once(compileOnce_, [this] {
    auto compiled = std::make_unique<Compiled>();
    const std::string anchored = "^(" + expression_ + ")$";
    const int result = regcomp(&compiled->Expression, anchored.c_str(), REG_EXTENDED | REG_NOSUB);
    if (result != 0) {
      char message[256];
      regerror(result, &compiled->Expression, message, sizeof message);
      compileError_ = message;
      return;
    }
    compiled_ = std::move(compiled);
    compiledReady_ = true;
  });
  return compiled_.get();
}

ModelPattern::~ModelPattern() {
  if (compiled_) regfree(&compiled_->Expression);
}

bool ModelPattern::Matches(std::string_view text) const {
  if (!Valid() || !analysis_.CanMatch(text)) return false;
  // regexec reads a C string: a drive string with a zero byte in it cannot match a pattern.
  if (text.find('\0') != std::string_view::npos) return false;
  const Compiled* compiled = Compile();
  if (compiled == nullptr) return false;
  const std::string terminated(text);
  return regexec(&compiled->Expression, terminated.c_str(), 0, nullptr, 0) == 0;
}

#endif

ModelPattern::ModelPattern(const std::string& expression)
    : expression_(expression), analysis_(AnalyzePattern(expression_)) {
  if (!analysis_.Refusal.empty()) {
    error_ = "too costly to match: " + analysis_.Refusal;
    return;
  }
  // A pattern in constructs not read for certain is compiled now, so that a malformed one is
  // refused while the database is read, as any other malformed entry is.
  if (!analysis_.Understood && Compile() == nullptr) error_ = compileError_;
}

}  // namespace ovix::drivedb
