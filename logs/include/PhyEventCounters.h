// The SATA Phy event counters (11h): each counter's id, name and value, as the drive keeps them
// (read only: never reset).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "LogDecoding.h"

namespace ovix::logs {

struct PhyEventCounter {
  std::uint16_t Id = 0;    // bits 11-0 of the counter's word
  int Size = 0;            // bytes of the value: 2, 4, 6 or 8
  bool Vendor = false;     // bit 15
  std::uint64_t Value = 0;
  bool Overflow = false;   // the counter stands at its maximum
  std::string Name;
};

struct PhyEventCounters {
  std::vector<PhyEventCounter> Counters;  // in the log's order
};

// The counters of the log's page; refused when a counter's size is not one the log defines or its
// value runs past the page.
Decoded<PhyEventCounters> DecodePhyEventCounters(std::span<const std::uint8_t> page);

// "Command failed due to ICRC error", …; "Vendor specific" or "Unknown" for the rest.
std::string PhyEventName(std::uint16_t id, bool vendor);

}  // namespace ovix::logs
