// Which attributes the derived values (temperature, power-on time) may be read from: only one whose
// format, as the drive's entry or the defaults give it, is a temperature or a time format, and whose
// name (when it has one) still says so. A drive whose entry makes 190 a warning count or 9 a
// proprietary hex value has neither.
#pragma once

#include <string_view>

#include "RawFormat.h"

namespace ovix::drivedb {

enum class AttributeMeaning { Other, Temperature, PowerOnTime };

// What an attribute of `format` named `name` (empty: unnamed) means.
AttributeMeaning MeaningOf(const FormatSpec& format, std::string_view name);

}  // namespace ovix::drivedb
