// Emulated disks behind USB bridges, our tool beside smartctl: a probe of an unknown bridge sends
// IDENTIFY alone (through PASS-THROUGH (16), then (12)), a bridge that passes nothing is named in
// one line, and a read through sat,12 sends no more commands than smartctl -d sat,12 -a.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EmulatorHarness.h"

namespace ovix::emulator {
namespace {

// Runs whole programs against emulated disks and judges them by exit status, output and the
// commands the disks logged. Behind puts a named profile behind a chosen bridge, and
// EmulatedMachine offers the resulting disks to each program it runs. The log is taken after each
// run, before the next program starts, so that the commands of one are not counted for the other.
// Where our tool and smartctl read the same disk, the values must match and our command count must
// not be higher.
std::size_t CountContaining(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

EmulatedProfile Behind(const std::string& name, const std::string& bridge, const std::string& usbIds) {
  // The loop variable is a copy, so the bridge and USB ids are changed in that copy alone. A name
  // that matches no profile throws instead of yielding a disk with default settings.
  for (EmulatedProfile profile : EmulatedProfiles()) {
    if (profile.name != name) continue;
    profile.bridge = bridge;
    profile.usbIds = usbIds;
    return profile;
  }
  throw std::runtime_error("no emulated profile " + name);
}

class UsbBridgeMachine : public ::testing::Test {
 protected:
  UsbBridgeMachine()
      : machine_({Behind("ssd-solid-state", "sat12", "abcd:1234:0100"), Behind("hdd-rotating-media", "none", "46f4:0001:0000")}) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    // Failure throws because gtest's ASSERT macros cannot be used in a constructor.
    char pattern[] = "/tmp/ovixusb-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    state_ = pattern;
  }
  ~UsbBridgeMachine() override { std::filesystem::remove_all(state_); }

  // A command typed once only reads the bridge memory, so these runs leave the machine's alone.
  ProgramRun Tool(const std::vector<std::string>& arguments) { return machine_.Run(OVIX_CLI_TOOL, arguments); }

  EmulatedMachine machine_;
  std::filesystem::path state_;
};

TEST_F(UsbBridgeMachine, AProbeSendsIdentifyAloneAndIsRemembered) {
  const ProgramRun list = Tool({"list"});
  const std::vector<std::string> log = machine_.TakeLog();
  EXPECT_EQ(list.exitStatus, 0) << list.err;
  EXPECT_NE(list.out.find("usb abcd:1234 sat,12"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("usb 46f4:0001 none"), std::string::npos) << list.out;
  // Through either bridge nothing but IDENTIFY DEVICE (the probe's, then discovery's) and the access
  // check's CHECK POWER MODE reached a drive; the probe went through (16) before (12).
  const std::vector<std::string> ata = AtaCommands(log);
  // A line holds one cmd= value, so the two counts add up to the total only if no other command
  // was sent.
  EXPECT_EQ(CountContaining(ata, "cmd=EC") + CountContaining(ata, "cmd=E5"), ata.size()) << Joined(log);
  // Stops the test before log[0] is read from a log that is too short.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "ovixemu0 scsi op=85 result=refused") << Joined(log);
  // The sum covers both block sizes without fixing their order for this disk.
  EXPECT_EQ(CountContaining(log, "ovixemu1 scsi op=85 result=refused") +
                CountContaining(log, "ovixemu1 scsi op=A1 result=refused"),
            2u)
      << Joined(log);
  std::printf("probe at list: %zu ATA commands, %zu log lines\n", ata.size(), log.size());

  // watch keeps the answers in its state folder; the next round's discovery sends the bridge that
  // passes nothing nothing at all.
  const ProgramRun watch = Tool({"watch", "--once", "--state-dir", state_.string()});
  machine_.TakeLog();
  std::string memory;
  // A missing file leaves the text empty, so the two checks below fail and print what watch wrote
  // to stderr. At most 511 bytes are read.
  if (FILE* file = std::fopen((state_ / "usb-bridges").c_str(), "r")) {
    char buffer[512] = {};
    memory.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, file));
    std::fclose(file);
  }
  EXPECT_NE(memory.find("abcd:1234:0100 sat,12\n"), std::string::npos) << memory << watch.err;
  EXPECT_NE(memory.find("46f4:0001:0000 none\n"), std::string::npos) << memory << watch.err;
}

TEST_F(UsbBridgeMachine, ABridgeThatPassesNothingIsNamedInOneLine) {
  const ProgramRun show = Tool({"-d", "1", "show"});
  const std::vector<std::string> log = machine_.TakeLog();
  EXPECT_EQ(show.exitStatus, 2);
  EXPECT_EQ(show.out, "");
  EXPECT_NE(show.err.find("cannot be read: the USB bridge 46f4:0001 passes no ATA commands"), std::string::npos)
      << show.err;
  // Counting newlines also catches a message that lacks its closing one.
  EXPECT_EQ(std::count(show.err.begin(), show.err.end(), '\n'), 1) << show.err;
  // The probe's two refused blocks, and nothing after them.
  EXPECT_EQ(CountContaining(log, "ovixemu1"), 2u) << Joined(log);
}

TEST_F(UsbBridgeMachine, Sat12ReadsNoMoreThanSmartctlAndSaysWhatItLoses) {
  const ProgramRun show = Tool({"--device-type", "sat,12", "-d", "0", "show", "--json"});
  const std::vector<std::string> ours = AtaCommands(machine_.TakeLog());
  // Statuses up to 4 let the comparison go on; a higher one stops before its output is parsed.
  ASSERT_LE(show.exitStatus, 4) << show.err;
  // The key has to be proven present first: drive is const, and reading a missing key from a const
  // json object with [] is undefined.
  ASSERT_TRUE(nlohmann::json::parse(show.out).contains("usb_bridge")) << show.out;
  const nlohmann::json drive = nlohmann::json::parse(show.out);
  EXPECT_EQ(drive["usb_bridge"]["usb_id"], "abcd:1234");
  EXPECT_EQ(drive["usb_bridge"]["type"], "sat,12");
  EXPECT_EQ(drive["usb_bridge"]["type_from"], "--device-type");
  EXPECT_EQ(drive["usb_bridge"]["not_available"],
            nlohmann::json::array({"logs needing 48-bit commands are not available through sat,12"}));

  const ProgramRun smartctl = machine_.Run(OVIX_SMARTCTL, {"-d", "sat,12", "-a", "-j", EmulatedMachine::Device(0)});
  const std::vector<std::string> theirs = AtaCommands(machine_.TakeLog());
  const nlohmann::json reference = nlohmann::json::parse(smartctl.out);
  EXPECT_EQ(drive["model"], reference["model_name"]);
  EXPECT_EQ(drive["serial"], reference["serial_number"]);
  EXPECT_EQ(drive["firmware"], reference["firmware_version"]);
  const nlohmann::json& table = reference["ata_smart_attributes"]["table"];
  // Starts at 3 for the model, serial and firmware just compared; each attribute found in both
  // tables adds 4, so ten shared attributes give 43.
  std::size_t compared = 3;
  for (const nlohmann::json& attribute : drive["attributes"]) {
    for (const nlohmann::json& row : table) {
      // An attribute that smartctl does not list matches no row and is passed over, not reported
      // as a failure.
      if (row["id"] != attribute["id"]) continue;
      EXPECT_EQ(attribute["value"], row["value"]) << attribute["id"];
      EXPECT_EQ(attribute["worst"], row["worst"]) << attribute["id"];
      EXPECT_EQ(attribute["threshold"], row["thresh"]) << attribute["id"];
      EXPECT_EQ(attribute["raw"], row["raw"]["value"]) << attribute["id"];
      compared += 4;
    }
  }
  // Without this the loops would pass even if the two tables shared no attribute at all.
  EXPECT_GT(compared, 3u);
  // Compares the number of commands only; both lists are printed on failure to show where they
  // differ.
  EXPECT_LE(ours.size(), theirs.size()) << "ours:\n" << Joined(ours) << "smartctl:\n" << Joined(theirs);
  std::printf("sat,12 bridge: %zu values equal smartctl's; commands: ovixsmart show %zu, smartctl -a %zu\n",
              compared, ours.size(), theirs.size());
}

TEST(JmicronBridge, AReadThroughTheTunnelEqualsSmartctlsWithNoMoreCommands) {
  // Builds its own machine, since neither disk of the fixture sits behind this bridge.
  EmulatedMachine machine({Behind("hdd-rotating-media", "jmicron", "152d:2338:0100")});
  const ProgramRun show = machine.Run(OVIX_CLI_TOOL, {"--device-type", "jmicron,0", "-d", "0", "show", "--json"});
  const std::vector<std::string> oursLog = machine.TakeLog();
  const std::vector<std::string> ours = AtaCommands(oursLog);
  ASSERT_LE(show.exitStatus, 4) << show.err << Joined(oursLog);
  const nlohmann::json drive = nlohmann::json::parse(show.out);
  const ProgramRun smartctl = machine.Run(OVIX_SMARTCTL, {"-d", "usbjmicron,0", "-a", "-j", EmulatedMachine::Device(0)});
  const std::vector<std::string> theirsLog = machine.TakeLog();
  const std::vector<std::string> theirs = AtaCommands(theirsLog);
  const nlohmann::json reference = nlohmann::json::parse(smartctl.out);
  // Guards the lookups in the const reference below, and prints smartctl's output and log if the
  // tunnel gave it no table.
  ASSERT_TRUE(reference.contains("ata_smart_attributes")) << smartctl.out << Joined(theirsLog);
  EXPECT_EQ(drive["serial"], reference["serial_number"]);
  EXPECT_EQ(drive["smart_status"]["passed"], reference["smart_status"]["passed"]);
  // Counts the serial and the health verdict; each shared attribute adds 2, as only value and raw
  // are compared here.
  std::size_t compared = 2;
  for (const nlohmann::json& attribute : drive["attributes"]) {
    for (const nlohmann::json& row : reference["ata_smart_attributes"]["table"]) {
      if (row["id"] != attribute["id"]) continue;
      EXPECT_EQ(attribute["value"], row["value"]) << attribute["id"];
      EXPECT_EQ(attribute["raw"], row["raw"]["value"]) << attribute["id"];
      compared += 2;
    }
  }
  EXPECT_EQ(drive["usb_bridge"]["not_available"].size(), 3u) << drive["usb_bridge"];
  EXPECT_LE(ours.size(), theirs.size()) << "ours:\n" << Joined(ours) << "smartctl:\n" << Joined(theirs);
  std::printf("jmicron bridge: %zu values equal smartctl's; commands: ovixsmart show %zu, smartctl -a %zu\n", compared,
              ours.size(), theirs.size());
}

}  // namespace
}  // namespace ovix::emulator
