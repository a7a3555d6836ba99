// list: every discovered drive with its identification, as a table or as JSON.
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "DriveText.h"
#include "JsonOutput.h"
#include "TextTable.h"

namespace ovix::cli {

int RunList(CommandContext& context) {
  DriveSession& session = context.session;
  OvixSmart& smart = session.Smart();

  if (context.options.Json) {
    nlohmann::ordered_json drives = nlohmann::ordered_json::array();
    for (int number = 0; number < session.DriveCount(); ++number) {
      const OvixDriveInfo* drive = smart.GetDriveInfo(number);
      drives.push_back({{"drive", drive->Number},
                        {"model", ToUtf8(drive->Model)},
                        {"serial", ToUtf8(drive->Serial)},
                        {"firmware", ToUtf8(drive->Firmware)}});
    }
    // A script reads an empty list as such; the status still says that nothing was found.
    PrintJson(drives, context.out, context.outIsTerminal);
    context.out.flush();
    session.RequireDrives();
    return kExitOk;
  }

  session.RequireDrives();
  using Align = TextTable::Align;
  TextTable table({Align::Right, Align::Left, Align::Left, Align::Left});
  table.AddRow({"Drive", "Model", "Serial", "Firmware"});
  for (int number = 0; number < session.DriveCount(); ++number) {
    const OvixDriveInfo* drive = smart.GetDriveInfo(number);
    table.AddRow({std::to_string(drive->Number), ForDisplay(drive->Model), ForDisplay(drive->Serial),
                  ForDisplay(drive->Firmware)});
  }
  table.Print(context.out);
  return kExitOk;
}

}  // namespace ovix::cli
