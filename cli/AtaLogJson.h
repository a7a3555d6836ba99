// show --all --json's members for the drive's further logs, named as smartctl -j names them where
// it has the log, and the logs not shown with the reason.
#pragma once

#include <nlohmann/json.hpp>

#include "AtaLogSet.h"

namespace ovix::cli {

// Adds each shown log's member to `drive` ("ata_log_directory", "ata_smart_error_log",
// "ata_smart_selective_self_test_log", "ata_sct_status", "ata_sct_temperature_history",
// "ata_sct_erc", "ata_device_statistics", "sata_phy_event_counters"), and "logs_not_shown".
void AddAtaLogsJson(const logs::AtaLogSet& logs, nlohmann::ordered_json& drive);

}  // namespace ovix::cli
