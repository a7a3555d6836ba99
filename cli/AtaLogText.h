// show --all's text of the drive's further logs: each decoded log as a table, or one line saying
// why it is not shown.
#pragma once

#include <functional>
#include <ostream>

#include "AtaLogSet.h"

namespace ovix::cli {

// The logs before the self-test logs (the directories and the extended error log), and those after
// them, in smartctl -x's order; `printSelfTests` prints the self-test logs between.
void PrintAtaLogs(const logs::AtaLogSet& logs, std::ostream& out, const std::function<void()>& printSelfTests);

}  // namespace ovix::cli
