// The command line of ovixsmart, declared with CLI11; usage errors end with status 1.
#include "CommandLine.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "DriveText.h"
#include "ExitCodes.h"
#include "JsonOutput.h"
#include "OvixNvme.h"
#include "OvixSmartVersion.h"
#include "SelfTestSchedule.h"
#include "StateStore.h"
#include "UsbBridgeType.h"
#ifdef OVIX_WITH_HISTORY
#include "HistoryQuery.h"
#endif

namespace ovix::cli {

// The foot of the main help; the commands get GlobalOptionsFooter's text instead. The numbers are
// written out by hand and not taken from the constants in ExitCodes.h, so a change of a status has
// to be made here too.
const char* const kExitCodeHelp =
    "Exit status:\n"
    "  0  all is well\n"
    "  1  usage error\n"
    "  2  no drive found, drive number out of range, drive folder malformed, or the drive\n"
    "     could not be read, refused the self-test or has no serial number to track it by\n"
    "  3  health: caution (counters of reallocated, pending or uncorrectable sectors, an old-age\n"
    "     attribute at its threshold, a pre-fail one there in the past; with --warning-limit,\n"
    "     an attribute below it; with track, a failure counter that grew)\n"
    "  4  health: bad (the drive's own status says a threshold is exceeded, a pre-fail attribute\n"
    "     is at its threshold, or the last self-test failed)\n"
    "  5  a file could not be written or read (report, metrics, last values, --drivedb),\n"
    "     or the --drivedb file holds no entry\n"
    "  130  Ctrl-C ended selftest --wait or selftest-status --wait (the test goes on in the drive)\n"
    "  The health statuses 3 and 4 come from show, report, csv and track; metrics reports\n"
    "  health in its series and ends with 0 once the file is written. watch --once ends with\n"
    "  the status of its worst drive: 4 bad, 2 unreadable, 3 caution, 0 good.\n";

namespace {

// Drives: a plain non-negative number (an ATA drive), an NVMe drive's name, a device path or
// serial:TEXT (looked up among the drives found). Poll intervals have a lower bound of one second, so
// that a wait never keeps a core busy asking the drive, and an upper bound, since a sleep of "inf"
// or 1e300 seconds cannot be represented.
// A drive named by what stays true across boots: its device ("/dev/sdb", a /dev/disk/by-id link,
// "\\.\PhysicalDrive1") or its serial number.
bool IsDriveName(const std::string& text) {
  // "serial:" is 7 characters long, so the size test asks for at least one character of serial
  // number after it. Only the form is checked, not whether such a drive exists.
  return (text.starts_with("serial:") && text.size() > 7) || text.starts_with("/dev/") || text.starts_with("\\\\.\\");
}

// As in all validators here, an empty string accepts the value and any other text is the error
// message. The forms accepted must stay the same as those ParseCommandLine tells apart after the
// parse.
const CLI::Validator kDrive(
    [](std::string& text) {
      if (nvme::ParseNvmeDriveName(text) || IsDriveName(text)) return std::string();
      if (text.starts_with('-')) return std::string("must not be negative");
      // Nine digits at most, so that the later std::stoi cannot overflow: 999999999 still fits a
      // 32-bit int, while some numbers of ten digits do not.
      const bool digits = !text.empty() && text.size() <= 9 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string()
                    : "not a drive number, NVMe drive name (nvme0, nvme1, ...), device path or serial:TEXT: " + text;
    },
    "N|nvmeN|DEVICE|serial:TEXT");
// The number is only checked here; CLI11 converts the text for the bound option itself. "inf" is
// parsed by std::stod but fails the upper bound, and "nan" fails both comparisons, so neither gets
// through.
const CLI::Validator kPollInterval(
    [](std::string& text) {
      try {
        const double seconds = std::stod(text);
        return seconds >= 1 && seconds <= 86400 ? std::string() : std::string("must be 1 to 86400 seconds");
      } catch (const std::out_of_range&) {
        return std::string("must be 1 to 86400 seconds");  // a number, beyond what a double holds
      } catch (const std::exception&) {
        return "not a number: " + text;
      }
    },
    "SECONDS");
// Unlike the poll interval this one takes 0, which turns the limit off. The upper bound of
// 31536000 seconds is 365 days of 86400 seconds.
const CLI::Validator kStallTimeout(
    [](std::string& text) {
      try {
        const double seconds = std::stod(text);
        return seconds >= 0 && seconds <= 31536000 ? std::string()
                                                   : std::string("must be 0 (no limit) to 31536000 seconds");
      } catch (const std::out_of_range&) {
        return std::string("must be 0 (no limit) to 31536000 seconds");
      } catch (const std::exception&) {
        return "not a number: " + text;
      }
    },
    "SECONDS");

// A drive folder that can be used, or the system's reason why not (a link loop, no permission).
const CLI::Validator kDriveFolder(
    [](std::string& path) {
      // stat follows symbolic links, so a link to a folder is accepted. For a path that exists but
      // is no folder stat sets no error, so the message uses ENOTDIR's text.
      struct stat info {};
      if (stat(path.c_str(), &info) != 0) return "cannot use " + path + ": " + std::strerror(errno);
      return S_ISDIR(info.st_mode) ? std::string() : "cannot use " + path + ": " + std::strerror(ENOTDIR);
    },
    "DIR");

// Whole seconds from `least` to `most`; a whole number too large for a long long is out of that
// range as well.
CLI::Validator WholeSeconds(long long least, long long most) {
  // The lambda captures both bounds by value because the validator outlives this call.
  return CLI::Validator(
      [least, most](std::string& text) {
        const std::string range = "must be " + std::to_string(least) + " to " + std::to_string(most) + " seconds";
        try {
          std::size_t used = 0;
          const long long seconds = std::stoll(text, &used);
          // std::stoll stops at the first character it cannot use, so the count of characters read
          // tells "60" from "60s": the latter uses 2 of 3 and is refused.
          if (used != text.size()) return "not a whole number of seconds: " + text;
          return seconds >= least && seconds <= most ? std::string() : range;
        } catch (const std::out_of_range&) {
          // Tells a number that is too large from a malformed one. After an optional sign, twenty
          // nines are all digits and get the range message; the same digits followed by "x" are
          // reported as no whole number.
          const std::size_t digits = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
          return text.find_first_not_of("0123456789", digits) == std::string::npos
                     ? range
                     : "not a whole number of seconds: " + text;
        } catch (const std::exception&) {
          return "not a whole number of seconds: " + text;
        }
      },
      "SECONDS");
}

// The round interval has the self-test waits' bounds: at least a second, so that watch never keeps
// a core busy, and at most a day. Reminders go from 0 (never) to 31 days.
const CLI::Validator kRoundInterval = WholeSeconds(1, 86400);
// 2678400 is 31 days of 86400 seconds.
const CLI::Validator kRemindSeconds = WholeSeconds(0, 2678400);
// Fractions are allowed and the lower bound is exclusive: 0.5 passes, 0 does not.
const CLI::Validator kExecTimeout(
    [](std::string& text) {
      try {
        const double seconds = std::stod(text);
        return seconds > 0 && seconds <= 86400 ? std::string() : std::string("must be more than 0, at most 86400 seconds");
      } catch (const std::out_of_range&) {
        return std::string("must be more than 0, at most 86400 seconds");
      } catch (const std::exception&) {
        return "not a number: " + text;
      }
    },
    "SECONDS");
// Parses the schedule only to see whether it is valid and drops the result, so the options keep
// the text as given. A bad schedule has to arrive as std::invalid_argument, whose message becomes
// the usage error; other exceptions are not turned into one here.
const CLI::Validator kSelfTestSchedule(
    [](std::string& text) {
      try {
        ParseSelfTestSchedule(text);
        return std::string();
      } catch (const std::invalid_argument& error) {
        return std::string(error.what());
      }
    },
    "KIND@SCHEDULE");

// capture_default_str shows the value the field holds at this moment as the default, so the
// defaults come from Options itself. default_str, used for the state folder, only sets the text in
// the help and leaves the field as it was.
void AddWatchOptions(CLI::App* watch, Options& options) {
  watch
      ->add_option("--interval", options.IntervalRoundSeconds,
                   "Seconds from the start of one round to the next (1..86400)")
      ->check(kRoundInterval)
      ->capture_default_str();
  watch->add_flag("--once", options.Once, "One round, then exit with the status of the worst drive");
  watch->add_option("--state-dir", options.StateFolder, "Folder of the drives' remembered state")
      ->default_str(DefaultStateFolder());
  watch->add_option("--exec", options.ExecProgram,
                    "Program to run for each transition (no shell; the drive's data in OVIXSMART_* variables)");
  watch->add_option("--exec-timeout", options.ExecTimeoutSeconds, "Seconds the program may run before it is stopped")
      ->check(kExecTimeout)
      ->capture_default_str();
  watch->add_option("--remind", options.RemindSeconds, "Repeat a standing bad state at most this often (0: never)")
      ->check(kRemindSeconds)
      ->capture_default_str();
  watch->add_option("--metrics", options.MetricsFile, "Replace FILE with the Prometheus text after every round");
  watch->add_option("--self-test", options.SelfTestSchedules,
                    "Scheduled self-test KIND@SCHEDULE, KIND short|extended|conveyance, SCHEDULE daily/HH:MM, "
                    "weekly/DAY/HH:MM (DAY mon..sun) or monthly/D/HH:MM (D 1..28), local time; repeatable")
      ->check(kSelfTestSchedule);
  watch->add_flag("-v,--verbose", options.Verbose, "Also log a debug line for every round");
  watch->add_option("--max-skips", options.MaxSkips,
                    "Read a drive anyway after N rounds in a row that left it asleep (0: never)")
      ->check(CLI::Range(0, 1000000))
      ->capture_default_str();
}

// --json anywhere before a "--".
bool AsksForJson(int argc, char** argv) {
  // Reads the raw arguments because a failed parse may not have stored the flag in the options
  // yet. Only the exact word "--json" counts, and the program's name at index 0 is skipped.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return false;
    if (argument == "--json") return true;
  }
  return false;
}

// The lines of a message on standard error, without the program's name before them.
std::vector<std::string> MessageLines(const std::string& text) {
  // Gives the failure JSON the text that standard error got, one entry per line. "ovixsmart:
  // unknown command 'x'" becomes "unknown command 'x'", and empty lines are dropped.
  constexpr std::string_view kPrefix = "ovixsmart: ";
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kPrefix)) line.erase(0, kPrefix.size());
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The global options, as the main help lists them, for the foot of each command's help (the
// command passes what it does not know on to them, so they may follow it too); the exit statuses
// stay in the main help and the man page.
std::string GlobalOptionsFooter(const CLI::App& app) {
  // make_option belongs to CLI::Formatter and not to the base class the app hands out, hence the
  // cast. With another kind of formatter the options are listed by name alone.
  const auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app.get_formatter());
  std::string text = "Global options (before or after the command):\n";
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    // Left out since they are no settings that a command could be combined with; an option with a
    // short and a long name is compared by its long one.
    if (name == "--help" || name == "--version") continue;
    text += formatter ? formatter->make_option(option, false) : "  " + name + "\n";
  }
  return text + "\nExit statuses: ovixsmart --help, or man ovixsmart.\n";
}

#ifdef OVIX_WITH_HISTORY
// Only whether the text can be parsed matters here; the resulting time is dropped, and the options
// keep the text.
const CLI::Validator kTimeSpec(
    [](std::string& text) {
      try {
        history::ParseTimeSpec(text, 0);
        return std::string();
      } catch (const std::invalid_argument& error) {
        return std::string(error.what());
      }
    },
    "TIME");
// Works like the time check: std::invalid_argument's message becomes the usage error, and the
// parsed list is dropped.
const CLI::Validator kAttributeList(
    [](std::string& text) {
      try {
        history::ParseAttributeList(text);
        return std::string();
      } catch (const std::invalid_argument& error) {
        return std::string(error.what());
      }
    },
    "LIST");

// Commands that share this option write to the same field, which is harmless because exactly one
// command is accepted per run. The default is help text only: without --history the field keeps
// its initial value.
void AddStoreOption(CLI::App* command, Options& options) {
  command->add_option("--history", options.HistoryFile, "History store (SQLite)")
      ->default_str(DefaultStateFolder() + "/history.db");
}

// record, history and watch's store; returns history.
CLI::App* AddHistoryCommands(CLI::App& app, CLI::App* watch, CLI::App* show, CLI::App* metrics, Options& options) {
  // Has to come before the get_option call below, which throws when watch has no --history yet.
  AddStoreOption(watch, options);
  // Bound to the same field as the other commands' option but declared separately, because its
  // default is described differently: a store is used only when it is there.
  show->add_option("--history", options.HistoryFile,
                   "History store whose readings show the failure counters' growth (default: the services' "
                   "store, when it is there)");
  auto* noHistory = watch->add_flag("--no-history", options.NoHistory, "Keep no history");
  watch->get_option("--history")->excludes(noHistory);
  watch->add_option("--full-days", options.FullResolutionDays, "Days the history keeps every reading, then one a day")
      ->check(CLI::Range(1, 36500))
      ->capture_default_str();
  watch->add_option("--keep-days", options.KeepDays, "Days the history is kept at all")
      ->check(CLI::Range(1, 36500))
      ->capture_default_str();

  auto* record = app.add_subcommand("record", "Read every drive once and add a reading of each to the history store "
                                              "(--power-mode standby unless given)");
  AddStoreOption(record, options);

  // Kept in a variable and returned because ParseCommandLine needs to know whether this command
  // was the one parsed when it decides on a JSON error.
  auto* history = app.add_subcommand("history", "What changed in the drive's stored history (-d N or serial:TEXT)");
  AddStoreOption(history, options);
  history->add_option("--since", options.Since, "Start: an age (30d, 12h, 2w, 1y), a UTC date 2026-01-31[T06:30], or now (default: 30d before --until)")
      ->check(kTimeSpec);
  history->add_option("--until", options.Until, "End, as --since (default: now)")->check(kTimeSpec);
  history->add_option("--attr", options.Attributes,
                      "Only these attributes, shown even unchanged: IDs and names, e.g. 5,197,temperature")
      ->check(kAttributeList);
  auto* json = history->add_flag("--json", options.Json, "Print JSON");
  auto* csv = history->add_flag("--csv", options.Csv, "Print CSV");
  auto* plot = history->add_option("--plot", options.PlotFile, "Draw temperature and failure counters to an SVG file ('-': standard output)");
  auto* import = history->add_option("--import-smartd", options.ImportSmartd,
                                     "Add the attribute log that smartd keeps to the store; the drive from its file "
                                     "name or -d serial:TEXT");
  auto* ack = app.add_subcommand("ack", "Acknowledge the drive's caution (failure counters, a past threshold) until a "
                                        "counter grows; kept in the history store");
  AddStoreOption(ack, options);
  metrics->add_option("--history", options.HistoryFile,
                      "History store of acknowledgements (ovixsmart_acknowledged; default: the services' store, "
                      "when it is there)");
  ack->add_flag("--clear", options.Clear, "Undo the drive's acknowledgement (-d N or serial:TEXT)");
  // Only one of the four outputs and actions can be chosen. An exclusion in CLI11 works in both
  // directions, so the six pairs are each named once: three here, two for --csv and one for
  // --plot.
  json->excludes(csv)->excludes(plot)->excludes(import);
  csv->excludes(plot)->excludes(import);
  plot->excludes(import);
  return history;
}
#endif

// Shared by selftest and selftest-status. The --interval here is the pause between polls and has
// its own field; watch's option of the same name sets the length of a round.
void AddWaitOptions(CLI::App* command, Options& options) {
  command->add_flag("--wait", options.Wait, "Follow the self-test until it is no longer in progress");
  command->add_option("--interval", options.IntervalSeconds, "Seconds between two polls while waiting")
      ->check(kPollInterval)
      ->capture_default_str();
  command
      ->add_option("--stall-timeout", options.StallTimeoutSeconds,
                   "Stop waiting when the remaining percentage has not changed for this many seconds (0: never)")
      ->check(kStallTimeout)
      ->capture_default_str();
}

}  // namespace

// Returns the options when a command is to be run, or the exit status when the program should end
// at once, which covers help and version as well as usage errors.
std::variant<Options, int> ParseCommandLine(int argc, char** argv, bool outIsTerminal) {
  Options options;
  // CLI11 keeps references to these locals and fills them during the parse. They are copied to the
  // options only afterwards and only when given, so an absent option stays distinguishable from
  // one given with the same value.
  std::string output;
  std::string drive;
  int warningLimit = 0;

  CLI::App app{"Reads, evaluates and reports the S.M.A.R.T. data of ATA drives and the health log of NVMe drives.",
               "ovixsmart"};
  app.set_version_flag("-V,--version", std::string("ovixsmart ") + OVIXSMART_VERSION);
  app.footer(kExitCodeHelp);
  // Exactly one command is required. The fields that several commands share, such as the state
  // folder and the output, rely on that.
  app.require_subcommand(1);
  // Must be set before the commands are added, since a CLI11 subcommand takes this setting over
  // from its parent when it is created. It is what lets global options follow the command.
  app.fallthrough();

  bool useSample = false;
  auto* sample = app.add_flag("--sample", useSample, "Use the bundled sample drives instead of the machine's");
  auto* folder = app.add_option("--drives", options.DrivesFolder,
                                "Use the simulated drives of a folder (*.json profiles, *.skdump blobs)")
                     ->check(kDriveFolder);
  // Both choose the source of the drives, so giving the two together is a usage error and not a
  // matter of precedence.
  sample->excludes(folder);
  auto* driveOption = app.add_option("-d,--drive", drive,
                                     "Drive number, device (/dev/sdb, a /dev/disk/by-id/ link, \\\\.\\PhysicalDrive1), "
                                     "serial:TEXT, or nvme0, nvme1, ... for an NVMe drive (default: the first ATA "
                                     "drive with a model, else nvme0)")
                          ->check(kDrive);
  // Kept as text and not given a default here, because the default depends on the command.
  std::string powerPolicy;
  auto* powerOption = app.add_option("--power-mode", powerPolicy,
                                     "Leave a drive unread in these power modes: never (read always), sleep, "
                                     "standby (and sleep) or idle (and standby); default standby for watch and "
                                     "metrics, never for the other commands")
                          ->check(CLI::IsMember({"never", "sleep", "standby", "idle"}));
  auto* limitOption = app.add_option("--warning-limit", warningLimit,
                                     "Mark attributes whose normalised value is below N (0..255) and count them "
                                     "as caution; without it nothing is marked")
                          ->check(CLI::Range(0, 255));
  app.add_flag("--trace", options.Trace, "Print every command sent to a drive on standard error");
  // The check hands ParseBridgeType's error text on as it is; an empty one accepts the type. The
  // option itself stores the text, not the parsed type.
  app.add_option("--device-type", options.DeviceType,
                 "How commands reach a disk behind a USB bridge: sat, sat,12, jmicron[,p][,x][,0|1], "
                 "cypress[,0xNN], sunplus, prolific or none (default: the drive database's type, else a probe)")
      ->check(CLI::Validator(
          [](std::string& text) { return platform::ParseBridgeType(text).error; }, "", "device type"));
  app.add_option("--drivedb", options.DriveDatabaseFile,
                 "Read the drive database (smartmontools' drivedb.h) from FILE instead of looking for it");

  auto* list = app.add_subcommand("list", "Number, model, serial and firmware of every drive");
  list->add_flag("--json", options.Json, "Print JSON");
  auto* show = app.add_subcommand("show", "Identification, state and attribute table of the drive");
  show->add_flag("--json", options.Json, "Print JSON");
  show->add_flag("--all", options.All, "Also read and print the drive's self-test logs");
  auto* report = app.add_subcommand("report", "Write the text report of the drive");
  // Writes to the same local as metrics' --output. Whether either was given is looked up after the
  // parse, where an absent one leaves the options' own default in force.
  report->add_option("-o,--output", output, "Report file ('-': standard output; default: a dated name)");
  app.add_subcommand("csv", "Print the attribute table as comma-separated lines");
  auto* selftest = app.add_subcommand("selftest", "Start a self-test (or abort the running one) and print its status");
  selftest->add_option("kind", options.SelfTestKind, "short, extended, conveyance, or abort")
      ->required()
      ->check(CLI::IsMember({"short", "extended", "conveyance", "abort"}));
  AddWaitOptions(selftest, options);
  auto* status = app.add_subcommand("selftest-status", "Print the self-test status");
  AddWaitOptions(status, options);
  auto* track = app.add_subcommand("track", "Print what changed since the values were last accepted");
  track->add_flag("--accept", options.Accept, "Take the current values over as the accepted ones");
  track->add_option("--state-dir", options.StateFolder,
                    "Folder of the last-values files (default: the current directory)");
  auto* watch = app.add_subcommand("watch", "Watch the drives and act on every change of their health");
  AddWatchOptions(watch, options);

  auto* metrics = app.add_subcommand("metrics", "Every drive in the Prometheus text format");
  metrics->add_option("-o,--output", output, "File to replace atomically ('-' or none: standard output)");
#ifdef OVIX_WITH_HISTORY
  CLI::App* history = AddHistoryCommands(app, watch, show, metrics, options);
#endif

  // Taken only now that every global option exists; one added further down would be missing from
  // the commands' help.
  const std::string globalOptions = GlobalOptionsFooter(app);
  // With a filter get_subcommands goes through all commands declared, without one it gives those
  // that were parsed. The history commands are included because they were added above.
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) command->footer(globalOptions);

  // A usage error of a command that prints JSON, with --json given, prints a JSON document too.
  const auto jsonAsked = [&] {
    // Two conditions have to hold: the parse got as far as a command that can print JSON, and
    // --json stands among the raw arguments. An unknown command with --json therefore gets its
    // message on standard error only.
    bool json = list->parsed() || show->parsed();
#ifdef OVIX_WITH_HISTORY
    json = json || history->parsed();
#endif
    return json && AsksForJson(argc, argv);
  };
  const auto jsonCommand = [&] { return std::string(list->parsed() ? "list" : "show"); };
  try {
    // CLI11 reports --help and --version by exceptions too, so the handler below also serves runs
    // that are no failure.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports an unknown word before the command as a missing command; name the word.
    const std::vector<std::string> unparsed = app.remaining();
    // Words CLI11 could not place are left in `unparsed`. For "ovixsmart shwo" it complains that a
    // command is required, while the list holds "shwo", which makes the more helpful "unknown
    // command 'shwo'". With nothing left over, the general path below reports what is required.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && !unparsed.empty()) {
      const char* kind = unparsed.front().starts_with('-') ? "option" : "command";
      const std::string message = "ovixsmart: unknown " + std::string(kind) + " '" +
                                  ForDisplayOsText(unparsed.front()) + "'\nRun with --help for more information.\n";
      std::cerr << message;
      if (jsonAsked()) PrintFailureJson(jsonCommand(), MessageLines(message), kExitUsage, std::cout, outIsTerminal);
      return kExitUsage;
    }
    // Help and version as written; a usage error quotes the command line, so it is escaped.
    std::ostringstream out;
    std::ostringstream err;
    // Collects the output in strings so that it can be escaped before it is printed. The result is
    // 0 for help and version; CLI11's own non-zero codes are not passed on but become kExitUsage.
    const int printed = app.exit(error, out, err);
    std::cout << (printed == 0 ? out.str() : ForDisplayOsText(out.str(), true));
    const std::string message = ForDisplayOsText(err.str(), true);
    std::cerr << message;
    // The JSON document goes to standard output in addition to the message on standard error, so a
    // program reading the JSON gets the reason as well.
    if (printed != 0 && jsonAsked()) {
      PrintFailureJson(jsonCommand(), MessageLines(message), kExitUsage, std::cout, outIsTerminal);
    }
    return printed == 0 ? kExitOk : kExitUsage;
  }

  // At most one of these two applies, as the options exclude each other; with neither, the source
  // stays as Options sets it.
  if (useSample) options.Source = DriveSource::Sample;
  if (folder->count() > 0) options.Source = DriveSource::Folder;
  if (driveOption->count() > 0) {
    // Takes the forms in the validator's order, and just one of the three fields is set. What is
    // neither an NVMe name nor a device or serial number can only be up to nine digits by now, so
    // std::stoi neither throws nor overflows.
    if (const std::optional<std::size_t> nvme = nvme::ParseNvmeDriveName(drive)) {
      options.NvmeDrive = nvme;
    } else if (IsDriveName(drive)) {
      options.DriveName = drive;
    } else {
      options.Drive = std::stoi(drive);
    }
  }
  // 0 is a valid limit, so the count and not the value tells whether one was given.
  if (limitOption->count() > 0) options.WarningLimit = warningLimit;
  // Without the option the policy is left as it is, so that each command's own default can apply.
  // The text is one of the four names checked above.
  if (powerOption->count() > 0) options.PowerPolicy = drives::ParsePowerPolicy(powerPolicy);
  // Without a filter this gives the parsed commands, of which there is exactly one, so the loop
  // sets the name once.
  for (const CLI::App* command : app.get_subcommands()) options.Command = command->get_name();
  if ((report->count("--output") > 0) || (metrics->count("--output") > 0)) options.OutputFile = output;
  return options;
}

}  // namespace ovix::cli
