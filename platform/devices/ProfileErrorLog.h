// Builds the summary error log sector from a drive profile's "error_log" object.
#pragma once

#include <string>

#include "ProfileFields.h"

namespace ovix::platform {

// Entries are given oldest first and fill the log's slots in that order, so the most recent
// error is the last one given; the index then points at it unless the profile says otherwise.
AtaSector ReadErrorLog(const Json& errorLog, const std::string& place);

}  // namespace ovix::platform
