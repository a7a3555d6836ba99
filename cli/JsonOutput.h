// How ovixsmart prints JSON: indented for people on a terminal, one compact line for pipes and
// files, where scripts read it (one document per line). Only ASCII is written, every other
// character as a \u escape, so that no control, C1 or bidi character reaches a terminal and the
// text is valid UTF-8 whatever the strings held.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace ovix::cli {

// The version of the JSON shapes of show and list; raised when a key changes meaning or goes.
constexpr int kJsonFormatVersion = 1;

// Strings must be UTF-8 (drive strings through ToUtf8); a stray invalid byte becomes U+FFFD
// instead of failing the command.
void PrintJson(const nlohmann::ordered_json& document, std::ostream& out, bool outIsTerminal);

// What a JSON command prints when it fails, so that a script always has one document to read:
// {"json_format_version": 1, "messages": [...], "exit_status": N}. The messages are the lines
// the tool wrote on standard error, without the "ovixsmart: " before them.
void PrintFailureJson(const std::vector<std::string>& messages, int exitStatus, std::ostream& out,
                      bool outIsTerminal);

// The same for a named command: list keeps its one shape, an array, and prints an empty one (its
// messages are on standard error, its status says it failed); the other commands print the above.
void PrintFailureJson(const std::string& command, const std::vector<std::string>& messages, int exitStatus,
                      std::ostream& out, bool outIsTerminal);

}  // namespace ovix::cli
