// A scoped cap on the size of files this process may write, so that a write fails part-way with
// EFBIG (the SIGXFSZ that would end the process is ignored while the cap is in force). POSIX
// only: Windows has no such cap.
#pragma once
#ifndef _WIN32

#include <sys/resource.h>

#include <csignal>

namespace ovix::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace ovix::testing

#endif  // _WIN32
