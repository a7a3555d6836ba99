// Compares the SMART self-test log's entries as ovixsmart and smartctl read them from one disk.
#include "SelfTestLogVmChecks.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace ovix::vmtest {
namespace {

using nlohmann::json;

json ReadJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return json::parse(text.str(), nullptr, false);
}

// An entry's fields that smartctl gives for the entry `keys` (type, status value, pass/fail, part
// left, hours, LBA), taken from `entry`: a field only one of the tools gives shows as null.
json Share(const json& entry, const json& keys) {
  json shared = {{"type", entry.at("type").at("value")}};
  for (const char* key : {"lifetime_hours", "lba"}) {
    if (keys.contains(key)) shared[key] = entry.value(key, json());
  }
  for (const char* key : {"value", "passed", "remaining_percent"}) {
    if (keys.at("status").contains(key)) shared[std::string("status.") + key] = entry.at("status").value(key, json());
  }
  return shared;
}

}  // namespace

void CheckSelfTestLog(const std::string& dir, int n, const std::string& label, const CheckFn& check) {
  const std::string number = std::to_string(n);
  const json ours = ReadJson(dir + "/ovix-show-all-" + number + ".json");
  const json theirs = ReadJson(dir + "/smartctl-selftest-" + number + ".json");
  const json* ourTable = nullptr;
  const json* theirTable = nullptr;
  if (ours.is_object() && ours.contains("ata_smart_self_test_log") &&
      ours["ata_smart_self_test_log"].contains("standard")) {
    ourTable = &ours["ata_smart_self_test_log"]["standard"]["table"];
  }
  if (theirs.is_object() && theirs.contains("ata_smart_self_test_log") &&
      theirs["ata_smart_self_test_log"].contains("standard")) {
    theirTable = &theirs["ata_smart_self_test_log"]["standard"]["table"];
  }
  check(ourTable != nullptr, label + ": show --all --json holds the SMART self-test log", ours.dump().substr(0, 400));
  check(theirTable != nullptr, label + ": smartctl -l selftest -j holds the SMART self-test log",
        theirs.dump().substr(0, 400));
  if (ourTable == nullptr || theirTable == nullptr) return;
  bool same = ourTable->size() == theirTable->size() && !theirTable->empty();
  json mine = json::array();
  json theirsShared = json::array();
  for (std::size_t i = 0; i < theirTable->size(); ++i) {
    theirsShared.push_back(Share((*theirTable)[i], (*theirTable)[i]));
    if (i < ourTable->size()) mine.push_back(Share((*ourTable)[i], (*theirTable)[i]));
  }
  same = same && mine == theirsShared;
  check(same, label + ": the SMART self-test log after selftest short equals smartctl -l selftest's entries",
        "ours " + mine.dump() + " | smartctl " + theirsShared.dump());
}

}  // namespace ovix::vmtest
