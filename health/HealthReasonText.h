// The one-line text of a health reason, naming its evidence. Internal to the health module.
#pragma once

#include <string>

#include "OvixSmartHealth.h"

namespace ovix::health {

std::string ReasonText(const HealthReason& reason);

}  // namespace ovix::health
