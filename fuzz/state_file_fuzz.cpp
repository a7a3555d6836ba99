// Fuzzes watch's per-drive state file. A text is either refused with a reason or read as a state
// that writes back as a file which reads as the same state and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DriveState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovix::cli;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<DriveState> state = ParseDriveState(text, problem);
  if (!state) {
    if (problem.empty()) std::abort();
    return 0;
  }
  const std::string written = FormatDriveState(*state);
  std::string again;
  const std::optional<DriveState> reread = ParseDriveState(written, again);
  if (!reread || !(*reread == *state) || FormatDriveState(*reread) != written) std::abort();
  // The file name of any serial stays one name inside the folder, never a hidden one (those are
  // the saves' temporaries). A state without a serial is never saved.
  const std::string name = StateFileName(state->Serial);
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      (!state->Serial.empty() && name.starts_with('.'))) {
    std::abort();
  }
  return 0;
}
