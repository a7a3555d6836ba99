// Health reasons with their evidence as JSON: the attribute, the status answer, the self-test
// status, the accepted raw value, the warning limit, or the NVMe field.
#include "HealthJson.h"

#include "DriveText.h"

namespace ovix::cli {

namespace {

using Json = nlohmann::ordered_json;

Json AttributeJson(const health::AttributeReading& a) {
  return {{"id", a.Id},       {"name", ToUtf8(a.Name)}, {"value", a.Value}, {"worst", a.Worst},
          {"threshold", a.Threshold}, {"raw", a.Raw},   {"pre_fail", a.PreFail}};
}

Json NvmeEvidenceJson(const health::NvmeEvidence& e) {
  // A missing limit is written as null, so the key is there either way, unlike the optional
  // evidence in ReasonJson, whose keys are left out.
  return {{"field", std::string(e.Field)}, {"value", e.Value}, {"limit", e.Limit ? Json(*e.Limit) : Json(nullptr)}};
}

// Starts with the three keys every reason has, then appends the evidence present. The tests are
// independent, so one reason can carry several kinds, in the order tested.
Json ReasonJson(const health::HealthReason& reason) {
  Json json = {{"rule", health::RuleName(reason.Rule)},
               {"level", health::LevelName(reason.Level)},
               {"text", ToUtf8(reason.Text)}};
  if (reason.Attribute) json["attribute"] = AttributeJson(*reason.Attribute);
  if (reason.Status) json["smart_status"] = {{"lba_mid", reason.Status->LbaMid}, {"lba_high", reason.Status->LbaHigh}};
  // This tests presence, not value: a status of 0 is still written.
  if (reason.SelfTestStatus) json["self_test_status"] = *reason.SelfTestStatus;
  if (reason.AcceptedRaw) json["accepted_raw"] = *reason.AcceptedRaw;
  if (reason.WarningLimit) json["warning_limit"] = *reason.WarningLimit;
  if (reason.Nvme) json["nvme"] = NvmeEvidenceJson(*reason.Nvme);
  return json;
}

}  // namespace

Json HealthJson(const health::HealthAssessment& assessment) {
  // A default Json is null; starting from an array makes an assessment without reasons print []
  // there. The reasons keep their order.
  Json reasons = Json::array();
  for (const health::HealthReason& reason : assessment.Reasons) reasons.push_back(ReasonJson(reason));
  return {{"level", health::LevelName(assessment.Level)}, {"reasons", reasons}};
}

}  // namespace ovix::cli
