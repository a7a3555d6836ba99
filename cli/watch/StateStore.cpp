// Loads every drive's state at start and saves one drive's state atomically.
#include "StateStore.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ExitCodes.h"
#include "FileOutput.h"

namespace ovix::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".state";
// A state file is a few kilobytes; a larger file is refused unread, as a drive file is.
constexpr std::size_t kMaxStateFileBytes = 1024 * 1024;

}  // namespace

std::string DefaultStateFolder() {
#ifdef _WIN32
  // Set on every Windows since Vista; the fallback is its usual value.
  const char *programData = std::getenv("ProgramData");
  return std::string(programData != nullptr && *programData != '\0' ? programData : "C:\\ProgramData") +
         "\\OvixSmart";
#else
  return "/var/lib/ovixsmart";
#endif
}

StateStore::StateStore(std::string folder) : folder_(std::move(folder)) {
  // The first failure is the cause: a folder that could not be made then does not exist either.
  std::error_code made;
  fs::create_directories(folder_, made);
  std::error_code checked;
  if (!fs::is_directory(folder_, checked)) {
    const std::error_code &cause = made ? made : checked;
    throw CliError(kExitFile, "cannot use the state folder " + folder_ + ": " +
                                  (cause ? cause.message() : std::string("not a folder")));
  }
}

StateStore::Contents StateStore::LoadAll() const {
  Contents contents;
  std::error_code error;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    // Hidden names are the save's own temporaries, left behind only by a crash.
    if (!name.ends_with(kExtension) || name.starts_with('.')) continue;
    std::string problem;
    std::optional<DriveState> state;
    try {
      state = ParseDriveState(ReadBoundedFile(entry.path().string(), kMaxStateFileBytes, "state file"), problem);
    } catch (const CliError &failure) {
      problem = failure.what();
    }
    if (state && StateFileName(state->Serial) != name) {
      state.reset();
      problem = "it names another serial number";
    }
    if (!state) {
      contents.Problems.push_back("state file " + entry.path().string() + " is damaged (" + problem +
                                  "); its drive starts fresh");
      continue;
    }
    contents.BySerial[state->Serial] = *state;
  }
  if (error) contents.Problems.push_back("cannot list the state folder " + folder_ + ": " + error.message());
  return contents;
}

void StateStore::Save(const DriveState &state) const {
  ReplaceFileAtomically((fs::path(folder_) / StateFileName(state.Serial)).string(), FormatDriveState(state));
}

}  // namespace ovix::cli
