// Writes metric families in the Prometheus text exposition format.
#include "PrometheusText.h"

#include "DriveText.h"

namespace ovix::cli {

namespace {

// Builds the whole exposition as one string, family by family in the order given. Label values
// pass through EscapeLabelValue, while names, help texts and types are written as they are, so
// callers must supply them in valid form.
std::string FormatLabels(const MetricSample& sample) {
  if (sample.Labels.empty()) return "";
  std::string text = "{";
  for (std::size_t i = 0; i < sample.Labels.size(); ++i) {
    if (i > 0) text += ",";
    text += sample.Labels[i].first + "=\"" + EscapeLabelValue(sample.Labels[i].second) + "\"";
  }
  return text + "}";
}

}  // namespace

std::string FormatExposition(const std::vector<MetricFamily>& families) {
  std::string text;
  for (const MetricFamily& family : families) {
    if (family.Samples.empty()) continue;
    text += "# HELP " + family.Name + " " + family.Help + "\n";
    text += "# TYPE " + family.Name + " " + family.Type + "\n";
    for (const MetricSample& sample : family.Samples) {
      // A sample without labels gets no braces at all. Digits takes precedence over Value, so a
      // sample built from an empty digit string prints 0.
      text += family.Name + FormatLabels(sample) + " " + (sample.Digits.empty() ? std::to_string(sample.Value) : sample.Digits) + "\n";
    }
  }
  return text;
}

}  // namespace ovix::cli
