// Fuzzes sense parsing and the judgement of a completed SG_IO request: the first five bytes are
// the statuses and the flag, the rest is the sense data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "SgCompletion.h"
#include "SgSense.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  ovix::platform::ParseSense(bytes);
  if (size < 5) return 0;
  ovix::platform::SgCompletion completion;
  completion.scsiStatus = data[0];
  completion.hostStatus = data[1];
  completion.driverStatus = data[2];
  completion.sense = bytes.subspan(5, data[3] % 64 < size - 5 ? data[3] % 64 : size - 5);
  ovix::platform::JudgeCompletion(completion, (data[4] & 1) != 0);
  return 0;
}
