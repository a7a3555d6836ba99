// show --all on an NVMe drive: the error-information log, the device self-test log and the
// temperature thresholds as text tables and as JSON (named as smartctl -j names them).
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "NvmeLogs.h"

namespace ovix::cli {

// Each log as a section; a log that was not read says why in one line.
void PrintNvmeLogsText(const nvme::NvmeLogs& logs, std::ostream& out);
// Adds nvme_temperature_thresholds, nvme_error_information_log and nvme_self_test_log where read,
// and nvme_logs_not_read naming each one that was not, with its state and reason.
void AddNvmeLogsJson(const nvme::NvmeLogs& logs, nlohmann::ordered_json& drive);

}  // namespace ovix::cli
