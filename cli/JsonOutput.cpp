// Writes a JSON document, indented or compact by where it goes, in ASCII only.
#include "JsonOutput.h"

namespace ovix::cli {

namespace {

constexpr int kTerminalIndent = 2;
constexpr int kCompact = -1;
constexpr bool kEnsureAscii = true;

}  // namespace

void PrintJson(const nlohmann::ordered_json& document, std::ostream& out, bool outIsTerminal) {
  out << document.dump(outIsTerminal ? kTerminalIndent : kCompact, ' ', kEnsureAscii,
                       nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
}

}  // namespace ovix::cli
