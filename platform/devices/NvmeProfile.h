// Reads an NVMe drive profile (a JSON object with "kind": "nvme") into a simulated controller.
#pragma once

#include "NvmeImage.h"
#include "ProfileFields.h"

namespace ovix::platform {

// Throws ProfileError naming the place in the profile and the problem.
NvmeImage ParseNvmeProfile(const Json& profile);

}  // namespace ovix::platform
