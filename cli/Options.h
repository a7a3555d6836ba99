// What the command line asked for, as plain data, so that commands never see the parser.
#pragma once

#include <optional>
#include <string>

namespace ovix::cli {

enum class DriveSource { System, Sample, Folder };

struct Options {
  DriveSource Source = DriveSource::System;
  std::string DrivesFolder;  // for DriveSource::Folder
  std::optional<int> Drive;  // -d; the component's own choice when absent
  std::optional<int> WarningLimit;
  bool Trace = false;

  std::string Command;
  bool Json = false;
  std::optional<std::string> OutputFile;  // -o; "-" is standard output
  std::string SelfTestKind;               // short, extended, conveyance or abort
  bool Wait = false;
  double IntervalSeconds = 10.0;  // a real self-test moves in steps of ten percent, minutes apart
  // --wait gives up when the remaining percentage has not moved for this long; 0 waits for ever.
  // Two hours cover a step of ten percent of a twenty-hour extended test.
  double StallTimeoutSeconds = 7200.0;
  bool Accept = false;
  std::string StateFolder;  // empty: the current directory
};

}  // namespace ovix::cli
