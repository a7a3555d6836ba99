// One simulated NVMe controller: answers the admin commands from its pages and logs, and runs a
// device self-test that moves on with each read of the self-test log.
#pragma once

#include "DeviceBackend.h"
#include "NvmeImage.h"

namespace ovix::platform {

class SimulatedNvme {
 public:
  explicit SimulatedNvme(const NvmeImage& image) : image_(image) {}

  bool OpenFails() const { return image_.Fails(NvmeProfileRequest::Open); }
  // Model, serial and firmware as discovery reads them (from Identify, trailing blanks removed).
  NvmeControllerInfo Info() const;
  // A refused request fails in the controller with the status a real one gives.
  NvmeReply Serve(const NvmeAdminRequest& request);

 private:
  NvmeReply ServeLog(const NvmeAdminRequest& request, const std::uint8_t* log, std::size_t size) const;
  NvmeReply ServeThreshold(const NvmeAdminRequest& request) const;
  NvmeReply ServeSelfTest(const NvmeAdminRequest& request);
  void AdvanceSelfTest();
  void FinishSelfTest(std::uint8_t result);

  NvmeImage image_;
  std::uint8_t runningCode_ = 0;  // the running test's code, 0 when none runs
  std::uint32_t readsShown_ = 0;
};

}  // namespace ovix::platform
