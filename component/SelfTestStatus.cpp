// The status of the most recent or running self-test, read from a freshly read data sector, as
// a code with the percentage remaining or as a text.
#include <cstdint>
#include <iterator>
#include <string>

#include "OvixSmartCore.h"
#include "OvixSmartU.h"

namespace {

constexpr std::uint8_t kCouldNotRead = 16;
constexpr std::uint8_t kInProgress = 15;
constexpr unsigned kPercentPerStep = 10;

// Indexed by status code; code 15 is followed by the percentage remaining.
constexpr const char* kSelfTestStatusTexts[] = {
    "OK: No error or never run",        // 0
    "Error: Aborted by host",           // 1
    "Error: Aborted by reset",          // 2
    "Error: Fatal error",               // 3
    "Error: Unknown failure",           // 4
    "Error: Electrical failure",        // 5
    "Error: Servo failure",             // 6
    "Error: Read failure",              // 7
    "Error: Handling damage",           // 8
    "Error: Reserved code",             // 9
    "Error: Reserved code",             // 10
    "Error: Reserved code",             // 11
    "Error: Reserved code",             // 12
    "Error: Reserved code",             // 13
    "Error: Reserved code",             // 14
    "In Progress: ",                    // 15
    "Error: Could not get Smart info",  // 16
};
static_assert(std::size(kSelfTestStatusTexts) == kCouldNotRead + 1);

}  // namespace

std::uint8_t OvixSmart::GetSmartSelftestStatus(std::uint32_t* Percentage) {
  if (!Refresh(false)) return kCouldNotRead;
  const std::uint8_t status = SmartData.SelfTestStatus;
  if (Percentage != nullptr) *Percentage = (status & 0x0Fu) * kPercentPerStep;
  return static_cast<std::uint8_t>(status >> 4);
}

std::string OvixSmart::GetSmartSelftestStatus() {
  if (!Refresh(false)) return kSelfTestStatusTexts[kCouldNotRead];
  return ovix::core::SelfTestStatusText(SmartData.SelfTestStatus);
}

std::string ovix::core::SelfTestStatusText(std::uint8_t status) {
  const auto code = static_cast<std::uint8_t>(status >> 4);
  std::string text = kSelfTestStatusTexts[code];
  if (code == kInProgress) text += std::to_string((status & 0x0Fu) * kPercentPerStep);
  return text;
}
