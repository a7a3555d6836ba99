// Chooses USB bridges' types for the machine's drive set, and remembers what probes found.
#include "UsbBridgePolicy.h"

#include <filesystem>
#include <mutex>
#include <sstream>

#include "ExitCodes.h"
#include "FileOutput.h"
#include "ToolDriveDatabase.h"
#include "UsbBridgeLookup.h"
#include "UsbBridgeType.h"
#include "StateStore.h"

namespace ovix::cli {
namespace {

constexpr std::size_t kMaxMemoryBytes = 64 * 1024;
constexpr const char* kMemoryFile = "usb-bridges";

struct BridgeOptions {
  std::string deviceType;  // --device-type; empty: none
  std::string memoryPath;
  bool remember = false;  // probes' answers are written, not only read
};

std::mutex optionsMutex;
BridgeOptions runOptions;

bool IsKey(const std::string& key) {
  const bool sizeFits = key.size() == 9 || key.size() == 14;
  if (!sizeFits) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const bool colon = i == 4 || i == 9;
    if (colon ? key[i] != ':' : !std::isxdigit(static_cast<unsigned char>(key[i]))) return false;
  }
  return true;
}

const drivedb::UsbBridgeTable& BridgeTable() {
  static const drivedb::UsbBridgeTable table(ToolDriveDatabase());
  return table;
}

platform::BridgeTypeDecision Decide(const BridgeOptions& options, const platform::UsbBridgeIds& ids) {
  if (!options.deviceType.empty()) return {options.deviceType, "--device-type"};
  drivedb::UsbBridgeMatch match;
  try {
    match = BridgeTable().LookUp(ids.vendor, ids.product, ids.bcdDevice);
  } catch (const CliError&) {
    // A --drivedb file that cannot be read is said by the commands that read it; here the bridge
    // is simply not known to a database.
  }
  switch (match.Verdict) {
    case drivedb::UsbBridgeVerdict::Known:
      // An NVMe tunnel's type or one this system does not parse carries nothing here.
      if (platform::ParseBridgeType(match.Type).type) return {match.Type, "drive database"};
      return {"none", "drive database: " + match.Type + ", which this system does not carry"};
    case drivedb::UsbBridgeVerdict::Unsupported:
      return {"none", "drive database: unsupported bridge"};
    case drivedb::UsbBridgeVerdict::Ambiguous:
      return {"none", "drive database: ambiguous, '" + match.Type + "' or '" + match.OtherType +
                          "' (choose one with --device-type)"};
    case drivedb::UsbBridgeVerdict::Unknown:
      break;
  }
  const std::map<std::string, std::string> remembered = LoadRememberedBridges(options.memoryPath);
  if (const auto found = remembered.find(platform::UsbIdsKey(ids)); found != remembered.end()) {
    return {found->second, "probe, remembered"};
  }
  return {};
}

}  // namespace

std::string BridgeMemoryPath(const Options& options) {
  const std::string folder = options.StateFolder.empty() ? DefaultStateFolder() : options.StateFolder;
  return (std::filesystem::path(folder) / kMemoryFile).string();
}

std::map<std::string, std::string> LoadRememberedBridges(const std::string& path) {
  std::map<std::string, std::string> remembered;
  std::string text;
  try {
    if (!std::filesystem::exists(path)) return remembered;
    text = ReadBoundedFile(path, kMaxMemoryBytes, "USB bridge file");
  } catch (const CliError&) {
    return remembered;  // an unreadable memory is no memory: the bridge is probed again
  }
  std::istringstream lines(text);
  std::string key;
  std::string type;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string extra;
    if (!(fields >> key >> type) || (fields >> extra) || !IsKey(key)) continue;
    if (platform::ParseBridgeType(type).type) remembered[key] = type;
  }
  return remembered;
}

bool RememberBridge(const std::string& path, const std::string& key, const std::string& type) {
  std::map<std::string, std::string> remembered = LoadRememberedBridges(path);
  remembered[key] = type;
  std::string text = "# USB bridges' types as ovixsmart's probe found them: vendor:product:release type\n";
  for (const auto& [bridge, found] : remembered) text += bridge + " " + found + "\n";
  try {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    ReplaceFileAtomically(path, text);
  } catch (const CliError&) {
    return false;
  }
  return true;
}

void UseBridgeOptions(const Options& options) {
  std::lock_guard lock(optionsMutex);
  // The services keep what they learn; a command typed once writes only where it was told to.
  const bool service = options.Command == "watch" || options.Command == "metrics" || options.Command == "record";
  runOptions = BridgeOptions{options.DeviceType.value_or(""), BridgeMemoryPath(options),
                             service || !options.StateFolder.empty()};
}

void ApplyBridgeOptions(platform::DeviceBackend& backend) {
  BridgeOptions options;
  {
    std::lock_guard lock(optionsMutex);
    options = runOptions;
  }
  platform::BridgeTypePolicy policy;
  policy.decide = [options](const platform::UsbBridgeIds& ids) { return Decide(options, ids); };
  if (options.remember) {
    policy.probed = [path = options.memoryPath](const platform::UsbBridgeIds& ids, const std::string& type) {
      RememberBridge(path, platform::UsbIdsKey(ids), type);
    };
  }
  backend.SetBridgeTypePolicy(std::move(policy));
}

}  // namespace ovix::cli
