// A drive database pattern: a POSIX extended regular expression that must match the whole string.
// POSIX systems use <regex.h>; Windows (MinGW has no <regex.h>) uses std::regex's POSIX extended
// grammar. A pattern is compiled only when a string that may match it comes (most never do), and
// one too costly to compile is refused.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "PatternAnalysis.h"

namespace ovix::drivedb {

class ModelPattern {
 public:
  // Reads `expression`; Valid() is false (and Error() says why) when it is malformed or too costly.
  // A malformed pattern is found at once unless its every construct is one AnalyzePattern knows,
  // and those regcomp accepts.
  explicit ModelPattern(const std::string& expression);
  ~ModelPattern();
  ModelPattern(const ModelPattern&) = delete;
  ModelPattern& operator=(const ModelPattern&) = delete;

  bool Valid() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // True when the whole of `text` matches (a malformed pattern matches nothing). Safe to call from
  // several threads at once.
  bool Matches(std::string_view text) const;
  // What every string it matches must hold (a lookup may pass over strings that hold none of it).
  const PatternAnalysis& Analysis() const { return analysis_; }
  // True once the pattern has been compiled (it stays compiled for later strings).
  bool IsCompiled() const { return compiledReady_.load() && compiled_ != nullptr; }

 private:
  struct Compiled;
  // Compiles the pattern once; null when it does not compile.
  const struct Compiled* Compile() const;

  std::string expression_;
  PatternAnalysis analysis_;  // its required texts point into expression_
  mutable std::once_flag compileOnce_;
  mutable std::unique_ptr<struct Compiled> compiled_;
  mutable std::string compileError_;
  mutable std::atomic<bool> compiledReady_{false};
  std::string error_;
};

}  // namespace ovix::drivedb
