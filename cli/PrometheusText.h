// The Prometheus text exposition format (version 0.0.4), as node_exporter's textfile collector
// reads it: metric families with HELP and TYPE once each, then their samples.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ovix::cli {

struct MetricSample {
  std::vector<std::pair<std::string, std::string>> Labels;  // values raw; escaped when written
  std::int64_t Value = 0;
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
