// Following a running self-test to its end, for either kind of drive: the caller says how to read
// the drive's progress, the follower polls, shows it, and gives up on a stall or Ctrl-C.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Commands.h"

namespace ovix::cli {

struct SelfTestProgress {
  bool Running = false;
  std::uint32_t Remaining = 0;  // percent still to run, while running
  std::string Text;             // what to print once the test is over
  int ExitStatus = 0;           // the tool's status for that outcome
};

// Polls `read` every --interval until the test is over, then prints its text and returns its status.
int FollowSelfTest(CommandContext& context, const std::string& driveName, const std::function<SelfTestProgress()>& read);

}  // namespace ovix::cli
