// show: identification, state and the 30-slot attribute table of one drive, as text or JSON,
// with the attributes that fail the warning or the limit test marked.
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "DriveSnapshot.h"
#include "DriveText.h"
#include "JsonOutput.h"
#include "TextTable.h"

namespace ovix::cli {

namespace {

const char* YesNo(bool value) { return value ? "yes" : "no"; }

std::string Mark(const SlotVerdict& verdict) {
  if (verdict.BelowWarning && verdict.BelowLimit) return "warning, FAILING";
  if (verdict.BelowLimit) return "FAILING";
  if (verdict.BelowWarning) return "warning";
  return "";
}

int CountSlots(const DriveSnapshot& snapshot, bool SlotVerdict::*field) {
  int count = 0;
  for (const AttributeRow& row : snapshot.Slots) count += (row.Verdict.*field) ? 1 : 0;
  return count;
}

std::string Attributes(int count) { return std::to_string(count) + (count == 1 ? " attribute" : " attributes"); }

std::string HealthLine(const DriveSnapshot& snapshot) {
  const int limits = CountSlots(snapshot, &SlotVerdict::BelowLimit);
  const int warnings = CountSlots(snapshot, &SlotVerdict::BelowWarning);
  if (limits > 0) return "failing (" + Attributes(limits) + " below the drive's threshold)";
  if (warnings > 0) {
    return "warning (" + Attributes(warnings) + " below the warning limit " + std::to_string(snapshot.WarningLimit) + ")";
  }
  return "ok";
}

void PrintText(const DriveSnapshot& s, std::ostream& out) {
  using Align = TextTable::Align;
  TextTable facts({Align::Left, Align::Left});
  facts.AddRow({"Drive:", std::to_string(s.Number)});
  facts.AddRow({"Model:", ForDisplay(s.Model)});
  facts.AddRow({"Serial:", ForDisplay(s.Serial)});
  facts.AddRow({"Firmware:", ForDisplay(s.Firmware)});
  facts.AddRow({"Temperature:", s.Temperature ? std::to_string(*s.Temperature) + " °C" : "not reported"});
  facts.AddRow({"Revision:", std::to_string(s.Revision)});
  facts.AddRow({"Full range:", s.FullRange ? "yes (values scaled from 1..253 to 0..100 for the tests)" : "no"});
  facts.AddRow({"Error count:", s.ErrorCount ? std::to_string(*s.ErrorCount) : "no error logging"});
  facts.AddRow({"Self-tests:", std::string("short/extended ") + YesNo(s.SelfTestShortExtended) + ", conveyance " +
                                   YesNo(s.SelfTestConveyance) + ", selective " + YesNo(s.SelfTestSelective)});
  facts.AddRow({"Warning limit:", std::to_string(s.WarningLimit)});
  facts.Print(out);
  out << '\n';

  TextTable table({Align::Right, Align::Right, Align::Left, Align::Right, Align::Right, Align::Right, Align::Left,
                   Align::Right, Align::Left});
  table.AddRow({"Slot", "ID", "Name", "Value", "Worst", "Limit", "Type", "Raw", "Mark"});
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const OvixSmartValueInfo& info = s.Slots[slot].Info;
    if (info.Id == 0) {
      table.AddRow({std::to_string(slot), "-"});
      continue;
    }
    table.AddRow({std::to_string(slot), std::to_string(info.Id), ForDisplay(info.Name), std::to_string(info.Value),
                  std::to_string(info.Worst), std::to_string(info.Limit), info.PreFail ? "Pre-fail" : "Old age",
                  std::to_string(info.Raw), Mark(s.Slots[slot].Verdict)});
  }
  table.Print(out);
  out << '\n' << "Health: " << HealthLine(s) << '\n';
}

void PrintJson(const DriveSnapshot& s, std::ostream& out) {
  nlohmann::ordered_json attributes = nlohmann::ordered_json::array();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const OvixSmartValueInfo& info = s.Slots[slot].Info;
    if (info.Id == 0) continue;
    attributes.push_back({{"slot", slot},
                          {"id", info.Id},
                          {"name", ToUtf8(info.Name)},
                          {"value", info.Value},
                          {"worst", info.Worst},
                          {"limit", info.Limit},
                          {"raw", info.Raw},
                          {"pre_fail", info.PreFail},
                          {"below_warning", s.Slots[slot].Verdict.BelowWarning},
                          {"below_limit", s.Slots[slot].Verdict.BelowLimit}});
  }
  const nlohmann::ordered_json drive = {
      {"drive", s.Number},
      {"model", ToUtf8(s.Model)},
      {"serial", ToUtf8(s.Serial)},
      {"firmware", ToUtf8(s.Firmware)},
      {"temperature_celsius", s.Temperature ? nlohmann::ordered_json(*s.Temperature) : nlohmann::ordered_json(nullptr)},
      {"revision", s.Revision},
      {"full_range", s.FullRange},
      {"error_count", s.ErrorCount ? nlohmann::ordered_json(*s.ErrorCount) : nlohmann::ordered_json(nullptr)},
      {"selftest_support",
       {{"short_extended", s.SelfTestShortExtended},
        {"conveyance", s.SelfTestConveyance},
        {"selective", s.SelfTestSelective}}},
      {"warning_limit", s.WarningLimit},
      {"health", HealthWord(s.Verdicts)},
      {"attributes", attributes},
  };
  out << JsonText(drive);
}

}  // namespace

int RunShow(CommandContext& context) {
  context.session.SelectDrive(context.options.Drive);
  const Evaluation evaluation = context.session.Evaluate();
  const DriveSnapshot snapshot = TakeSnapshot(context.session, evaluation);
  if (context.options.Json) {
    PrintJson(snapshot, context.out);
  } else {
    PrintText(snapshot, context.out);
  }
  return evaluation.HealthStatus();
}

}  // namespace ovix::cli
