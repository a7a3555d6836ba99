// JSON as the tool prints it: two-space indentation and only ASCII, every other character as a
// \u escape, so that no control, C1 or bidi character reaches a terminal and the text is valid
// UTF-8 whatever the strings held.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace ovix::cli {

// Strings must be UTF-8 (drive strings through ToUtf8); a stray invalid byte becomes U+FFFD
// instead of failing the command.
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace ovix::cli
