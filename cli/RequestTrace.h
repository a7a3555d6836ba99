// --trace: every command the run's drive set sends, one line each on standard error as it goes,
// named by the drive's own id ("/dev/sdb", "\\.\PhysicalDrive1", a sample's file name).
#pragma once

#include <ostream>
#include <string>

#include "DriveSet.h"

namespace ovix::cli {

// "trace: /dev/sdb SMART READ DATA features=D0 count=01 lba_low=01 lba_mid=4F lba_high=C2
// device=A0 command=B0 -> ok" (register bytes in hexadecimal).
std::string FormatAtaCommand(const std::string& id, const drives::AtaCommand& command, const drives::AtaReply& reply);
// "trace: nvme0 admin Identify Controller (...) -> ok"
std::string FormatNvmeCommand(const std::string& id, platform::NvmeAdminRequest request,
                              const platform::NvmeReply& reply);

// Watches a drive set when tracing is on: each command is printed as soon as its reply is in.
class RequestTrace {
 public:
  RequestTrace(bool enabled, std::ostream& out) : enabled_(enabled), out_(out) {}
  // Prints what `set` sends from now on.
  void Watch(drives::DriveSet& set);
  // The observers that print, for a drive set that is loaded anew (watch).
  drives::CommandObserver AtaObserver();
  drives::NvmeCommandObserver NvmeObserver();
  bool Enabled() const { return enabled_; }

 private:
  bool enabled_;
  std::ostream& out_;
};

}  // namespace ovix::cli
