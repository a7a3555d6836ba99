// Writes an emulated disk's drive profile from its recipe (tests/fixtures/emulator/*.json): the
// recipe's "profile" as it stands, its logs described in words turned into pages, and an IDENTIFY
// sector that tells what the logs need (General Purpose logging, SCT, phy counters, capacity).
// Usage: ovixemu_generate RECIPE OUTPUT
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "AtaSectors.h"
#include "DriveProfile.h"
#include "LogPages.h"

namespace {

using nlohmann::json;
using ovix::emulator::Pages;

// IDENTIFY words and bits the logs depend on.
constexpr std::size_t kWordSataCapabilities = 76;   // bit 10: phy event counters
constexpr std::size_t kWordCommandSets2 = 83;       // bit 10: 48-bit addresses
constexpr std::size_t kWordCommandSetExtension = 84;  // bit 5: General Purpose logging
constexpr std::size_t kWordCommandSetDefault = 87;    // bit 5: General Purpose logging
constexpr std::size_t kWordSct = 206;  // bits 0 SCT, 3 error recovery control, 5 data tables
// Takes two words, 60 and 61, while the 48-bit capacity takes four, 100 to 103.
constexpr std::size_t kWordCapacity28 = 60;
constexpr std::size_t kWordCapacity48 = 100;
constexpr std::uint16_t kPhyCounters = 1u << 10;
constexpr std::uint16_t kAddress48 = 1u << 10;
constexpr std::uint16_t kGeneralPurposeLogging = 1u << 5;
constexpr std::uint16_t kSctFeatures = 1u << 0 | 1u << 3 | 1u << 5;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Rewrites one little-endian word and keeps its other bits. Bit 10 of word 83, for example, is
// 0x04 in byte 167.
void SetWordBits(ovix::platform::AtaSector& identify, std::size_t word, std::uint16_t bits, bool on) {
  std::uint16_t value = static_cast<std::uint16_t>(identify[2 * word] | identify[2 * word + 1] << 8);
  value = on ? static_cast<std::uint16_t>(value | bits) : static_cast<std::uint16_t>(value & ~bits);
  identify[2 * word] = static_cast<std::uint8_t>(value & 0xFF);
  identify[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Stores the low word first, low byte first: 0x12345678 in two words from word 60 makes bytes 120
// to 123 read 78 56 34 12. Bits beyond `count` words are dropped.
void SetWords(ovix::platform::AtaSector& identify, std::size_t word, std::size_t count, std::uint64_t value) {
  for (std::size_t i = 0; i < count; ++i, value >>= 16) {
    identify[2 * (word + i)] = static_cast<std::uint8_t>(value & 0xFF);
    identify[2 * (word + i) + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }
}

// Must run after the last change to the sector, because the checksum covers bytes 0 to 510, the
// signature included. It makes all 512 bytes add up to 0 modulo 256: a sum of 0xF0 gives 0x10, and
// a sum of 0 wraps back to 0.
void SealIdentify(ovix::platform::AtaSector& identify) {
  identify[510] = ovix::platform::kIdentifySignature;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum = static_cast<std::uint8_t>(sum + identify[i]);
  identify[511] = static_cast<std::uint8_t>(0x100 - sum);
}

// A space separates groups of 32 bytes, so a 512-byte sector becomes 1024 digits and 15 spaces.
std::string Hex(const std::uint8_t* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (i > 0 && i % 32 == 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// Parses the recipe's profile once to get a base IDENTIFY sector, builds the log pages, then
// adjusts a copy of the sector to match them. Both go into the returned JSON as hex, so the bits
// are set only once the set of pages is final.
json Generate(const json& recipe) {
  json profile = recipe.at("profile");
  if (profile.contains("logs") || profile.contains("identify_sector")) {
    throw std::runtime_error("the recipe's profile leaves logs and identify_sector to the generator");
  }
  // A drive keeps a summary error log of version 1 even when it has logged no error.
  if (!profile.contains("error_log") && !profile.contains("error_log_sector")) profile["error_log"] = {{"version", 1}};
  ovix::platform::ProfileDrive drive = ovix::platform::ParseProfile(profile.dump());
  auto* image = std::get_if<ovix::platform::DriveImage>(&drive);
  if (image == nullptr) throw std::runtime_error("an emulated disk is an ATA drive");
  ovix::platform::AtaSector identify = image->identify;

  const json logs = recipe.value("logs", json::object());
  const bool generalPurpose = recipe.value("general_purpose_logs", true);
  std::map<std::uint8_t, Pages> pages;
  if (logs.contains("self_test")) {
    pages[0x06] = ovix::emulator::SelfTestLog(logs.at("self_test"));
    // One description feeds both self-test logs. Without General Purpose logging, pages 0x03, 0x07
    // and 0x11 are left out even if the recipe describes them.
    if (generalPurpose) pages[0x07] = ovix::emulator::ExtSelfTestLog(logs.at("self_test"));
  }
  if (logs.contains("extended_errors") && generalPurpose) pages[0x03] = ovix::emulator::ExtErrorLog(logs.at("extended_errors"));
  if (logs.contains("device_statistics")) pages[0x04] = ovix::emulator::DeviceStatistics(logs.at("device_statistics"));
  if (logs.contains("selective")) pages[0x09] = ovix::emulator::SelectiveSelfTestLog(logs.at("selective"));
  if (logs.contains("phy_counters") && generalPurpose) pages[0x11] = ovix::emulator::PhyEventCounters(logs.at("phy_counters"));
  if (logs.contains("sct_status")) pages[0xE0] = ovix::emulator::SctStatus(logs.at("sct_status"));
  if (logs.contains("sct_temperature_history")) {
    pages[0xE1] = ovix::emulator::SctTemperatureHistory(logs.at("sct_temperature_history"));
  }

  // Words 84 and 87 are kept in step. The bit needs at least one page as well as the recipe's
  // flag, so a recipe without logs clears it.
  SetWordBits(identify, kWordCommandSetExtension, kGeneralPurposeLogging, generalPurpose && !pages.empty());
  SetWordBits(identify, kWordCommandSetDefault, kGeneralPurposeLogging, generalPurpose && !pages.empty());
  SetWordBits(identify, kWordCommandSets2, kAddress48, generalPurpose);
  // The SCT bits follow the status page alone; a temperature history without it leaves them
  // cleared. As with the other bits here, a value from the parsed profile is overwritten either
  // way.
  SetWordBits(identify, kWordSct, kSctFeatures, pages.contains(0xE0));
  SetWordBits(identify, kWordSataCapabilities, kPhyCounters, pages.contains(0x11));
  // A missing or zero capacity leaves the sector's own capacity words untouched.
  if (const std::uint64_t sectors = recipe.value("capacity_sectors", std::uint64_t{0})) {
    // The 28-bit field stops at 268435455 sectors: a disk of 1953525168 stores that limit here and
    // its true size in words 100 to 103.
    SetWords(identify, kWordCapacity28, 2, std::min<std::uint64_t>(sectors, 0x0FFFFFFF));
    SetWords(identify, kWordCapacity48, 4, sectors);
  }
  SealIdentify(identify);

  profile["identify_sector"] = Hex(identify.data(), identify.size());
  // With no pages the profile gets no "logs" key at all.
  if (!pages.empty()) {
    json& out = profile["logs"];
    for (const auto& [address, bytes] : pages) {
      // Room for two hex digits and the terminating NUL: address 0x06 becomes "06".
      char key[3];
      std::snprintf(key, sizeof key, "%02X", address);
      out[key] = Hex(bytes.data(), bytes.size());
    }
  }
  return profile;
}

}  // namespace

// Exits with 2 for wrong usage, 1 for a failure reported on stderr and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECIPE OUTPUT\n", argv[0]);
    return 2;
  }
  try {
    const json profile = Generate(json::parse(ReadFile(argv[1])));
    // The profile must read back as the project reads profiles.
    ovix::platform::ParseProfile(profile.dump());
    // Opened only after the profile has been built and read back, so a bad recipe does not
    // truncate an earlier output file.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << profile.dump(2) << '\n';
    // Also catches a failed open, since the stream stays in its failed state through the write.
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
