// Test helpers: scratch folders, simulated drive sets, fixtures. Linking this also makes every
// test program start on an empty simulated drive set instead of the machine's drives.
#include "TestDrives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "OvixPlatform.h"

namespace ovix::testing {
namespace {

namespace fs = std::filesystem;

// A new folder of a unique name in the temporary directory, only its owner may enter. Made with
// create_directory, which fails on an existing name on every system, as mkdtemp does.
std::string MakeTemporaryFolder(const std::string& prefix) {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / (prefix + std::to_string(random()));
    // An existing folder of that name makes create_directory return false, and the loop draws
    // another number. Other failures throw filesystem_error at once.
    if (fs::create_directory(candidate)) {
      // Replacing the permissions drops whatever the umask left to group and others.
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
      return candidate.generic_string();  // '/' on every system, as File() adds it
    }
  }
  throw std::runtime_error("cannot create a temporary folder in " + base.string());
}

std::string EmptyDriveFolder() {
  // The static is initialised on the first call, so every caller in the process shares one folder.
  static const std::string path = MakeTemporaryFolder("ovix-empty-");
  return path;
}

// gtest calls SetUp before the first test and TearDown after the last, so the empty set is in
// force whenever a test has not chosen its own.
class NoMachineDrives : public ::testing::Environment {
 public:
  void SetUp() override { platform::UseSimulatedDrives(EmptyDriveFolder()); }
  void TearDown() override { fs::remove_all(EmptyDriveFolder()); }
};

// This initialiser runs before main, which is how linking alone registers the environment. gtest
// takes ownership of the pointer and deletes it.
[[maybe_unused]] ::testing::Environment* const kNoMachineDrives =
    ::testing::AddGlobalTestEnvironment(new NoMachineDrives);

}  // namespace

TempDir::TempDir() : path_(MakeTemporaryFolder("ovix-test-")) {}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away the owner's rights to provoke an error, and remove_all could not
  // empty the folder without them. The error_code overloads keep filesystem errors from leaving
  // the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

SimulatedDriveSet::SimulatedDriveSet() = default;

// The body runs before dir_ is destroyed, so the platform is switched away from the folder before
// it is deleted. An exception leaving a destructor would end the program, hence the catch-all.
SimulatedDriveSet::~SimulatedDriveSet() {
  try {
    platform::UseSimulatedDrives(EmptyDriveFolder());
  } catch (...) {
  }
}

void SimulatedDriveSet::Add(const std::string& fileName, const std::string& contents) {
  WriteFileBytes(dir_.File(fileName), contents);
}

void SimulatedDriveSet::AddFixture(const std::string& fixtureName, const std::string& fileName) {
  WriteFileBytes(dir_.File(fileName), ReadFileBytes(FixturePath(fixtureName)));
}

void SimulatedDriveSet::Use() {
  platform::UseSimulatedDrives(dir_.Path());
  // Cleared after the switch, so that the log a test reads starts with its own requests.
  platform::ClearRequestLog();
}

// The old directory is saved before the change. If the change throws, the destructor does not run
// and there is nothing to restore.
ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path)
    : previous_(fs::current_path().string()) {
  fs::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

std::string FixturePath(const std::string& name) { return std::string(OVIX_TEST_FIXTURES) + "/" + name; }

std::string SamplesPath() { return OVIX_SAMPLE_DRIVES; }

std::string ReadFileBytes(const std::string& path) {
  // Binary mode keeps Windows from translating line ends, so the bytes come back as stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no particular order, so tests can compare whole lists only after
  // sorting.
  std::sort(names.begin(), names.end());
  return names;
}

// The caller must pass at least 512 readable bytes. The high half of each byte comes first: 0x5A
// gives 5, then 10, and so "5a".
std::string HexSector(const void* sector) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(sector);
  std::string hex;
  hex.reserve(1024);
  for (int i = 0; i < 512; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

}  // namespace ovix::testing
