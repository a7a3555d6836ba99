// Reads ATA drives of a drive set by id: discovery (the listing, with IDENTIFY only where the
// system holds no identity) and one full read of a drive into an AtaReading.
#pragma once

#include <vector>

#include "DriveReading.h"
#include "DriveSet.h"

namespace ovix::drives {

// The set's ATA drives with their identity: from the listing where it has one, else from one
// IDENTIFY each. A drive that does not answer is listed with no identity and the reason.
std::vector<DriveEntry> DiscoverAtaDrives(DriveSet& set);

// Reads the drive `entry` names: IDENTIFY, RETURN STATUS (ENABLE OPERATIONS and the status again
// when it goes unanswered), READ DATA, READ THRESHOLDS, and READ LOG when the drive logs errors.
// When discovery knew the drive's serial and IDENTIFY now gives another, the read fails with
// DriveChanged and holds nothing of the other drive.
// With a policy other than never, CHECK POWER MODE goes first, before any other command to the
// drive, and a drive in a mode the policy leaves alone gets nothing more (Skipped).
AtaReading ReadAtaDrive(DriveSet& set, const DriveEntry& entry, PowerPolicy policy = PowerPolicy::Never);

// The power mode of an open drive from CHECK POWER MODE: the count register's 00h standby (40h:
// spun down with its NV cache on), 80h idle, FFh or 41h active; no answer, sleep.
PowerMode PowerModeOf(const AtaReply& reply);

}  // namespace ovix::drives
