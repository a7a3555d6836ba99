// Test helpers: scratch folders, simulated drive sets built from JSON profiles, fixtures.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ovix::testing {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A folder of drive profiles that becomes the simulated drive set on Use(). Destruction switches
// to an empty simulated set, so no test ever reaches the machine's drives.
class SimulatedDriveSet {
 public:
  SimulatedDriveSet();
  ~SimulatedDriveSet();
  // Writes a profile file; name it so that byte-wise order gives the drive number ("0.json").
  void Add(const std::string& fileName, const std::string& contents);
  // Copies a file from tests/fixtures.
  void AddFixture(const std::string& fixtureName, const std::string& fileName);
  // UseSimulatedDrives on the folder, then clears the request log.
  void Use();
  const std::string& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
};

// Switches the current directory for the lifetime of the object.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::string previous_;
};

std::string FixturePath(const std::string& name);  // tests/fixtures/<name>
std::string SamplesPath();                           // samples/drives
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The names in `folder`, sorted byte-wise.
std::vector<std::string> FolderEntries(const std::string& folder);
// The message of the `Error` that `action` throws, or "" when it throws none.
template <typename Error>
std::string ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}
// 512 bytes as 1024 hex digits, for a profile's *_sector keys.
std::string HexSector(const void* sector);

}  // namespace ovix::testing
