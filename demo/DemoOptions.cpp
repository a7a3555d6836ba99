// Parses the demo's command line and applies its choice of drives.
#include "DemoOptions.h"

#include <filesystem>
#include <stdexcept>

#include "OvixPlatform.h"
#include "SysUtils.h"

namespace {

// Turns the command line into a DemoOptions, and the options into a call that tells the platform
// which drives to use. ParseDemoOptions makes one pass over the arguments and throws
// std::invalid_argument at the first bad one, so a partly valid line yields no options.
// UseDriveSource comes after it, since it needs the finished options, and it looks for the sample
// folder only when the samples were chosen.
constexpr int kNotANumber = -1;

// Moves the caller's index onto the value, so that the parsing loop steps past it next. Whatever
// follows the option is taken as its value, even text that looks like another option.
const std::string& ValueOf(const std::vector<std::string>& arguments, std::size_t& i) {
  if (i + 1 >= arguments.size()) throw std::invalid_argument("option " + arguments[i] + " needs a value");
  return arguments[++i];
}

}  // namespace

bool AsksForHelp(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // The other arguments are not checked here, so an unknown one beside --help still leads to the
    // help text.
    if (argument == "--help" || argument == "-h") return true;
  }
  return false;
}

DemoOptions ParseDemoOptions(const std::vector<std::string>& arguments) {
  DemoOptions options;
  bool driveSourceGiven = false;
  auto chooseDrives = [&](DriveSource source, const std::string& option) {
    // Both options set the same flag, so giving --sample twice is refused just as mixing the two
    // is.
    if (driveSourceGiven) throw std::invalid_argument("option " + option + ": --sample and --drives are given once, not both");
    driveSourceGiven = true;
    options.Drives = source;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.ShowHelp = true;
    } else if (argument == "--sample") {
      chooseDrives(DriveSource::Samples, argument);
    } else if (argument == "--drives") {
      chooseDrives(DriveSource::Folder, argument);
      options.DrivesFolder = ValueOf(arguments, i);
    } else if (argument == "--url") {
      options.WebPageAddress = ValueOf(arguments, i);
    } else if (argument == "--select") {
      const std::string& value = ValueOf(arguments, i);
      // Text that is no number becomes -1 and so fails the same test as a negative number.
      options.SelectDrive = StrToIntDef(value, kNotANumber);
      if (options.SelectDrive < 0) throw std::invalid_argument("option --select: not a drive number: " + value);
    } else {
      throw std::invalid_argument("unknown argument: " + argument);
    }
  }
  return options;
}

std::string DemoUsage(const std::string& program) {
  return "Usage: " + program + " [--sample | --drives DIR] [--url URL] [--select N]\n"
         "Shows the S.M.A.R.T. data of the machine's ATA drives in a window.\n"
         "\n"
         "  --sample       the bundled sample drives instead of the machine's\n"
         "  --drives DIR   simulated drives: the *.json and *.skdump files of DIR\n"
         "  --url URL      the web page the link opens (default " + std::string(kDefaultWebPageAddress) + ")\n"
         "  --select N     select drive N when the window opens\n"
         "  -h, --help     this text\n";
}

std::string FindSampleDrives(const std::string& executablePath) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(executablePath).parent_path();
  // For /opt/demo/bin/program these are /opt/demo/bin/samples/drives and, once normalised,
  // /opt/demo/share/ovixsmart/drives.
  std::vector<fs::path> candidates = {folder / "samples" / "drives",
                                      folder / ".." / "share" / "ovixsmart" / "drives"};
#ifdef OVIX_DEMO_SAMPLE_DRIVES
  candidates.emplace_back(OVIX_DEMO_SAMPLE_DRIVES);
#endif
  std::string tried;
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    // With the error_code overload a candidate that cannot be examined counts as absent instead of
    // throwing, so the search goes on.
    if (fs::is_directory(candidate, error)) return candidate.lexically_normal().string();
    tried += "\n  " + candidate.lexically_normal().string();
  }
  throw std::runtime_error("The bundled sample drives were not found; looked in:" + tried);
}

void UseDriveSource(const DemoOptions& options, const std::string& executablePath) {
  switch (options.Drives) {
    case DriveSource::System:
      ovix::platform::UseSystemDrives();
      return;
    case DriveSource::Samples:
      ovix::platform::UseSimulatedDrives(FindSampleDrives(executablePath));
      return;
    case DriveSource::Folder:
      ovix::platform::UseSimulatedDrives(options.DrivesFolder);
      return;
  }
}
