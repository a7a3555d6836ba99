// What the command line asked for, as plain data, so that commands never see the parser.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "DriveReading.h"

namespace ovix::cli {

enum class DriveSource { System, Sample, Folder };

struct Options {
  DriveSource Source = DriveSource::System;
  std::string DrivesFolder;  // for DriveSource::Folder
  std::optional<int> Drive;  // -d N; the component's own choice when absent (and no NvmeDrive)
  std::optional<std::size_t> NvmeDrive;  // -d nvmeN
  // -d /dev/sdb, -d /dev/disk/by-id/..., -d \\.\PhysicalDrive1 or -d serial:TEXT: resolved among the
  // drives found, to an ATA drive number or an NVMe drive
  std::optional<std::string> DriveName;
  std::optional<int> WarningLimit;
  bool Trace = false;
  // --power-mode: the power modes in which a drive is left unread; absent: standby for watch and
  // metrics, never for the commands a person types once
  std::optional<drives::PowerPolicy> PowerPolicy;
  std::optional<std::string> DriveDatabaseFile;  // --drivedb; absent: looked for (see ToolDriveDatabase.h)
  // --device-type: how commands reach a disk behind a USB bridge ("sat,12"); absent: the drive
  // database's type, else what a probe finds
  std::optional<std::string> DeviceType;

  std::string Command;
  bool Json = false;
  bool All = false;  // show --all: the drive's self-test logs too
  std::optional<std::string> OutputFile;  // -o; "-" is standard output
  std::string SelfTestKind;               // short, extended, conveyance or abort
  bool Wait = false;
  double IntervalSeconds = 10.0;  // a real self-test moves in steps of ten percent, minutes apart
  // --wait gives up when the remaining percentage has not moved for this long; 0 waits for ever.
  // Two hours cover a step of ten percent of a twenty-hour extended test.
  double StallTimeoutSeconds = 7200.0;
  bool Accept = false;
  std::string StateFolder;  // empty: the current directory (track) or DefaultStateFolder() (watch)

  // watch
  long long IntervalRoundSeconds = 1800;
  bool Once = false;
  std::string ExecProgram;
  double ExecTimeoutSeconds = 30.0;
  long long RemindSeconds = 0;  // 0: never
  std::string MetricsFile;
  std::vector<std::string> SelfTestSchedules;  // KIND@SCHEDULE
  bool Verbose = false;
  int MaxSkips = 0;  // --max-skips: read a drive anyway after this many skipped rounds in a row; 0: never

  // history (watch, record, history, ack, show)
  std::string HistoryFile;  // --history; empty: history.db in the state folder
  bool NoHistory = false;   // watch --no-history
  int FullResolutionDays = 90;  // --full-days: readings kept whole, then one a day
  int KeepDays = 3653;          // --keep-days: then dropped
  std::string Since;            // history --since, --until: "30d", "12h", "2026-01-31", ...
  std::string Until;
  std::string Attributes;       // history --attr 5,197,temperature
  bool Csv = false;
  std::string PlotFile;         // history --plot FILE.svg
  std::string ImportSmartd;     // history --import-smartd FILE
  bool Clear = false;           // ack --clear
};

}  // namespace ovix::cli
