// Builds the temporary machine and runs programs on it.
#include "EmulatorHarness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "AtaSectors.h"
#include "DriveProfile.h"

// Sets up a temporary folder that stands in for a machine's disks and runs programs against it.
// The EmulatedMachine constructor writes the sysfs tree and builds the device list in `devices_`;
// Run hands both to the child process through environment variables, along with the log's path.
// The child's commands gather in commands.log until TakeLog reads and empties it, and AtaCommands
// then reduces those lines to the ATA commands. Everything lives under `root_`, which the
// destructor deletes.
extern char** environ;

namespace ovix::emulator {
namespace {

// A file that cannot be opened reads as an empty string, without an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces whatever the file held, which is how TakeLog empties the log.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The ATA Information VPD page as libata exposes it in sysfs: the IDENTIFY data at byte 60, the
// command that read it at byte 56.
std::string AtaInformationPage(const platform::AtaSector& identify) {
  std::string page(60 + identify.size(), '\0');
  page[1] = static_cast<char>(0x89);
  // The length is big-endian and leaves out the 4-byte header: with a 512-byte sector the page has
  // 572 bytes, so 568 (0x0238) is stored as 02 38.
  page[2] = static_cast<char>((page.size() - 4) >> 8);
  page[3] = static_cast<char>((page.size() - 4) & 0xFF);
  std::copy(std::begin("linux   "), std::begin("linux   ") + 8, page.begin() + 8);
  page[56] = static_cast<char>(0xEC);
  std::copy(identify.begin(), identify.end(), page.begin() + 60);
  return page;
}

// std::get throws std::bad_variant_access when the profile does not describe an ATA drive.
platform::AtaSector IdentifyOf(const std::string& profilePath) {
  platform::ProfileDrive drive = platform::ParseProfile(ReadFile(profilePath));
  return std::get<platform::DriveImage>(drive).identify;
}

}  // namespace

// A disk under a USB device's interface: the ids in the device's folder, the SCSI device below it,
// and block/NAME/device a link to it, as the kernel lays out usb-storage disks.
static void WriteUsbDisk(const std::filesystem::path& sys, const std::string& kernelName, std::size_t index,
                         const std::string& ids) {
  // For index 0 the folder is usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0; each further disk gets
  // the next port and host number, so no two disks share a folder.
  const std::string port = "1-" + std::to_string(index + 1);
  const std::filesystem::path usb = sys / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / port;
  const std::string host = "host" + std::to_string(index + 6);
  const std::string target = std::to_string(index + 6) + ":0:0";
  const std::filesystem::path lun = usb / (port + ":1.0") / host / ("target" + target) / (target + ":0");
  // Four digits and a colon per field put the ids at offsets 0, 5 and 10; a string shorter than
  // ten characters makes substr throw std::out_of_range.
  WriteFile(usb / "idVendor", ids.substr(0, 4) + "\n");
  WriteFile(usb / "idProduct", ids.substr(5, 4) + "\n");
  WriteFile(usb / "bcdDevice", ids.substr(10, 4) + "\n");
  WriteFile(lun / "vendor", "USB     \n");
  WriteFile(lun / "power" / "runtime_status", "active\n");
  // The link's parent folder has to exist first. The target is relative to that folder, so it
  // starts with ../../devices and stays inside the test's tree.
  std::filesystem::create_directories(sys / "block" / kernelName);
  std::filesystem::create_directory_symlink(std::filesystem::relative(lun, sys / "block" / kernelName),
                                            sys / "block" / kernelName / "device");
}

std::vector<EmulatedProfile> EmulatedProfiles() {
  std::vector<EmulatedProfile> profiles;
  for (const auto& entry : std::filesystem::directory_iterator(OVIX_EMULATOR_RECIPES)) {
    if (entry.path().extension() != ".json") continue;
    const nlohmann::json recipe = nlohmann::json::parse(ReadFile(entry.path()));
    const std::string name = entry.path().stem().string();
    profiles.push_back({name, std::string(OVIX_EMULATOR_PROFILES) + "/" + name + ".json",
                        recipe.value("bridge", std::string("sat16")), {}});
  }
  // A directory iterator promises no order, so sorting is what makes the result the same on every
  // run.
  std::sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return profiles;
}

EmulatedMachine::EmulatedMachine(const std::vector<EmulatedProfile>& disks) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/ovixemu-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  root_ = pattern;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    // Disk 2 becomes sdc; the single letter covers indexes 0 to 25.
    const std::string kernelName = std::string("sd") + static_cast<char>('a' + i);
    const std::filesystem::path device = root_ / "sys" / "block" / kernelName / "device";
    // A USB disk gets no IDENTIFY copy in sysfs, so its profile is not parsed here, only named in
    // the device list.
    if (!disks[i].usbIds.empty()) {
      WriteUsbDisk(root_ / "sys", kernelName, i, disks[i].usbIds);
      if (!devices_.empty()) devices_ += ';';
      devices_ += "ovixemu" + std::to_string(i) + "," + kernelName + "=" + disks[i].path + "#" + disks[i].bridge;
      continue;
    }
    const platform::AtaSector identify = IdentifyOf(disks[i].path);
    // The model is cut or padded with spaces to exactly 16 characters, the width of the SCSI
    // product field.
    std::string model = platform::IdentityOf(identify).model.substr(0, 16);
    model.resize(16, ' ');
    WriteFile(device / "vendor", "ATA     \n");
    WriteFile(device / "model", model + "\n");
    WriteFile(device / "vpd_pg89", AtaInformationPage(identify));
    WriteFile(device / "power" / "runtime_status", "active\n");
    if (!devices_.empty()) devices_ += ';';
    devices_ += "ovixemu" + std::to_string(i) + "," + kernelName + "=" + disks[i].path + "#" + disks[i].bridge;
  }
  WriteFile(root_ / "commands.log", "");
}

EmulatedMachine::~EmulatedMachine() {
  // The error_code overload keeps a failed delete from throwing out of the destructor. remove_all
  // deletes the device links themselves and does not follow them.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

ProgramRun EmulatedMachine::Run(const std::string& program, const std::vector<std::string>& arguments) const {
  std::vector<std::string> environment;
  // AddressSanitizer otherwise stops a program when a preloaded library comes ahead of its
  // runtime. Options inherited from the caller are joined on after a ':'.
  std::string asanOptions = "verify_asan_link_order=0";
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    // Inherited values are dropped so that the ones added below are the sole entries with these
    // names.
    if (text.starts_with("LD_PRELOAD=") || text.starts_with("OVIXEMU_")) continue;
    if (text.starts_with("ASAN_OPTIONS=")) {
      asanOptions += ":" + text.substr(13);
      continue;
    }
    environment.push_back(text);
  }
  environment.push_back(std::string("LD_PRELOAD=") + OVIX_EMULATOR_LIBRARY);
  environment.push_back("ASAN_OPTIONS=" + asanOptions);
  environment.push_back("OVIXEMU_DEVICES=" + devices_);
  environment.push_back("OVIXEMU_SYSFS=" + (root_ / "sys").string());
  environment.push_back("OVIXEMU_LOG=" + (root_ / "commands.log").string());

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers reach into the strings of `environment`, so it must be complete by now: another
  // push_back could move them.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // Output goes to files because a pipe nobody reads would fill up and block the child while this
  // waits for it.
  const std::string outPath = (root_ / "stdout").string();
  const std::string errPath = (root_ / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  // posix_spawn does not search PATH, so `program` must be a path. It returns its error number,
  // and `exitStatus` then stays -1.
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProgramRun run;
  if (spawned != 0) {
    run.err = program + ": cannot start";
    return run;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal is reported as shells do: signal 11 gives 139.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

// A command logged between the read and the emptying would be lost, so call this while no program
// is running on the machine.
std::vector<std::string> EmulatedMachine::TakeLog() {
  std::istringstream text(ReadFile(root_ / "commands.log"));
  WriteFile(root_ / "commands.log", "");
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> AtaCommands(const std::vector<std::string>& log) {
  std::vector<std::string> commands;
  for (const std::string& line : log) {
    const std::size_t at = line.find(" ata ");
    if (at == std::string::npos) continue;
    // For "ovixemu0 ata cmd=B0 result=ok", `at` is 8 and `end` is 19, so 6 characters from offset
    // 13 are kept: "cmd=B0". Without " result=" the rest of the line is kept.
    const std::size_t end = line.find(" result=");
    commands.push_back(line.substr(at + 5, end - at - 5));
  }
  return commands;
}

}  // namespace ovix::emulator
