// Fills the Linux admin command record from the admin command's words.
#include "NvmeIoctl.h"

#include <cstring>

namespace ovix::platform {

// Translates a request into the driver's record in two steps: NvmeCommandWordsOf chooses the
// words, then they are copied into a zeroed record, whose data address stays 0 when the command
// transfers nothing.
LinuxNvmeAdminCommand BuildNvmeAdminCommand(const NvmeAdminRequest& request, std::uint8_t* buffer) {
  const NvmeCommandWords words = NvmeCommandWordsOf(request);
  LinuxNvmeAdminCommand command;
  std::memset(&command, 0, sizeof command);
  command.opcode = words.opcode;
  command.nsid = words.nsid;
  command.addr = words.dataLength == 0 ? 0 : reinterpret_cast<std::uintptr_t>(buffer);
  command.dataLength = words.dataLength;
  command.cdw10 = words.cdw10;
  command.cdw11 = words.cdw11;
  command.cdw12 = words.cdw12;
  command.cdw13 = words.cdw13;
  return command;
}

}  // namespace ovix::platform
