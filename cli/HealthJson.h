// The health verdict in JSON, as show --json prints it for ATA and NVMe drives alike.
#pragma once

#include <nlohmann/json.hpp>

#include "OvixSmartHealth.h"

namespace ovix::cli {

// {"level": ..., "reasons": [{"rule", "level", "text", and the reason's evidence}]}
nlohmann::ordered_json HealthJson(const health::HealthAssessment& assessment);

}  // namespace ovix::cli
