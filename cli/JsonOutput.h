// How ovixsmart prints JSON: indented for people on a terminal, one compact line for pipes and
// files, where scripts read it (one document per line).
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

namespace ovix::cli {

// The version of the JSON shapes of show and list; raised when a key changes meaning or goes.
constexpr int kJsonFormatVersion = 1;

void PrintJson(const nlohmann::ordered_json& document, std::ostream& out, bool outIsTerminal);

}  // namespace ovix::cli
