// One SCSI command as the emulated disk sees it after the kernel would have handed it over: the
// command block, the data that came with it, and the answer the transport writes back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ovix::emulator {

constexpr std::uint8_t kScsiGood = 0x00;
constexpr std::uint8_t kScsiCheckCondition = 0x02;

// Sense keys and additional sense codes the emulator answers with.
constexpr std::uint8_t kSenseKeyRecovered = 0x01;
constexpr std::uint8_t kSenseKeyNotReady = 0x02;
constexpr std::uint8_t kSenseKeyIllegalRequest = 0x05;
constexpr std::uint8_t kSenseKeyAborted = 0x0B;
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscInvalidField = 0x24;
constexpr std::uint8_t kAscNotReady = 0x04;

struct ScsiRequest {
  std::span<const std::uint8_t> cdb;
  bool dataIn = false;                    // the host expects data back
  std::uint32_t dataLength = 0;           // bytes the host's buffer holds (either way)
  std::span<const std::uint8_t> dataOut;  // what the host sent, for a data-out command
};

struct ScsiAnswer {
  std::uint8_t status = kScsiGood;
  std::vector<std::uint8_t> sense;  // empty unless status is CHECK CONDITION
  std::vector<std::uint8_t> data;   // data in, at most the host's length
};

// CHECK CONDITION with descriptor sense holding no descriptor: for commands refused before any
// ATA command was built.
ScsiAnswer SenseOnly(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0);

}  // namespace ovix::emulator
