// list: every discovered drive with its identification, as a table or as JSON; the ATA drives by
// number, then the NVMe drives by name.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Commands.h"
#include "DriveText.h"
#include "JsonOutput.h"
#include "TextTable.h"
#include "UsbBridgeFacts.h"

namespace ovix::cli {

int RunList(CommandContext& context) {
  ToolDrives& found = context.drives;
  // ATA drives refused to us are not listed: the run says so instead.
  found.AtaAccessDenied();

  if (context.options.Json) {
    // Without any drive the run fails before anything is printed; its document is an empty list.
    if (found.NvmeDrives().empty()) found.RequireDrives();
    nlohmann::ordered_json drives = nlohmann::ordered_json::array();
    for (int number = 0; number < found.DriveCount(); ++number) {
      const drives::DriveEntry& drive = found.Entry(number);
      nlohmann::ordered_json entry = {{"drive", number}};
      if (!drive.OsDevice.empty()) entry["os_device"] = drive.OsDevice;
      entry["model"] = ToUtf8(drive.Model);
      entry["serial"] = ToUtf8(drive.Serial);
      entry["firmware"] = ToUtf8(drive.Firmware);
      if (const std::optional<BridgeFacts> bridge = BridgeFactsOf(found.Set(), drive.Id)) {
        entry["usb_bridge"] = BridgeJson(*bridge);
      }
      drives.push_back(entry);
    }
    for (const nvme::NvmeDrive& drive : found.NvmeDrives()) {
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
      found.RequireAtaAccess();
    } catch (const CliError& error) {
      context.err << "ovixsmart: " << ForDisplayOsText(error.what()) << '\n';
      return error.Code();
    }
    return kExitOk;
  }

  if (found.NvmeDrives().empty()) found.RequireDrives();
  // The operating system's device beside the number, where drives have one.
  std::vector<std::string> osDevices;
  bool anyOsDevice = false;
  for (int number = 0; number < found.DriveCount(); ++number) {
    osDevices.push_back(found.Entry(number).OsDevice);
    anyOsDevice |= !osDevices.back().empty();
  }
  for (const nvme::NvmeDrive& drive : found.NvmeDrives()) anyOsDevice |= !drive.OsName.empty();
  // The bridge and its type beside the drives behind USB; the column only where there is one.
  std::vector<std::string> bridges;
  bool anyBridge = false;
  for (int number = 0; number < found.DriveCount(); ++number) {
    const std::optional<BridgeFacts> bridge = BridgeFactsOf(found.Set(), found.Entry(number).Id);
    bridges.push_back(bridge ? BridgeListText(bridge->Transport) : std::string());
    anyBridge |= bridge.has_value();
  }
  using Align = TextTable::Align;
  std::vector<Align> aligns = {Align::Right, Align::Left, Align::Left, Align::Left};
  if (anyOsDevice) aligns.push_back(Align::Left);
  if (anyBridge) aligns.push_back(Align::Left);
  TextTable table(aligns);
  std::vector<std::string> header = {"Drive", "Model", "Serial", "Firmware"};
  if (anyOsDevice) header.insert(header.begin() + 1, "Device");
  if (anyBridge) header.push_back("Bridge");
  table.AddRow(header);
  for (int number = 0; number < found.DriveCount(); ++number) {
    const drives::DriveEntry& drive = found.Entry(number);
    std::vector<std::string> row = {std::to_string(number), ForDisplay(drive.Model), ForDisplay(drive.Serial),
                                    ForDisplay(drive.Firmware)};
    if (anyOsDevice) row.insert(row.begin() + 1, ForDisplayOsText(osDevices[number]));
    if (anyBridge) row.push_back(bridges[number]);
    table.AddRow(row);
  }
  for (const nvme::NvmeDrive& drive : found.NvmeDrives()) {
    std::vector<std::string> row = {drive.Name, ForDisplay(drive.Model), ForDisplay(drive.Serial),
                                    ForDisplay(drive.Firmware)};
    if (anyOsDevice) row.insert(row.begin() + 1, drive.OsName.empty() ? "" : ForDisplayOsText(drive.OsName));
    if (anyBridge) row.push_back("");
    table.AddRow(row);
  }
  table.Print(context.out);
  context.out.flush();
  found.RequireAtaAccess();
  return kExitOk;
}

}  // namespace ovix::cli
