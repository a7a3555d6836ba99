// The self-test log check of the VM test: after `selftest short`, what `show --all --json` reads
// from the SMART self-test log equals smartctl's entries.
#pragma once

#include <string>

#include "NvmeVmChecks.h"

namespace ovix::vmtest {

// Compares ovix-show-all-N.json with smartctl-selftest-N.json in `dir` for drive `n`.
void CheckSelfTestLog(const std::string& dir, int n, const std::string& label, const CheckFn& check);

}  // namespace ovix::vmtest
