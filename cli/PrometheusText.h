// The Prometheus text exposition format (version 0.0.4), as node_exporter's textfile collector
// reads it: metric families with HELP and TYPE once each, then their samples.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ovix::cli {

struct MetricSample {
  using LabelList = std::vector<std::pair<std::string, std::string>>;
  MetricSample(LabelList labels, std::int64_t value) : Labels(std::move(labels)), Value(value) {}
  // A whole number given by its decimal digits, for counters beyond 64 bits.
  MetricSample(LabelList labels, std::string digits) : Labels(std::move(labels)), Digits(std::move(digits)) {}

  LabelList Labels;  // values raw; escaped when written
  std::int64_t Value = 0;
  std::string Digits;  // when not empty, written instead of Value
};

struct MetricFamily {
  std::string Name;
  std::string Help;
  std::string Type;  // "gauge" or "counter"
  std::vector<MetricSample> Samples;
};

// Families without samples are left out.
std::string FormatExposition(const std::vector<MetricFamily>& families);

}  // namespace ovix::cli
