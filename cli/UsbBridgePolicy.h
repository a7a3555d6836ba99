// How the tool chooses each USB bridge's type: --device-type, else the drive database's entry,
// else what a probe found earlier (kept in the state folder), else a probe.
#pragma once

#include <map>
#include <string>

#include "DeviceBackend.h"
#include "Options.h"

namespace ovix::cli {

// The file probes' answers are kept in: "usb-bridges" in the state folder.
std::string BridgeMemoryPath(const Options& options);

// The remembered answers by "vvvv:pppp[:bbbb]", from the file's "KEY TYPE" lines; lines that are
// not a key and a type this system parses are passed over, as is a missing or oversized file.
std::map<std::string, std::string> LoadRememberedBridges(const std::string& path);
// Adds or replaces one answer, writing the file atomically; false when it cannot be written (the
// probe then runs again next time).
bool RememberBridge(const std::string& path, const std::string& key, const std::string& type);

// Records the run's choices for the drive sets the run opens (see ApplyBridgeOptions). The memory
// is read by every command, and written by the services (watch, metrics, record) and by commands
// given --state-dir.
void UseBridgeOptions(const Options& options);
// Gives the machine's drive set the run's way of choosing bridge types.
void ApplyBridgeOptions(platform::DeviceBackend& backend);

}  // namespace ovix::cli
