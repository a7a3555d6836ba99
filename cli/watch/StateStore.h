// The state folder of watch: one file per serial number, saved with the
// framework's whole-file save (a temporary file renamed over the old one), so a
// crash leaves the old state or the new.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DriveState.h"

namespace ovix::cli {

class StateStore {
 public:
  // Creates the folder when it is missing; throws CliError (status 5) when it
  // cannot be used.
  explicit StateStore(std::string folder);

  struct Contents {
    std::map<std::string, DriveState> BySerial;
    std::vector<std::string> Problems;  // one line per damaged file; those drives start fresh
  };
  Contents LoadAll() const;

  // Throws CliError (status 5) with the framework's message.
  void Save(const DriveState &state) const;

  const std::string &Folder() const { return folder_; }

 private:
  std::string folder_;
};

// Where watch keeps its state unless told: /var/lib/ovixsmart, or on Windows
// OvixSmart in the machine's program-data folder (%ProgramData%).
std::string DefaultStateFolder();

}  // namespace ovix::cli
