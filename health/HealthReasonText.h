// The one-line text of a health reason, naming its evidence. Internal to the health module.
#pragma once

#include <string>

#include "OvixSmartHealth.h"

namespace ovix::health {

std::string ReasonText(const HealthReason& reason);
// The text of a reason of the NVMe rules (NvmeHealthRules.cpp).
std::string NvmeReasonText(const HealthReason& reason);

}  // namespace ovix::health
