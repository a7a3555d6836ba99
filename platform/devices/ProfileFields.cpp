// Strict readers for drive-profile values: types, ranges, text lengths and hex sectors.
#include "ProfileFields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ovix::platform {
namespace {

// Checks and converts JSON values one at a time; the first value that does not fit ends the
// reading through FailAt. Callers extend the place string with MemberPlace and ElementPlace as
// they descend, and the readers only pass it into messages. ReadFields is the table-driven route:
// it looks up each key, bounds the number by the field's width and writes its bytes. Hex text goes
// through HexDigits, then a length check, then BytesOf, which relies on both earlier steps.
std::uint64_t MaxOfWidth(std::size_t width) {
  // Width 2 gives 65535. Eight bytes need their own case because shifting a 64-bit value by 64 is
  // undefined.
  return width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
}

}  // namespace

std::string QuotedText(std::string_view text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    // The quote and the backslash are escaped too, so a text can neither seem to end early nor
    // imitate an escape: a"b comes out as "a\x22b".
    if (std::isprint(c) && c != '"' && c != '\\') {
      quoted += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    }
  }
  return quoted + "\"";
}

[[noreturn]] void FailAt(const std::string& place, const std::string& problem) {
  // An empty place stands for the top of the profile, where there is nothing to put before the
  // colon.
  throw ProfileError(place.empty() ? problem : place + ": " + problem);
}

std::string MemberPlace(const std::string& place, std::string_view key) {
  return place.empty() ? std::string(key) : place + "." + std::string(key);
}

std::string ElementPlace(const std::string& place, std::size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

// The pointer leads into `object` and lasts only as long as that element does. A key whose value
// is JSON null still counts as present, and the typed readers then refuse it.
const Json* FindMember(const Json& object, std::string_view key) {
  const auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

void RequireObject(const Json& value, const std::string& place) {
  if (!value.is_object()) FailAt(place, std::string("expected an object, found ") + value.type_name());
}

void RejectUnknownKeys(const Json& object, const std::string& place, std::span<const ProfileField> fields,
                       std::span<const std::string_view> others) {
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    const bool isField = std::any_of(fields.begin(), fields.end(), [&](const ProfileField& f) { return f.key == key; });
    const bool isOther = std::find(others.begin(), others.end(), key) != others.end();
    if (!isField && !isOther) FailAt(place, "unknown key " + QuotedText(key));
  }
}

std::uint64_t ReadInteger(const Json& value, const std::string& place, std::uint64_t max) {
  const std::string range = " is out of range 0.." + std::to_string(max);
  // Must come before the next test, because is_number_integer also holds for unsigned numbers. In
  // parsed JSON only negative numbers get past this branch to that test, so -1 is reported as out
  // of range.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max) FailAt(place, std::to_string(number) + range);
    return number;
  }
  if (value.is_number_integer()) FailAt(place, std::to_string(value.get<std::int64_t>()) + range);
  // 1.0 is refused although it is whole, since the parser stores it as a float. An integer too
  // large for 64 bits is stored that way too and also ends here.
  if (value.is_number_float())
    FailAt(place, value.dump() + " is not a whole number in range 0.." + std::to_string(max));
  FailAt(place, std::string("expected an integer, found ") + value.type_name());
}

bool ReadBoolean(const Json& value, const std::string& place) {
  if (!value.is_boolean()) FailAt(place, std::string("expected true or false, found ") + value.type_name());
  return value.get<bool>();
}

std::string ReadText(const Json& value, const std::string& place, std::size_t maxLength) {
  if (!value.is_string()) FailAt(place, std::string("expected a string, found ") + value.type_name());
  auto text = value.get<std::string>();
  if (text.size() > maxLength) {
    FailAt(place, std::to_string(text.size()) + " characters, at most " + std::to_string(maxLength) + " allowed");
  }
  return text;
}

std::string ReadDriveText(const Json& value, const std::string& place, std::size_t maxLength) {
  // No limit is applied yet, because UTF-8 can be longer than the result: U+00E9 takes two bytes
  // here and one in `bytes`. The real limit is checked after the conversion.
  const std::string utf8 = ReadText(value, place, ~std::size_t{0});
  std::string bytes;
  // The JSON reader only hands out well-formed UTF-8, so a lead byte tells the length.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For C3 A9, the low two bits of C3
      // give C0 and the low six of A9 give 29, together E9. The ++i consumes the second byte so
      // the loop does not take it for a lead.
      bytes += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      // Each accepted character added one byte, so the size plus one is the position of the
      // refused character.
      FailAt(place, "character " + std::to_string(bytes.size() + 1) +
                        " is beyond U+00FF; a drive's text has one byte per character (ISO-8859-1)");
    }
  }
  if (bytes.size() > maxLength) {
    FailAt(place, std::to_string(bytes.size()) + " characters, at most " + std::to_string(maxLength) + " allowed");
  }
  return bytes;
}

namespace {

// Returns the digits with white space removed. The position in the error message counts digits
// only, so line breaks in the profile do not shift it.
std::string HexDigits(const Json& value, const std::string& place) {
  const std::string hex = ReadText(value, place, ~std::size_t{0});
  std::string digits;
  for (unsigned char c : hex) {
    if (std::isspace(c)) continue;
    if (!std::isxdigit(c)) {
      FailAt(place, QuotedText(std::string(1, static_cast<char>(c))) + " at hex digit " +
                        std::to_string(digits.size() + 1) + " is not a hex digit");
    }
    digits += static_cast<char>(c);
  }
  return digits;
}

// Expects hex digits only and an even number of them; an odd last digit would be dropped by the
// division. Both callers check the length first.
std::vector<std::uint8_t> BytesOf(const std::string& digits) {
  const auto nibble = [](char c) {
    // Setting bit 0x20 turns an upper-case letter into lower case, so 'F' and 'f' both give 15.
    return static_cast<std::uint8_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
  };
  std::vector<std::uint8_t> bytes(digits.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(nibble(digits[2 * i]) << 4 | nibble(digits[2 * i + 1]));
  }
  return bytes;
}

}  // namespace

AtaSector ReadHexSector(const Json& value, const std::string& place) {
  const std::string digits = HexDigits(value, place);
  // The exact length matters to the copy below, which writes as many bytes as were decoded into a
  // fixed-size sector.
  if (digits.size() != 2 * kAtaSectorSize) {
    FailAt(place,
           "expected " + std::to_string(2 * kAtaSectorSize) + " hex digits, found " + std::to_string(digits.size()));
  }
  const std::vector<std::uint8_t> bytes = BytesOf(digits);
  AtaSector sector{};
  std::copy(bytes.begin(), bytes.end(), sector.begin());
  return sector;
}

std::vector<std::uint8_t> ReadHexPages(const Json& value, const std::string& place, std::size_t maxPages) {
  const std::string digits = HexDigits(value, place);
  const std::size_t pageDigits = 2 * kAtaSectorSize;
  // Zero digits would pass the remainder test, hence the separate check for empty. With `maxPages`
  // 1, 1024 digits pass and give 512 bytes, while 2048 fail the last test.
  if (digits.empty() || digits.size() % pageDigits != 0 || digits.size() / pageDigits > maxPages) {
    FailAt(place, "expected whole pages of " + std::to_string(pageDigits) + " hex digits (1 to " +
                      std::to_string(maxPages) + " pages), found " + std::to_string(digits.size()) + " hex digits");
  }
  return BytesOf(digits);
}

const Json::array_t& ReadArray(const Json& value, const std::string& place, std::size_t maxEntries) {
  if (!value.is_array()) FailAt(place, std::string("expected an array, found ") + value.type_name());
  // A reference into `value`, not a copy, so the caller must keep the JSON alive while using the
  // result.
  const auto& array = value.get_ref<const Json::array_t&>();
  if (array.size() > maxEntries) {
    FailAt(place, std::to_string(array.size()) + " entries, at most " + std::to_string(maxEntries) + " allowed");
  }
  return array;
}

// `record` must reach at least to the largest offset plus width in the table, as nothing here
// knows its size.
void ReadFields(const Json& object, const std::string& place, std::span<const ProfileField> fields,
                std::uint8_t* record) {
  for (const ProfileField& field : fields) {
    const Json* value = FindMember(object, field.key);
    if (value == nullptr) continue;
    std::uint64_t number = ReadInteger(*value, MemberPlace(place, field.key), MaxOfWidth(field.width));
    // The lowest byte goes first whatever the host's byte order: 0x1234 with width 2 is stored as
    // 34 12.
    for (std::size_t i = 0; i < field.width; ++i, number >>= 8) {
      record[field.offset + i] = static_cast<std::uint8_t>(number & 0xFF);
    }
  }
}

}  // namespace ovix::platform
