// smartctl as the oracle: for the model and firmware of every dump and sample drive in the
// repository, and for model strings made from the installed drivedb.h's own patterns (entries that
// name no family among them), our matcher and `smartctl -P showall MODEL FIRMWARE` must name the
// same entry, family and attribute names. `-P showall` prints no raw formats, so formats are not
// checked here: the VM test compares the raw strings `smartctl -A` prints for QEMU's drive.
// Reads the installed file at run time and skips, saying why, where it or smartctl is missing
// (fails instead under OVIX_REQUIRE_DRIVEDB=1, as scripts/run-tests sets it).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "DriveDatabase.h"
#include "DriveDatabaseFile.h"
#include "DriveDbRequirement.h"
#include "ModelPattern.h"
#include "PatternSample.h"

namespace ovix::drivedb {
namespace {

namespace fs = std::filesystem;

struct OracleAnswer {
  bool Matched = false;
  std::string Family;
  std::map<int, std::string> Names;  // the matched entry's attribute options
};

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs smartctl; only the first entry it prints (the one it matched) counts.
OracleAnswer AskSmartctl(const std::string& model, const std::string& firmware) {
  OracleAnswer answer;
  const std::string command = "smartctl -P showall " + ShellQuoted(model) + " " + ShellQuoted(firmware) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answer;
  std::string output;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(output);
  std::string line;
  bool inEntry = false;
  bool inOptions = false;
  while (std::getline(lines, line)) {
    if (line.rfind("match smartmontools Drive Database entry:", 0) == 0) {
      answer.Matched = inEntry = true;
      continue;
    }
    if (!inEntry) continue;
    if (line.empty()) break;
    if (line.rfind("MODEL FAMILY:", 0) == 0) {
      answer.Family = line.size() > 20 ? line.substr(20) : "";
      continue;
    }
    if (line.rfind("ATTRIBUTE OPTIONS:", 0) == 0) {
      inOptions = true;
    } else if (line.rfind("WARNINGS:", 0) == 0 || line.rfind("MODEL", 0) == 0 || line.rfind("FIRMWARE", 0) == 0) {
      inOptions = false;
      continue;
    } else if (!inOptions || line.rfind("                    ", 0) != 0) {
      inOptions = false;
      continue;
    }
    const std::string option = line.substr(20);
    int id = 0;
    char name[128] = {};
    if (std::sscanf(option.c_str(), "%d %127s", &id, name) == 2) answer.Names[id] = name;
  }
  return answer;
}

// The drive strings of a skdump blob's IDENTIFY record (words 23-26 firmware, 27-46 model).
std::pair<std::string, std::string> DumpIdentity(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const std::string tag = bytes.substr(at, 4);
    std::size_t length = 0;
    for (int i = 4; i < 8; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (tag == "IDFY" && length >= 512 && at + 8 + 512 <= bytes.size()) {
      const std::string sector = bytes.substr(at + 8, 512);
      const auto text = [&](int firstWord, int words) {
        std::string s;
        for (int w = firstWord; w < firstWord + words; ++w) {
          s += sector[2 * w + 1];
          s += sector[2 * w];
        }
        const std::size_t first = s.find_first_not_of(' ');
        const std::size_t last = s.find_last_not_of(std::string(" \0", 2));
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
      };
      return {text(27, 20), text(23, 4)};
    }
    at += 8 + length;
  }
  return {};
}

const char* kInstalledDatabase = "/usr/share/smartmontools/drivedb.h";

class SmartctlOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kInstalledDatabase)) {
      OVIX_SKIP_WITHOUT_DRIVEDB(kInstalledDatabase << " is missing: install smartmontools");
    }
    if (std::system("smartctl --version >/dev/null 2>&1") != 0) {
      OVIX_SKIP_WITHOUT_DRIVEDB("smartctl is missing: install smartmontools");
    }
    // smartctl reads the updated copy when there is one, so we read what it reads.
    std::string text;
    std::string error;
    std::string path = "/var/lib/smartmontools/drivedb/drivedb.h";
    if (!ReadDatabaseFile(path, text, error)) {
      path = kInstalledDatabase;
      ASSERT_TRUE(ReadDatabaseFile(path, text, error)) << error;
    }
    database_ = ParseDriveDatabase(text, path);
  }

  // Compares one drive; returns the entry we matched (null: none).
  const DriveEntry* Compare(const std::string& model, const std::string& firmware) {
    SCOPED_TRACE("model \"" + model + "\" firmware \"" + firmware + "\"");
    const OracleAnswer oracle = AskSmartctl(model, firmware);
    const DriveEntry* entry = MatchEntry(database_, model, firmware);
    EXPECT_EQ(entry != nullptr, oracle.Matched);
    if (entry == nullptr || !oracle.Matched) return entry;
    EXPECT_EQ(entry->Family, oracle.Family);
    std::map<int, std::string> ours;
    for (const AttributePreset& preset : entry->Attributes) {
      if (!preset.Name.empty()) ours[preset.Id] = preset.Name;
    }
    for (const auto& [id, name] : oracle.Names) {
      if (ours.count(id) == 0) continue;  // a preset that changes the format only: smartctl shows the old name
      EXPECT_EQ(ours[id], name) << "attribute " << id;
    }
    for (const auto& [id, name] : ours) EXPECT_EQ(oracle.Names.count(id), 1u) << "attribute " << id << " " << name;
    return entry;
  }

  DriveDatabase database_;
};

TEST_F(SmartctlOracle, TheInstalledFileParsesWithoutRefusals) {
  EXPECT_GT(database_.Drives.size(), 500u);
  EXPECT_FALSE(database_.Defaults.empty());
  EXPECT_FALSE(database_.Version.empty());
  for (const RefusedEntry& refused : database_.Refused) ADD_FAILURE() << "line " << refused.Line << ": " << refused.Reason;
  std::printf("%s (%s): %zu drive entries, %zu USB entries, %zu DEFAULT presets, %zu refused\n",
              database_.Source.c_str(), database_.Version.c_str(), database_.Drives.size(),
              database_.UsbBridges.size(), database_.Defaults.size(), database_.Refused.size());
}

TEST_F(SmartctlOracle, DumpsAndSamplesOfTheRepository) {
  std::vector<std::pair<std::string, std::string>> drives;
  for (const auto& file : fs::directory_iterator(fs::path(OVIX_TEST_FIXTURES) / "skdump")) {
    if (file.path().extension() == ".skdump") drives.push_back(DumpIdentity(file.path()));
  }
  for (const auto& file : fs::directory_iterator(OVIX_SAMPLE_DRIVES)) {
    if (file.path().extension() != ".json") continue;
    std::ifstream in(file.path());
    const nlohmann::json profile = nlohmann::json::parse(in);
    drives.emplace_back(profile.value("model", ""), profile.value("firmware", ""));
  }
  ASSERT_GE(drives.size(), 13u);
  int matched = 0;
  for (const auto& [model, firmware] : drives) matched += Compare(model, firmware) != nullptr ? 1 : 0;
  EXPECT_GE(matched, 10);
  // The family whose attribute 9 counts minutes.
  const DriveKnowledge maxtor = LookUpDrive(database_, "Maxtor 96147H8", "BAC51KJ0");
  EXPECT_EQ(maxtor.NameOf(9), "Power_On_Minutes");
  EXPECT_EQ(maxtor.FormatOf(9).Format, RawFormat::Min2Hour);
}

// A model string the entry's patterns match, with its firmware; empty when none could be made.
std::pair<std::string, std::string> SampleDrive(const DriveEntry& entry, int branch) {
  const std::string model = testing::PatternSample(entry.ModelRegex, branch).Make();
  const std::string firmware = entry.FirmwareRegex.empty() ? "1.0" : testing::PatternSample(entry.FirmwareRegex, 0).Make();
  if (model.empty() || model.find_first_of("'\"\\") != std::string::npos || !entry.Pattern->Matches(model)) return {};
  if (entry.FirmwarePattern && !entry.FirmwarePattern->Matches(firmware)) return {};
  return {model, firmware};
}

// Compare checks that smartctl finds the drive in its database too, with the same empty family.
TEST_F(SmartctlOracle, EntriesThatNameNoFamilyMatchAsSmartctlsDo) {
  int asked = 0;
  int theirOwn = 0;  // matched by the family-less entry itself, not by one before it
  for (const DriveEntry& entry : database_.Drives) {
    if (!entry.Family.empty()) continue;
    const auto [model, firmware] = SampleDrive(entry, 0);
    if (model.empty()) continue;
    ++asked;
    if (Compare(model, firmware) == &entry) ++theirOwn;
  }
  std::printf("%d entries without a family asked, %d matched by themselves\n", asked, theirOwn);
  EXPECT_GE(theirOwn, 10);
}

TEST_F(SmartctlOracle, ModelsMadeFromTheFilesOwnPatterns) {
  std::set<const DriveEntry*> hit;
  int asked = 0;
  for (const DriveEntry& entry : database_.Drives) {
    for (int branch = 0; branch < 2; ++branch) {
      const auto [model, firmware] = SampleDrive(entry, branch);
      if (model.empty()) continue;
      ++asked;
      if (const DriveEntry* matched = Compare(model, firmware)) hit.insert(matched);
    }
  }
  std::printf("%d model strings asked, %zu distinct entries hit\n", asked, hit.size());
  EXPECT_GE(hit.size(), 200u);
}

}  // namespace
}  // namespace ovix::drivedb
