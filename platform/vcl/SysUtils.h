// The framework's exception classes and the small system helpers the component uses: number
// conversion, the file-existence test and local date-time formatting.
#pragma once

#include <stdexcept>
#include <string>

// Base of every framework exception; what() is the system's text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};
class EStreamError : public Exception {
  using Exception::Exception;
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

// Signed 32-bit decimal with an optional sign; anything else, or a number outside the range,
// gives Default.
int StrToIntDef(const std::string& text, int Default);
bool FileExists(const std::string& fileName);
std::string IntToStr(long long value);
// Upper-case hexadecimal, zero-filled to at least `digits` digits.
std::string IntToHex(unsigned long long value, int digits);

// Days since 1899-12-30 with the time of day as the fraction, in local time.
using TDateTime = double;
TDateTime Now();
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
// Patterns: yyyy yy mm dd hh nn ss zzz; any other character stands as written, text in double
// or single quotes is copied literally.
std::string FormatDateTime(const std::string& format, TDateTime dateTime);
