// The framework's exception classes and the small system helpers the component uses: number
// conversion, the file-existence test and local date-time formatting.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// Base of every framework exception; what() is the system's text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};
// A file or stream failure. what() is the framework's own text; the system's reason for it
// ("No such file or directory"), when one is known, is kept beside it for hosts that show it.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
  EStreamError(const std::string& message, std::string systemReason)
      : Exception(message), systemReason_(std::move(systemReason)) {}
  // Empty when the system gave no reason.
  const std::string& SystemReason() const { return systemReason_; }

 private:
  std::string systemReason_;
};
class EFOpenError : public EStreamError {  // "Cannot open file %s"
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {  // "Cannot create file %s"
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {  // "Stream write error"
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {  // form text that cannot be read; names the line
  using EStreamError::EStreamError;
};
class EListError : public Exception {  // list index out of bounds
  using Exception::Exception;
};
class EConvertError : public Exception {  // a date or time that cannot be encoded or formatted
  using Exception::Exception;
};

// Signed 32-bit decimal with an optional sign; anything else, or a number outside the range,
// gives Default.
int StrToIntDef(const std::string& text, int Default);
// True for anything that exists and is not a folder (regular files, devices, pipes), following
// symbolic links, as the framework's test does; a dangling link does not exist.
bool FileExists(const std::string& fileName);
// Writes `bytes` as the whole content of a file, as TStringList::SaveToFile does: through a
// temporary file beside the target renamed over it (links followed; a pipe or device is written
// into). EFCreateError "Cannot create file %s" or EWriteError "Stream write error"; on failure a
// previous file is left as it was.
void SaveBytesToFile(const std::string& fileName, const std::string& bytes);
std::string IntToStr(long long value);
// Upper-case hexadecimal, zero-filled to at least `digits` digits.
std::string IntToHex(unsigned long long value, int digits);
// Case-insensitive comparison of ASCII letters, as the framework matches names.
bool SameText(const std::string& a, const std::string& b);

// Days since 1899-12-30 with the time of day as the fraction, in local time.
using TDateTime = double;
TDateTime Now();
// EConvertError "Invalid argument to date encode" for a date or time that does not exist
// (years 1..9999).
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
// Patterns (letters in either case): yyyy yy mm m dd d hh h nn n ss s zzz z; m and mm give the
// minute when the pattern letter before them was h or hh. Longer runs split greedily ("ddd" is
// "dd" then "d"). Any other character stands as written; text in double or single quotes is
// copied literally. EConvertError "Invalid date and time value" outside years 1..9999.
std::string FormatDateTime(const std::string& format, TDateTime dateTime);
