// Fuzzes the drive-profile reader: any bytes give a drive image or a ProfileError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DriveProfile.h"
#include "ProfileFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    ovix::platform::ParseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ovix::platform::ProfileError&) {
  }
  return 0;
}
