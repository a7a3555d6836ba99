// A drive database pattern: a POSIX extended regular expression that must match the whole string.
// POSIX systems use <regex.h>; Windows (MinGW has no <regex.h>) uses std::regex's POSIX extended
// grammar.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ovix::drivedb {

class ModelPattern {
 public:
  // Compiles `expression`; Valid() is false (and Error() says why) when it is malformed.
  explicit ModelPattern(const std::string& expression);
  ~ModelPattern();
  ModelPattern(const ModelPattern&) = delete;
  ModelPattern& operator=(const ModelPattern&) = delete;

  bool Valid() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // True when the whole of `text` matches (a malformed pattern matches nothing).
  bool Matches(std::string_view text) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  std::string error_;
};

}  // namespace ovix::drivedb
