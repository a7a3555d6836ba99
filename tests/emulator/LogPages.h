// Builds the log pages of an emulated profile from their description in a recipe (the values a
// test compares, in words): self-test logs, the extended error log, device statistics, SCT status
// and temperature history, SATA phy event counters, the selective self-test log.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace ovix::emulator {

using Pages = std::vector<std::uint8_t>;

// Each takes the recipe's value for that log and returns its pages, checksums set where the log
// has one. Throws std::runtime_error naming what is wrong in the description.
Pages SelfTestLog(const nlohmann::json& entries);     // 06h: newest first in the recipe
Pages ExtSelfTestLog(const nlohmann::json& entries);  // 07h
Pages ExtErrorLog(const nlohmann::json& errors);      // 03h: {"count", "entries" newest first}
Pages DeviceStatistics(const nlohmann::json& pages);  // 04h: [{"page", "stats": [[offset, size, value(, flags)]]}]
Pages SctStatus(const nlohmann::json& status);        // E0h
Pages SctTemperatureHistory(const nlohmann::json& history);  // E1h
Pages PhyEventCounters(const nlohmann::json& counters);      // 11h: [[id, bytes, value]]
Pages SelectiveSelfTestLog(const nlohmann::json& selective);  // 09h

// Byte 511 of each page set so that the page's bytes sum to zero.
void SealPages(Pages& pages);

}  // namespace ovix::emulator
