// The words of each admin command in the one table: what the controller is asked, checked against
// the command layouts (Get Log Page's dword count split over cdw10 and cdw11, its offset in cdw12).
#include <gtest/gtest.h>

#include "NvmeAdminCommands.h"

namespace {

using namespace ovix::platform;

TEST(NvmeAdminCommands, EachRequestsWords) {
  struct Case {
    const char* name;
    NvmeAdminRequest request;
    NvmeCommandWords words;
  };
  const Case kCases[] = {
      {"identify", NvmeAdminRequest::IdentifyController, {0x06, 0, 0x00000001, 0, 0, 0, 4096}},
      {"health", NvmeAdminRequest::HealthLog, {0x02, 0xFFFFFFFF, 0x007F0002, 0, 0, 0, 512}},
      {"error log, one entry", NvmeLogRequest(NvmeAdminKind::ErrorLog, 0, 64), {0x02, 0xFFFFFFFF, 0x000F0001, 0, 0, 0, 64}},
      {"error log, second part", NvmeLogRequest(NvmeAdminKind::ErrorLog, 4096, 4096),
       {0x02, 0xFFFFFFFF, 0x03FF0001, 0, 4096, 0, 4096}},
      // 0x40000 dwords: the count less one no longer fits in cdw10's 16 bits and goes on in cdw11.
      {"a log past 16 bits of dwords", NvmeLogRequest(NvmeAdminKind::ErrorLog, 0, 0x100000),
       {0x02, 0xFFFFFFFF, 0xFFFF0001, 0x3, 0, 0, 0x100000}},
      {"self-test log", NvmeLogRequest(NvmeAdminKind::SelfTestLog, 0, 0), {0x02, 0xFFFFFFFF, 0x008C0006, 0, 0, 0, 564}},
      {"over threshold", NvmeTemperatureThresholdRequest(kNvmeOverTemperatureSelect), {0x0A, 0, 0x04, 0, 0, 0, 0}},
      {"under threshold", NvmeTemperatureThresholdRequest(kNvmeUnderTemperatureSelect),
       {0x0A, 0, 0x04, 0x00100000, 0, 0, 0}},
      {"short test", NvmeSelfTestRequest(kNvmeSelfTestShort), {0x14, 0xFFFFFFFF, 0x1, 0, 0, 0, 0}},
      {"extended test", NvmeSelfTestRequest(kNvmeSelfTestExtended), {0x14, 0xFFFFFFFF, 0x2, 0, 0, 0, 0}},
      {"abort", NvmeSelfTestRequest(kNvmeSelfTestAbort), {0x14, 0xFFFFFFFF, 0xF, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    const NvmeCommandWords w = NvmeCommandWordsOf(c.request);
    EXPECT_EQ(w.opcode, c.words.opcode) << c.name;
    EXPECT_EQ(w.nsid, c.words.nsid) << c.name;
    EXPECT_EQ(w.cdw10, c.words.cdw10) << c.name;
    EXPECT_EQ(w.cdw11, c.words.cdw11) << c.name;
    EXPECT_EQ(w.cdw12, c.words.cdw12) << c.name;
    EXPECT_EQ(w.cdw13, c.words.cdw13) << c.name;
    EXPECT_EQ(w.dataLength, c.words.dataLength) << c.name;
  }
}

}  // namespace
