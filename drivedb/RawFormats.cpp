// The raw formats: reading an attribute's bytes in a format's byte order, printing them as the
// format prints them, and the number each format stands for.
#include <cstdio>
#include <utility>

#include "RawFormat.h"

namespace ovix::drivedb {

namespace {

struct FormatName {
  RawFormat Format;
  std::string_view Name;
};

// Read in both directions, by RawFormatName and RawFormatFromName. A name must hold neither ','
// nor ':', because the presets parser splits the option at these before it looks the name up.
constexpr FormatName kFormatNames[] = {
    {RawFormat::Raw8, "raw8"},
    {RawFormat::Raw16, "raw16"},
    {RawFormat::Raw48, "raw48"},
    {RawFormat::Raw56, "raw56"},
    {RawFormat::Raw64, "raw64"},
    {RawFormat::Hex48, "hex48"},
    {RawFormat::Hex56, "hex56"},
    {RawFormat::Hex64, "hex64"},
    {RawFormat::Raw16Raw16, "raw16(raw16)"},
    {RawFormat::Raw16Avg16, "raw16(avg16)"},
    {RawFormat::Raw24Raw8, "raw24(raw8)"},
    {RawFormat::Raw24Raw24, "raw24/raw24"},
    {RawFormat::Raw24Raw32, "raw24/raw32"},
    {RawFormat::Sec2Hour, "sec2hour"},
    {RawFormat::Min2Hour, "min2hour"},
    {RawFormat::HalfMin2Hour, "halfmin2hour"},
    {RawFormat::Msec24Hour32, "msec24hour32"},
    {RawFormat::TempMinMax, "tempminmax"},
    {RawFormat::Temp10x, "temp10x"},
};

// The order a format reads without one of its own.
std::string_view DefaultOrder(RawFormat format) {
  switch (format) {
    case RawFormat::Raw56:
    case RawFormat::Hex56:
    case RawFormat::Raw24Raw32:
    case RawFormat::Msec24Hour32:
      // The reserved byte goes on top, for seven bytes in all. The two formats that split the
      // value 24/32 need it: r, 5 and 4 form the upper number, 3 to 0 the lower.
      return "r543210";
    case RawFormat::Raw64:
    case RawFormat::Hex64:
      // The raw bytes fill the top 48 bits here; the worst and the normalized value end up in the
      // lowest two bytes.
      return "543210wv";
    default:
      return "543210";
  }
}

// The default case turns '0' to '5' into an index without checking it, so `which` must come from
// DefaultOrder or from an order IsValidByteOrder accepted. 'z' puts a zero byte in the value.
std::uint8_t ByteAt(const AttributeBytes& bytes, char which) {
  switch (which) {
    case 'r': return bytes.Reserved;
    case 'v': return bytes.Value;
    case 'w': return bytes.Worst;
    case 'z': return 0;
    default: return bytes.Raw[static_cast<std::size_t>(which - '0')];
  }
}

template <typename... Args>
std::string Print(const char* format, Args... args) {
  // snprintf cuts longer text off at 95 characters. The arguments pass through as they are, so
  // their types must match the conversions in `format` exactly.
  char text[96];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// `n` counts from the least significant end of the ordered value, not of the drive's raw bytes:
// Byte(0x1234, 1) is 0x12. Word counts 16-bit units the same way, so Word 2 is bytes 5 and 4.
unsigned Byte(std::uint64_t v, int n) { return static_cast<unsigned>((v >> (8 * n)) & 0xFF); }
unsigned Word(std::uint64_t v, int n) { return static_cast<unsigned>((v >> (16 * n)) & 0xFFFF); }
unsigned long long Low32(std::uint64_t v) { return v & 0xFFFFFFFFull; }

// Takes the limits in either order and wants the temperature between them: 30 with 45 and 20
// passes, 50 does not. Two zero limits are refused, or a temperature of 0 would take empty bytes
// for a range.
bool PlausibleRange(int t, int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  return -60 <= lo && lo <= t && t <= hi && hi <= 120 && !(lo == 0 && hi == 0);
}

// One way drives pack a minimum and maximum around the temperature in byte 0, most significant
// byte first: which bytes hold the two limits, and which must be 00 (or FF, a sign extension).
struct MinMaxLayout {
  // Both are indexes for Byte(), where 0 is the temperature itself.
  int LowByte;
  int HighByte;
  int ZeroBytes[3];  // must be 00; -1: none
  int SignBytes[3];  // 00 or FF (a sign extension of the byte below); -1: none
  bool CountInWord2;
};

// 00 00 HH LL xx TT (Maxtor, Samsung, Seagate, Toshiba); 00 00 00 HH LL TT (WDC);
// xx HH xx LL xx TT (Hitachi/HGST); xx LL xx HH xx TT (Kingston); CC CC HH LL xx TT (WDC, with a
// count of over-temperature events in CC CC).
constexpr MinMaxLayout kMinMaxLayouts[] = {
    {2, 3, {5, 4, -1}, {1, -1, -1}, false},
    {1, 2, {5, 4, 3}, {-1, -1, -1}, false},
    {2, 4, {-1, -1, -1}, {5, 3, 1}, false},
    {4, 2, {-1, -1, -1}, {5, 3, 1}, false},
    {2, 3, {-1, -1, -1}, {1, -1, -1}, true},
};

// Bytes in neither list are not looked at. The -1 entries only fill the arrays and are skipped.
bool Fits(const MinMaxLayout& layout, std::uint64_t v) {
  for (const int zero : layout.ZeroBytes) {
    if (zero >= 0 && Byte(v, zero) != 0) return false;
  }
  for (const int sign : layout.SignBytes) {
    if (sign >= 0 && Byte(v, sign) != 0 && Byte(v, sign) != 0xFF) return false;
  }
  return true;
}

// Min and Max are filled only when `packed` comes back true, and `overCount` only by a layout that
// carries a count. Example: 00 00 2D 14 00 1E fits the first layout, with 30 degrees between 20
// and 45.
Temperature DecodeMinMax(std::uint64_t v, std::optional<unsigned>& overCount, bool& packed) {
  Temperature temperature;
  // The signed cast keeps temperatures below zero: 0xF6 is -10.
  temperature.Celsius = static_cast<std::int8_t>(Byte(v, 0));
  packed = false;
  if ((v >> 8) == 0) return temperature;
  // The first layout that fits and gives a plausible range wins, so the order of the table
  // matters. 00 05 2D 14 00 1E fails the first four on their zero or sign bytes and reaches the
  // last, which reads 5 as the count.
  for (const MinMaxLayout& layout : kMinMaxLayouts) {
    if (!Fits(layout, v)) continue;
    int lo = static_cast<std::int8_t>(Byte(v, layout.LowByte));
    int hi = static_cast<std::int8_t>(Byte(v, layout.HighByte));
    if (!PlausibleRange(temperature.Celsius, lo, hi)) continue;
    // PlausibleRange swapped only its own copies, so the limits are put in order again here.
    if (lo > hi) std::swap(lo, hi);
    temperature.Min = lo;
    temperature.Max = hi;
    if (layout.CountInWord2) overCount = Word(v, 2);
    packed = true;
    return temperature;
  }
  return temperature;
}

}  // namespace

std::string_view RawFormatName(RawFormat format) {
  for (const FormatName& entry : kFormatNames) {
    if (entry.Format == format) return entry.Name;
  }
  return "raw48";
}

std::optional<RawFormat> RawFormatFromName(std::string_view name) {
  for (const FormatName& entry : kFormatNames) {
    if (entry.Name == name) return entry.Format;
  }
  return std::nullopt;
}

// Eight bytes fill the 64-bit value; a ninth would push the first one out. Letters may repeat or
// be left out.
bool IsValidByteOrder(std::string_view order) {
  if (order.empty() || order.size() > 8) return false;
  return order.find_first_not_of("012345rvwz") == std::string_view::npos;
}

// The first character of the order becomes the most significant byte: "10" with raw bytes 0x34,
// 0x12 gives 0x1234. An empty or invalid order falls back to the format's own. The functions below
// take their fields from this value, so a preset's order moves all of them.
std::uint64_t OrderedValue(const FormatSpec& preset, const AttributeBytes& bytes) {
  const std::string_view order =
      IsValidByteOrder(preset.ByteOrder) ? std::string_view(preset.ByteOrder) : DefaultOrder(preset.Format);
  std::uint64_t value = 0;
  for (const char which : order) value = (value << 8) | ByteAt(bytes, which);
  return value;
}

std::string FormatRawValue(const FormatSpec& preset, const AttributeBytes& bytes) {
  const std::uint64_t v = OrderedValue(preset, bytes);
  // "%llu" needs exactly this type, and on some platforms std::uint64_t is unsigned long.
  const unsigned long long whole = v;
  switch (preset.Format) {
    case RawFormat::Raw8:
      return Print("%u %u %u %u %u %u", Byte(v, 5), Byte(v, 4), Byte(v, 3), Byte(v, 2), Byte(v, 1), Byte(v, 0));
    case RawFormat::Raw16:
      return Print("%u %u %u", Word(v, 2), Word(v, 1), Word(v, 0));
    case RawFormat::Raw48:
    case RawFormat::Raw56:
    case RawFormat::Raw64:
      return Print("%llu", whole);
    case RawFormat::Hex48:
      return Print("0x%012llx", whole);
    case RawFormat::Hex56:
      return Print("0x%014llx", whole);
    case RawFormat::Hex64:
      return Print("0x%016llx", whole);
    case RawFormat::Raw16Raw16: {
      std::string text = Print("%u", Word(v, 0));
      // The upper words are shown together as soon as one of them is not zero; otherwise the text
      // is the plain number.
      if (Word(v, 1) != 0 || Word(v, 2) != 0) text += Print(" (%u %u)", Word(v, 2), Word(v, 1));
      return text;
    }
    case RawFormat::Raw16Avg16: {
      std::string text = Print("%u", Word(v, 0));
      if (Word(v, 1) != 0) text += Print(" (Average %u)", Word(v, 1));
      return text;
    }
    case RawFormat::Raw24Raw8: {
      std::string text = Print("%llu", whole & 0xFFFFFFull);
      if (Byte(v, 3) != 0 || Byte(v, 4) != 0 || Byte(v, 5) != 0) {
        text += Print(" (%u %u %u)", Byte(v, 5), Byte(v, 4), Byte(v, 3));
      }
      return text;
    }
    case RawFormat::Raw24Raw24:
      return Print("%llu/%llu", (whole >> 24) & 0xFFFFFFull, whole & 0xFFFFFFull);
    case RawFormat::Raw24Raw32:
      return Print("%llu/%llu", (whole >> 32) & 0xFFFFFFull, Low32(whole));
    case RawFormat::Sec2Hour:
      // 3661 seconds print as "1h+01m+01s".
      return Print("%lluh+%02llum+%02llus", whole / 3600, (whole % 3600) / 60, whole % 60);
    case RawFormat::Min2Hour: {
      // Only the low 32 bits are minutes. The word above them is a separate number, shown in
      // parentheses when it is not zero: 1500 gives "25h+00m".
      const unsigned long long minutes = Low32(whole);
      std::string text = Print("%lluh+%02llum", minutes / 60, minutes % 60);
      if (Word(v, 2) != 0) text += Print(" (%u)", Word(v, 2));
      return text;
    }
    case RawFormat::HalfMin2Hour:
      // An hour has 120 half minutes: 250 gives 2 hours and a rest of 10, printed as "2h+05m". An
      // odd half minute is dropped.
      return Print("%lluh+%02llum", whole / 120, (whole % 120) / 2);
    case RawFormat::Msec24Hour32: {
      // The hours are in the low 32 bits, the milliseconds within the hour above them: 1830500
      // prints as "30m+30.500s" after the hours.
      const unsigned long long milliseconds = (whole >> 32) & 0xFFFFFFull;
      return Print("%lluh+%02llum+%02llu.%03llus", Low32(whole), milliseconds / 60000, (milliseconds / 1000) % 60,
                   milliseconds % 1000);
    }
    case RawFormat::TempMinMax: {
      std::optional<unsigned> overCount;
      bool packed = false;
      const Temperature t = DecodeMinMax(v, overCount, packed);
      if ((v >> 8) == 0) return Print("%d", t.Celsius);
      // No layout matched, so the other bytes are printed as they are instead of a guessed range.
      if (!packed) {
        return Print("%d (%u %u %u %u %u)", t.Celsius, Byte(v, 5), Byte(v, 4), Byte(v, 3), Byte(v, 2), Byte(v, 1));
      }
      if (overCount) return Print("%d (Min/Max %d/%d #%u)", t.Celsius, *t.Min, *t.Max, *overCount);
      return Print("%d (Min/Max %d/%d)", t.Celsius, *t.Min, *t.Max);
    }
    case RawFormat::Temp10x: {
      const int tenths = static_cast<std::int16_t>(Word(v, 0));
      const int whole10 = tenths / 10;
      const int fraction = tenths % 10 < 0 ? -(tenths % 10) : tenths % 10;
      // Division truncates toward zero, so -5 tenths gives a whole part of 0 and loses its sign;
      // the "-" is put back by hand for "-0.5". From -10 down the whole part carries the sign
      // itself: -123 gives "-12.3".
      return (tenths < 0 && whole10 == 0 ? std::string("-") : std::string()) + Print("%d.%d", whole10, fraction);
    }
  }
  return Print("%llu", whole);
}

// Picks the one field that counts as the attribute's number, leaving out averages, limits and
// counts packed beside it. The unit stays the format's own: minutes for min2hour, tenths of a
// degree for temp10x. HoursOf builds on this.
std::uint64_t PrimaryNumber(const FormatSpec& preset, const AttributeBytes& bytes) {
  const std::uint64_t v = OrderedValue(preset, bytes);
  switch (preset.Format) {
    case RawFormat::Raw16Raw16:
    case RawFormat::Raw16Avg16:
    case RawFormat::Temp10x:
      return Word(v, 0);
    case RawFormat::Raw24Raw8:
      return v & 0xFFFFFF;
    case RawFormat::Raw24Raw24:
      return (v >> 24) & 0xFFFFFF;
    case RawFormat::Raw24Raw32:
      return (v >> 32) & 0xFFFFFF;
    case RawFormat::Min2Hour:
    case RawFormat::Msec24Hour32:
      return Low32(v);
    case RawFormat::TempMinMax:
      return Byte(v, 0);
    default:
      return v;
  }
}

std::uint64_t HoursOf(const FormatSpec& preset, const AttributeBytes& bytes) {
  const std::uint64_t number = PrimaryNumber(preset, bytes);
  switch (preset.Format) {
    case RawFormat::Min2Hour: return number / 60;
    case RawFormat::Sec2Hour: return number / 3600;
    case RawFormat::HalfMin2Hour: return number / 120;
    // msec24hour32 belongs here too, as its primary number is already the hours. Other formats are
    // taken to count hours as they stand.
    default: return number;
  }
}

// Min and Max can be filled only for tempminmax. The other formats read the lowest byte as signed
// degrees, except temp10x, whose tenths are cut toward zero: 365 gives 36.
Temperature TemperatureOf(const FormatSpec& preset, const AttributeBytes& bytes) {
  const std::uint64_t v = OrderedValue(preset, bytes);
  if (preset.Format == RawFormat::TempMinMax) {
    std::optional<unsigned> overCount;
    bool packed = false;
    return DecodeMinMax(v, overCount, packed);
  }
  Temperature temperature;
  if (preset.Format == RawFormat::Temp10x) {
    temperature.Celsius = static_cast<std::int16_t>(Word(v, 0)) / 10;
  } else {
    temperature.Celsius = static_cast<std::int8_t>(Byte(v, 0));
  }
  return temperature;
}

}  // namespace ovix::drivedb
