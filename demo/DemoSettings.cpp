// Holds the demo's settings for the window, which is built by the framework and takes no arguments.
#include "DemoSettings.h"

namespace {

std::string& StoredWebPageAddress() {
  static std::string address = kDefaultWebPageAddress;
  return address;
}

}  // namespace

const std::string& WebPageAddress() { return StoredWebPageAddress(); }

void SetWebPageAddress(const std::string& address) { StoredWebPageAddress() = address; }
