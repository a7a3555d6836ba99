// Values picked out of two JSON documents by path, so that a table of (their path, our path)
// pairs can compare two programs' output field by field.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ovix::emulator {

// A path is keys separated by dots; "name[key]" walks every element of the array `name` and
// labels it by the element's member `key` (an attribute's id), "name[#]" by its position (an
// entry's number). The result: each value the path reaches, with the elements it passed
// ("[id=5]", empty for a path without arrays), so that values under two paths pair up; null
// values are left out.
using Picked = std::vector<std::pair<std::string, nlohmann::json>>;
Picked Pick(const nlohmann::json& document, std::string_view path);

}  // namespace ovix::emulator
