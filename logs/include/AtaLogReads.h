// The reads behind show --all: every log the drive keeps, in the order smartctl -x reads them
// (directories, extended error log, self-test logs, selective self-test log, SCT status, the
// temperature history table, the ERC timers, device statistics, SATA Phy event counters).
#pragma once

#include "DriveReader.h"

namespace ovix::logs {

// The further reads of one drive read (see drives::ReadAtaDrive). What the drive does not keep
// (its directory or IDENTIFY says so) costs no command; the log reads' results go into the
// reading's Logs, the ERC answers into its ErcAnswers.
drives::FurtherReads AllAtaLogReads();

// The further reads a metrics round needs: the extended self-test log (else the SMART one), the
// extended error log, device statistics' list and the pages of 01h-07h it lists, and SCT status.
// What the directories or IDENTIFY say the drive lacks costs no command.
drives::FurtherReads MetricsAtaLogReads();

}  // namespace ovix::logs
