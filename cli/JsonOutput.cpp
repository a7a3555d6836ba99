// Writes a JSON document, indented or compact by where it goes.
#include "JsonOutput.h"

namespace ovix::cli {

namespace {

constexpr int kTerminalIndent = 2;

}  // namespace

void PrintJson(const nlohmann::ordered_json& document, std::ostream& out, bool outIsTerminal) {
  out << (outIsTerminal ? document.dump(kTerminalIndent) : document.dump()) << '\n';
}

}  // namespace ovix::cli
