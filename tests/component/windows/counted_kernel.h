// The real kernel32 behind the Windows drive backend, counted so that a test under Wine sees every
// handle it gave out closed again.
#pragma once

#include <cstdint>
#include <string>

#include "windows/KernelDeviceCalls.h"

namespace ovix::testing {

struct CountedKernel {
  platform::windows::KernelDeviceCalls real = platform::windows::RealKernelDeviceCalls();
  int opened = 0;
  int closed = 0;

  platform::windows::KernelDeviceCalls Calls() {
    platform::windows::KernelDeviceCalls kernel = real;
    kernel.Open = [this](const std::string& path, platform::windows::DeviceAccess access, std::uintptr_t& device) {
      const std::uint32_t error = real.Open(path, access, device);
      if (error == 0) ++opened;
      return error;
    };
    kernel.Close = [this](std::uintptr_t device) {
      ++closed;
      real.Close(device);
    };
    return kernel;
  }
};

}  // namespace ovix::testing
