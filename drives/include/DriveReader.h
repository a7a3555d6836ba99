// Reads ATA drives of a drive set by id: discovery (the listing, with IDENTIFY only where the
// system holds no identity) and one full read of a drive into an AtaReading.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "DriveReading.h"
#include "DriveSet.h"

namespace ovix::drives {

// The set's ATA drives with their identity: from the listing where it has one, else from one
// IDENTIFY each. A drive that does not answer is listed with no identity and the reason.
std::vector<DriveEntry> DiscoverAtaDrives(DriveSet& set);

// A log a read is asked to bring besides the SMART sectors: pages [FirstPage, FirstPage + Pages)
// of the log at Address (Pages 0: every page its directory lists).
struct LogRequest {
  std::uint8_t Address = 0;
  std::uint16_t FirstPage = 0;
  std::uint16_t Pages = 1;
};

class LogReader;

// Reads a caller adds while the drive is open, after the logs asked for: the drive's logs through
// `reader`, named commands through `drive`, their answers kept in `reading`.
using FurtherReads = std::function<void(LogReader& reader, OpenDrive& drive, AtaReading& reading)>;

// Reads the drive `entry` names: IDENTIFY, RETURN STATUS (ENABLE OPERATIONS and the status again
// when it goes unanswered), READ DATA, READ THRESHOLDS, READ LOG when the drive logs errors, and
// then the `logs` asked for, in that order, through a LogReader (see LogReader.h).
// When discovery knew the drive's serial and IDENTIFY now gives another, the read fails with
// DriveChanged and holds nothing of the other drive.
// With a policy other than never, CHECK POWER MODE goes first, before any other command to the
// drive, and a drive in a mode the policy leaves alone gets nothing more (Skipped).
AtaReading ReadAtaDrive(DriveSet& set, const DriveEntry& entry, PowerPolicy policy = PowerPolicy::Never,
                        std::span<const LogRequest> logs = {}, const FurtherReads& further = {});

// The power mode of an open drive from CHECK POWER MODE: the count register's 00h standby (40h:
// spun down with its NV cache on), 80h idle, FFh or 41h active; no answer, sleep.
PowerMode PowerModeOf(const AtaReply& reply);

}  // namespace ovix::drives
