// One simulated NVMe controller: answers the admin commands of a health read from its pages.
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
  // A refused request fails in the controller, as an Invalid Field in Command would.
  NvmeReply Serve(NvmeAdminRequest request) const;

 private:
  NvmeImage image_;
};

}  // namespace ovix::platform
