// Fuzzes the device type strings of --device-type, the drive database and the bridge memory: a
// type parses to one whose canonical name parses to the same type, and every command the tool
// sends is either built for its tunnel or refused, never out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AtaCommands.h"
#include "UsbBridgeType.h"
#include "UsbTunnelCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovix::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const BridgeTypeParse parsed = ParseBridgeType(text);
  if (parsed.type.has_value() == !parsed.error.empty()) std::abort();
  if (!parsed.type) return 0;
  const BridgeTypeParse again = ParseBridgeType(BridgeTypeName(*parsed.type));
  if (!again.type || *again.type != *parsed.type) std::abort();
  CarriageOf(*parsed.type);
  const AtaCommand commands[] = {IdentifyCommand(), SmartStatusCommand(), SmartReadDataCommand(),
                                 CheckPowerModeCommand(), ReadLogExtCommand(0x07, 0, 1), SmartReadLogCommand(0x01, 2)};
  for (const AtaCommand& command : commands) {
    if (const std::optional<TunnelPlan> plan = BuildTunnelPlan(command, *parsed.type)) {
      if (plan->command.cdbLength == 0 || plan->command.cdbLength > plan->command.cdb.size()) std::abort();
    }
  }
  return 0;
}
