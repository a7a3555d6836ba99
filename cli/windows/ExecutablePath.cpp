// The running program's file on Windows. Apart from the rest of the tool because it needs the
// real <windows.h>, whose names clash with the component's own OS-call layer.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <vector>

#include "ExecutablePath.h"

namespace ovix::cli {

std::filesystem::path ExecutablePath() {
  // Long paths can exceed MAX_PATH; the buffer grows until the name fits.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) return std::filesystem::path(std::wstring(buffer.data(), length));
  }
  return {};
}

}  // namespace ovix::cli
