// The drive set of each watch round. A folder of simulated drives is read again
// every round and loaded anew only when its files changed, since a reload
// resets every simulated drive (a running self-test among them); the machine's
// drives are discovered anew each round.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DriveSet.h"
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
  // The drive set of this round.
  std::shared_ptr<drives::DriveSet> Set() const { return set_; }
  // Sees every command of this drive set and of every one loaded after it (--trace).
  void SetObserver(drives::CommandObserver ata, drives::NvmeCommandObserver nvme);

 private:
  std::string folder_;
  std::string loadedContents_;  // names and bytes of the files last loaded
  bool loaded_ = false;
  std::shared_ptr<drives::DriveSet> set_;
  drives::CommandObserver ataObserver_;
  drives::NvmeCommandObserver nvmeObserver_;
};

}  // namespace ovix::cli
