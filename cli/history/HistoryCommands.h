// The history commands (built where the history store is), and the period view they share.
#pragma once

#include "Commands.h"
#include "HistoryQuery.h"

namespace ovix::cli {

int RunRecord(CommandContext& context);
int RunHistory(CommandContext& context);
int RunAck(CommandContext& context);
int RunImportSmartd(CommandContext& context);

// A drive's history over the period the options give (--since, --until, --attr), with the rows
// the table shows: every field that changed, or the fields --attr named.
struct HistoryView {
  history::Seconds Since = 0;
  history::Seconds Until = 0;
  history::DriveHistory History;
  std::vector<history::FieldSummary> Rows;
};
HistoryView LoadHistoryView(const history::HistoryStore& store, const history::StoredDrive& drive,
                            const Options& options, history::Seconds now);

}  // namespace ovix::cli
