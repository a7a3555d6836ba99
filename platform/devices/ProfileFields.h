// Strict readers for the values of a drive profile: every problem becomes a ProfileError whose
// text names the place in the profile ("attributes[3].value") and what is wrong there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AtaSectors.h"

namespace ovix::platform {

class ProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Json = nlohmann::json;

// A number of `width` bytes stored little-endian at `offset` of a record, read from `key`.
struct ProfileField {
  std::string_view key;
  std::size_t offset;
  std::size_t width;
};

// A text field of an identification page: the profile key, where it sits and how many bytes.
struct ProfileText {
  std::string_view key;
  std::size_t offset;
  std::size_t length;
};

// A text from the profile in double quotes, bytes outside printable ASCII written as \xNN, so a
// hostile value cannot garble the message it appears in.
std::string QuotedText(std::string_view text);

[[noreturn]] void FailAt(const std::string& place, const std::string& problem);
std::string MemberPlace(const std::string& place, std::string_view key);
std::string ElementPlace(const std::string& place, std::size_t index);

// Null when the object has no such key.
const Json* FindMember(const Json& object, std::string_view key);
void RequireObject(const Json& value, const std::string& place);
// Rejects any key that is neither a field's key nor one of `others`.
void RejectUnknownKeys(const Json& object, const std::string& place, std::span<const ProfileField> fields,
                       std::span<const std::string_view> others);

std::uint64_t ReadInteger(const Json& value, const std::string& place, std::uint64_t max);
bool ReadBoolean(const Json& value, const std::string& place);
std::string ReadText(const Json& value, const std::string& place, std::size_t maxLength);
// A text the drive reports (model, serial, firmware). A drive's texts are single-byte, taken as
// ISO-8859-1 (Latin-1): each character of the JSON string up to U+00FF becomes one byte, so
// "\u00e9" gives the byte E9 and "\u001b" an ESC; a character beyond U+00FF is refused.
// `maxLength` counts those bytes.
std::string ReadDriveText(const Json& value, const std::string& place, std::size_t maxLength);
// 1024 hex digits, white space between them allowed.
AtaSector ReadHexSector(const Json& value, const std::string& place);
// Whole 512-byte pages as hex digits, white space allowed: 1 to `maxPages` of them.
std::vector<std::uint8_t> ReadHexPages(const Json& value, const std::string& place, std::size_t maxPages);
// The array's entries, after checking that there are at most `maxEntries`.
const Json::array_t& ReadArray(const Json& value, const std::string& place, std::size_t maxEntries);

// Reads every field present in `object` into `record`; absent fields leave their bytes alone.
void ReadFields(const Json& object, const std::string& place, std::span<const ProfileField> fields,
                std::uint8_t* record);

}  // namespace ovix::platform
