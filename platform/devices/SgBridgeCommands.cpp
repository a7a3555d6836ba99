// ATA commands through SAT or a bridge's tunnel over SG_IO, and the probe of an unknown bridge.
#include "SgBridgeCommands.h"

#include "AtaCommands.h"

namespace ovix::platform {
namespace {

// Wraps ATA commands in SCSI commands, sends them with SendScsi and turns the outcome into an
// AtaReply. ExecuteThroughBridge picks the route by bridge family: SAT, a tunnel, or a refusal.
// Both routes build their command blocks before sending, so a command that cannot be expressed
// fails without reaching the device. ProbeBridge tries the SAT forms with an identify command, and
// AskJmicronPort sends a separate port query. No state is kept here between calls.
constexpr std::uint8_t kAtaStatusError = 0x01;

AtaReply Failed(DeviceError error, std::string refusal = {}) {
  AtaReply reply;
  reply.error = error;
  reply.refusal = std::move(refusal);
  return reply;
}

// BuildPassThroughCommand sets at most one of the two lengths. With neither set, direction and
// length keep the defaults of ScsiCommand.
ScsiCommand AsScsiCommand(const PassThroughCommand& passThrough) {
  ScsiCommand command;
  command.cdb = passThrough.cdb;
  command.cdbLength = passThrough.cdbLength;
  if (passThrough.dataInLength > 0) {
    command.direction = ScsiDirection::In;
    command.length = passThrough.dataInLength;
  } else if (passThrough.dataOutLength > 0) {
    command.direction = ScsiDirection::Out;
    command.length = passThrough.dataOutLength;
  }
  return command;
}

}  // namespace

// Failures are sorted in order: a block that cannot be built, a call that failed with an errno,
// then the device's own completion. The last is judged only when the call itself went through.
AtaReply ExecuteThroughSat(const SgIoCall& sgIo, int fd, const AtaCommand& command, PassThroughSize size) {
  const std::optional<PassThroughCommand> passThrough = BuildPassThroughCommand(command, size);
  if (!passThrough) return Failed(DeviceError::InvalidFunction);
  ScsiResult result = SendScsi(sgIo, fd, AsScsiCommand(*passThrough), command.data);
  if (result.callError != 0) return Failed(ErrorFromErrno(result.callError));
  const AtaOutcome outcome = JudgeCompletion(result.Completion(), passThrough->returnsRegisters);
  AtaReply reply;
  reply.error = outcome.error;
  if (outcome.error == DeviceError::DriveAborted) {
    // An abort hands back the error register alone; the data and the other registers stay at their
    // defaults.
    reply.registers.error = outcome.errorRegister;
  } else if (outcome.error == DeviceError::None) {
    reply.data = std::move(result.data);
    if (passThrough->returnsRegisters) {
      // The dereference relies on JudgeCompletion filling in the registers whenever they were
      // asked for and it reports no error.
      reply.registers = *outcome.registers;
      reply.high = outcome.high;
    }
  }
  return reply;
}

// Sends up to three SCSI commands in a fixed order: the preset, the command itself and the
// register read-back. A failure at one step keeps the later ones from being sent.
AtaReply ExecuteThroughTunnel(const SgIoCall& sgIo, int fd, const AtaCommand& command, const BridgeType& type) {
  const std::optional<TunnelPlan> plan = BuildTunnelPlan(command, type);
  if (!plan) {
    return Failed(DeviceError::InvalidFunction,
                  "command " + std::string(AtaRequestName(ClassifyAtaCommand(command.registers))) +
                      " cannot be said through the " + BridgeTypeName(type) + " bridge type");
  }
  if (plan->preset) {
    const ScsiResult preset = SendScsi(sgIo, fd, *plan->preset, {});
    if (const DeviceError error = TunnelOutcome(preset); error != DeviceError::None) return Failed(error);
  }
  ScsiResult result = SendScsi(sgIo, fd, plan->command, command.data);
  AtaReply reply;
  reply.error = TunnelOutcome(result);
  // Gives an aborted command an error register to report, as the SAT route does, since
  // TunnelOutcome yields only the error kind.
  if (reply.error == DeviceError::DriveAborted) reply.registers.error = kAtaErrorAbort;
  if (reply.error != DeviceError::None) return reply;
  if (plan->statusAsData) {
    // Here the answer's first byte is the drive's status rather than payload, so it becomes
    // registers and is not returned as data. An empty or undecodable answer counts as an I/O
    // error.
    const std::optional<AtaRegisters> status = result.data.empty() ? std::nullopt : JmicronStatusFromByte(result.data[0]);
    if (!status) return Failed(DeviceError::IoDevice);
    reply.registers = *status;
    return reply;
  }
  if (command.protocol == AtaProtocol::PioDataIn) reply.data = std::move(result.data);
  if (plan->readBack) {
    const ScsiResult answer = SendScsi(sgIo, fd, *plan->readBack, {});
    if (const DeviceError error = TunnelOutcome(answer); error != DeviceError::None) return Failed(error);
    const std::optional<AtaRegisters> registers = RegistersFromReadBack(type.family, answer.data);
    if (!registers) return Failed(DeviceError::IoDevice);
    reply.registers = *registers;
    // The tunnel can succeed while the drive reports an error, which shows only in bit 0 of the
    // status: 0x51 has it set, 0x50 does not. The data is then dropped, but the registers stay for
    // the caller.
    if ((registers->status & kAtaStatusError) != 0) {
      reply.error = DeviceError::DriveAborted;
      reply.data.clear();
    }
  }
  return reply;
}

AtaReply ExecuteThroughBridge(const SgIoCall& sgIo, int fd, const AtaCommand& command, const BridgeType& type) {
  switch (type.family) {
    case BridgeFamily::Sat:
      return ExecuteThroughSat(sgIo, fd, command, type.sat12 ? PassThroughSize::Twelve : PassThroughSize::Sixteen);
    case BridgeFamily::None:
      return Failed(DeviceError::InvalidFunction, "the USB bridge passes no ATA commands");
    // Every family other than Sat and None lands here, including one added to the enum later.
    default:
      return ExecuteThroughTunnel(sgIo, fd, command, type);
  }
}

// Gives a type name once a drive is reached, "none" when both block sizes are refused, and no
// value when another error leaves the question open.
std::optional<std::string> ProbeBridge(const SgIoCall& sgIo, int fd) {
  struct Attempt {
    PassThroughSize size;
    const char* type;
  };
  constexpr Attempt kAttempts[] = {{PassThroughSize::Sixteen, "sat"}, {PassThroughSize::Twelve, "sat,12"}};
  for (const Attempt& attempt : kAttempts) {
    const AtaReply reply = ExecuteThroughSat(sgIo, fd, IdentifyCommand(), attempt.size);
    // A drive that answers, even with an abort, is reached; a bridge that refuses the block is not.
    if (reply.error == DeviceError::None || reply.error == DeviceError::DriveAborted) return attempt.type;
    // Only InvalidFunction speaks against this block size and makes the next one worth trying. Any
    // other error says nothing about the bridge, so probing stops.
    if (reply.error != DeviceError::InvalidFunction) return std::nullopt;
  }
  return "none";
}

std::optional<std::uint8_t> AskJmicronPort(const SgIoCall& sgIo, int fd, const BridgeType& type) {
  const ScsiResult answer = SendScsi(sgIo, fd, JmicronPortQuery(type), {});
  // The empty check guards the read of the first byte below, as a query can succeed and still
  // bring no data.
  if (TunnelOutcome(answer) != DeviceError::None || answer.data.empty()) return std::nullopt;
  return JmicronPortFromAnswer(answer.data[0]);
}

}  // namespace ovix::platform
