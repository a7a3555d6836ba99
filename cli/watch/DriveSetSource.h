// The drive set of each watch round. A folder of simulated drives is read again
// every round and handed to the platform only when its files changed, since a
// reload resets every simulated drive (a running self-test among them); the
// machine's drives are discovered anew by the component each round.
#pragma once

#include <optional>
#include <string>

#include "Options.h"

namespace ovix::cli {

class DriveSetSource {
 public:
  // Loads the folder once; throws CliError (status 2) when that fails.
  explicit DriveSetSource(const Options &options);

  // Before each round. Returns a problem to report (a malformed or unreadable
  // folder); the previous drive set then stays in use.
  std::optional<std::string> Refresh();

  // The folder for messages, or the empty text for the machine's drives.
  const std::string &Where() const { return folder_; }

 private:
  std::string folder_;
  std::string loadedContents_;  // names and bytes of the files last handed to
                                // the platform
  bool loaded_ = false;
};

}  // namespace ovix::cli
