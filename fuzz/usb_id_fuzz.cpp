// Fuzzes the reading of a USB id as sysfs reports it (idVendor, idProduct, bcdDevice): any bytes
// give a value or an error, and a value prints back as the digits it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "UsbBridgeType.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ovix::platform::UsbIdParse parsed = ovix::platform::ParseUsbId("idVendor", text);
  if (parsed.value.has_value() == !parsed.error.empty()) std::abort();
  if (parsed.value) {
    const std::string key = ovix::platform::UsbIdsKey({*parsed.value, *parsed.value, parsed.value});
    if (ovix::platform::ParseUsbId("idProduct", key.substr(5, 4)).value != parsed.value) std::abort();
  }
  return 0;
}
