// list: every discovered drive with its identification, as a table or as JSON; the ATA drives by
// number, then the NVMe drives by name.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Commands.h"
#include "OvixPlatform.h"
#include "DriveText.h"
#include "JsonOutput.h"
#include "TextTable.h"

namespace ovix::cli {

int RunList(CommandContext& context) {
  DriveSession& session = context.session;
  OvixSmart& smart = session.Smart();

  if (context.options.Json) {
    // Without any drive the run fails before anything is printed, and its one document says why.
    if (session.NvmeDrives().empty()) session.RequireDrives();
    nlohmann::ordered_json drives = nlohmann::ordered_json::array();
    for (int number = 0; number < session.DriveCount(); ++number) {
      const OvixDriveInfo* drive = smart.GetDriveInfo(number);
      nlohmann::ordered_json entry = {{"drive", drive->Number}};
      if (const std::string os = ovix::platform::DeviceName(number); !os.empty()) entry["os_device"] = os;
      entry["model"] = ToUtf8(drive->Model);
      entry["serial"] = ToUtf8(drive->Serial);
      entry["firmware"] = ToUtf8(drive->Firmware);
      drives.push_back(entry);
    }
    for (const nvme::NvmeDrive& drive : session.NvmeDrives()) {
      nlohmann::ordered_json entry = {{"drive", drive.Name}, {"kind", "nvme"}};
      if (!drive.OsName.empty()) entry["os_device"] = ToUtf8(drive.OsName);
      entry["model"] = ToUtf8(drive.Model);
      entry["serial"] = ToUtf8(drive.Serial);
      entry["firmware"] = ToUtf8(drive.Firmware);
      drives.push_back(entry);
    }
    PrintJson(drives, context.out, context.outIsTerminal);
    context.out.flush();
    // NVMe drives listed while the ATA drives were refused: the list is the one document, and the
    // refusal is said on standard error and in the status.
    try {
      session.RequireAtaAccess();
    } catch (const CliError& error) {
      context.err << "ovixsmart: " << ForDisplayOsText(error.what()) << '\n';
      return error.Code();
    }
    return kExitOk;
  }

  if (session.NvmeDrives().empty()) session.RequireDrives();
  // The operating system's device beside the number, where drives have one.
  std::vector<std::string> osDevices;
  bool anyOsDevice = false;
  for (int number = 0; number < session.DriveCount(); ++number) {
    osDevices.push_back(ovix::platform::DeviceName(number));
    anyOsDevice |= !osDevices.back().empty();
  }
  for (const nvme::NvmeDrive& drive : session.NvmeDrives()) anyOsDevice |= !drive.OsName.empty();
  using Align = TextTable::Align;
  TextTable table(anyOsDevice ? std::vector<Align>{Align::Right, Align::Left, Align::Left, Align::Left, Align::Left}
                              : std::vector<Align>{Align::Right, Align::Left, Align::Left, Align::Left});
  std::vector<std::string> header = {"Drive", "Model", "Serial", "Firmware"};
  if (anyOsDevice) header.insert(header.begin() + 1, "Device");
  table.AddRow(header);
  for (int number = 0; number < session.DriveCount(); ++number) {
    const OvixDriveInfo* drive = smart.GetDriveInfo(number);
    std::vector<std::string> row = {std::to_string(drive->Number), ForDisplay(drive->Model),
                                    ForDisplay(drive->Serial), ForDisplay(drive->Firmware)};
    if (anyOsDevice) row.insert(row.begin() + 1, ForDisplayOsText(osDevices[number]));
    table.AddRow(row);
  }
  for (const nvme::NvmeDrive& drive : session.NvmeDrives()) {
    std::vector<std::string> row = {drive.Name, ForDisplay(drive.Model), ForDisplay(drive.Serial),
                                    ForDisplay(drive.Firmware)};
    if (anyOsDevice) row.insert(row.begin() + 1, drive.OsName.empty() ? "" : ForDisplayOsText(drive.OsName));
    table.AddRow(row);
  }
  table.Print(context.out);
  context.out.flush();
  session.RequireAtaAccess();
  return kExitOk;
}

}  // namespace ovix::cli
