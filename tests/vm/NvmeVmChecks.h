// The NVMe checks of the VM test, apart from the ATA ones.
#pragma once

#include <functional>
#include <string>

namespace ovix::vmtest {

using CheckFn = std::function<void(bool ok, const std::string& what, const std::string& detail)>;

// Compares the NVMe results in `dir` (nothing when the VM had no NVMe controller).
void CheckNvme(const std::string& dir, const CheckFn& check);

}  // namespace ovix::vmtest
