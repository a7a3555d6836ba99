// --plot: a drive's temperature and failure counters over a period on one SVG page, with the
// self-test results and the verdict's changes marked. Plain SVG 1.1, which browsers show.
#pragma once

#include <functional>
#include <string>

#include "HistoryCommands.h"

namespace ovix::cli {

using FieldLabeller = std::function<std::string(int field)>;
using FieldDecoder = std::function<std::uint64_t(int field, std::uint64_t raw)>;

std::string DrawHistory(const HistoryView& view, const FieldLabeller& label, const FieldDecoder& decode);

// Whether a field is drawn among the failure counters.
bool IsPlottedCounter(int field);

}  // namespace ovix::cli
