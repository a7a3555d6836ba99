// Fills the Linux admin command record for the two admin commands of a health read.
#include "NvmeIoctl.h"

#include <cstring>

#include "NvmeRecords.h"

namespace ovix::platform {

std::size_t NvmePageSize(NvmeAdminRequest request) {
  return request == NvmeAdminRequest::IdentifyController ? kNvmeIdentifySize : kNvmeHealthLogSize;
}

LinuxNvmeAdminCommand BuildNvmeAdminCommand(NvmeAdminRequest request, std::uint8_t* buffer) {
  LinuxNvmeAdminCommand command;
  std::memset(&command, 0, sizeof command);
  command.addr = reinterpret_cast<std::uintptr_t>(buffer);
  command.dataLength = static_cast<std::uint32_t>(NvmePageSize(request));
  if (request == NvmeAdminRequest::IdentifyController) {
    command.opcode = kNvmeOpcodeIdentify;
    command.cdw10 = kNvmeIdentifyControllerCdw10;
  } else {
    command.opcode = kNvmeOpcodeGetLogPage;
    command.nsid = kNvmeAllNamespaces;
    command.cdw10 = kNvmeHealthLogCdw10;
  }
  return command;
}

}  // namespace ovix::platform
