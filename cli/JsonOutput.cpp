// JSON as the tool prints it.
#include "JsonOutput.h"

namespace ovix::cli {

std::string JsonText(const nlohmann::ordered_json& value) {
  constexpr bool kEnsureAscii = true;
  return value.dump(2, ' ', kEnsureAscii, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace ovix::cli
