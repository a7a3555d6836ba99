// Readable names for attribute IDs that the component's name table leaves blank (mostly newer
// hard-disk and SSD attributes), for what the tool and other hosts show. The component's reports
// keep the component's own names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovix::health {

// Our name for `id`, or an empty text when this table has none.
std::string_view SupplementaryAttributeName(std::uint8_t id);

// `componentName` when it is not empty, else SupplementaryAttributeName(id).
std::string ReadableAttributeName(std::uint8_t id, const std::string& componentName);

}  // namespace ovix::health
