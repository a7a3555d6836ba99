// Writes one prefixed, sanitised line per call and flushes it at once for
// journald.
#include "WatchLog.h"

#include "DriveText.h"

namespace ovix::cli {

namespace {

constexpr int kDebug = 7;

}  // namespace

void WatchLog::Write(int priority, const std::string &text) {
  if (priority >= kDebug && !verbose_) return;
  out_ << '<' << priority << '>' << ForDisplay(text) << '\n';
  out_.flush();
}

}  // namespace ovix::cli
