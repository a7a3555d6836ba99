// Writes a JSON document, indented or compact by where it goes, in ASCII only.
#include "JsonOutput.h"

namespace ovix::cli {

namespace {

constexpr int kTerminalIndent = 2;
// A negative indent makes dump write a single line; 0 would still break lines between elements.
constexpr int kCompact = -1;
constexpr bool kEnsureAscii = true;

}  // namespace

void PrintJson(const nlohmann::ordered_json& document, std::ostream& out, bool outIsTerminal) {
  out << document.dump(outIsTerminal ? kTerminalIndent : kCompact, ' ', kEnsureAscii,
                       nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
}

void PrintFailureJson(const std::vector<std::string>& messages, int exitStatus, std::ostream& out,
                      bool outIsTerminal) {
  nlohmann::ordered_json document;
  document["json_format_version"] = kJsonFormatVersion;
  // The vector converts to a JSON array even when empty, so readers find [] and not null.
  document["messages"] = messages;
  document["exit_status"] = exitStatus;
  PrintJson(document, out, outIsTerminal);
}

void PrintFailureJson(const std::string& command, const std::vector<std::string>& messages, int exitStatus,
                      std::ostream& out, bool outIsTerminal) {
  if (command == "list") {
    PrintJson(nlohmann::ordered_json::array(), out, outIsTerminal);
    return;
  }
  // The first argument is a vector here, so this picks the overload without a command and does not
  // call itself. For list, the messages and status were dropped above.
  PrintFailureJson(messages, exitStatus, out, outIsTerminal);
}

}  // namespace ovix::cli
