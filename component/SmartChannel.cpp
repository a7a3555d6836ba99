// The command channel: opening a drive's device and sending single ATA requests through the
// S.M.A.R.T. pass-through. Nothing here keeps state; every request takes and frees its own pages.
#include "SmartChannel.h"

#include <string>
#include <cstring>

#include "OvixSmartHost.h"
#include "OvixSmartU.h"

namespace {

constexpr DWORD kWin9xFamilyBit = 0x80000000u;
constexpr BYTE kMasterDevice = 0xA0;
constexpr BYTE kSlaveSelect = 0x10;
constexpr char kWin9xSmartDevice[] = "\\\\.\\SMARTVSD";

// One page-allocator block, given back on every path out of a request.
class PageBlock {
 public:
  explicit PageBlock(SIZE_T size) : data_(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {
    if (data_ != nullptr) std::memset(data_, 0, size);
  }
  ~PageBlock() {
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  }
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;
  bool Obtained() const { return data_ != nullptr; }
  template <typename Record>
  Record* As() const {
    return static_cast<Record*>(data_);
  }

 private:
  void* data_;
};

// Even drive numbers are the master, odd ones the slave of their channel.
BYTE DeviceHeadFor(int drive) { return (drive & 1) != 0 ? (kMasterDevice | kSlaveSelect) : kMasterDevice; }

}  // namespace

bool IsWin9xFamily() { return (GetVersion() & kWin9xFamilyBit) != 0; }

HANDLE OpenDriveOfFamily(int drive, bool win9x) {
  const std::string path = win9x ? std::string(kWin9xSmartDevice) : OvixDevicePath(drive);
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

HANDLE OpenDrive(int Drive) { return OpenDriveOfFamily(Drive, IsWin9xFamily()); }

bool SendSmartRequest(HANDLE device, int drive, const SmartRequest& request, void* result, DWORD resultLength) {
  // One byte beyond each length, as the driver records carry a one-byte data placeholder.
  PageBlock in(sizeof(SENDCMDINPARAMS));
  PageBlock out(request.OutLength + 1);
  if (!in.Obtained() || !out.Obtained()) return false;

  auto* params = in.As<SENDCMDINPARAMS>();
  params->cBufferSize = request.BufferSize;
  params->irDriveRegs.bFeaturesReg = request.Features;
  params->irDriveRegs.bSectorCountReg = request.SectorCount;
  params->irDriveRegs.bSectorNumberReg = request.SectorNumber;
  params->irDriveRegs.bCylLowReg = request.CylLow;
  params->irDriveRegs.bCylHighReg = request.CylHigh;
  params->irDriveRegs.bDriveHeadReg = DeviceHeadFor(drive);
  params->irDriveRegs.bCommandReg = request.Command;
  params->bDriveNumber = static_cast<BYTE>(drive);

  DWORD returned = 0;
  if (!DeviceIoControl(device, request.ControlCode, params, SENDCMDINPARAMS_REQUEST_LENGTH, out.As<void>(),
                       request.OutLength, &returned, nullptr)) {
    return false;
  }
  if (resultLength > 0) std::memcpy(result, out.As<SENDCMDOUTPARAMS>()->bBuffer, resultLength);
  return true;
}

bool OvixSmart::SmartEnable(void* Device, int Drive) {
  return SendSmartRequest(Device, Drive, kEnableRequest, nullptr, 0);
}

namespace {

// Only Cylinder Low tells the two answers apart; Cylinder High is not needed for it.
std::uint8_t StatusResult(const IDEREGS& answer) { return answer.bCylLowReg == SMART_CYL_LOW ? 1 : 2; }

}  // namespace

std::uint8_t OvixSmart::GetSmartStatus(void* Device, int Drive) {
  IDEREGS answer{};
  if (!SendSmartRequest(Device, Drive, kStatusRequest, &answer, sizeof(answer))) return 0;
  return StatusResult(answer);
}

std::uint8_t OvixSmart::RequestSmartStatus(void* Device, int Drive) {
  FLastSmartStatus = OvixSmartStatusAnswer{};
  IDEREGS answer{};
  if (!SendSmartRequest(Device, Drive, kStatusRequest, &answer, sizeof(answer))) return 0;
  FLastSmartStatus = {true,
                      answer.bFeaturesReg,
                      answer.bSectorCountReg,
                      answer.bSectorNumberReg,
                      answer.bCylLowReg,
                      answer.bCylHighReg,
                      answer.bDriveHeadReg,
                      answer.bCommandReg};
  return StatusResult(answer);
}

bool OvixSmart::GetSmartValues(void* Device, unsigned char Drive, OvixSmartReport* Report) {
  static_assert(sizeof(OvixSmartReport) == kSectorBytes);
  return SendSmartRequest(Device, Drive, kReadDataRequest, Report, kSectorBytes);
}

bool OvixSmart::GetSmartLimits(void* Device, unsigned char Drive, OvixSmartLimits* Limits) {
  static_assert(sizeof(OvixSmartLimits) == kSectorBytes);
  return SendSmartRequest(Device, Drive, kReadThresholdsRequest, Limits, kSectorBytes);
}

bool OvixSmart::GetSmartLog(void* Device, unsigned char Drive, OvixSmartLog* Log) {
  static_assert(sizeof(OvixSmartLog) == kSectorBytes);
  return SendSmartRequest(Device, Drive, kReadLogRequest, Log, kSectorBytes);
}

bool OvixSmart::EnableSmart(void* Device, int Drive, bool Win9x) {
  if (RequestSmartStatus(Device, Drive) != 0) return true;
  SmartEnable(Device, Drive);
  // The NT drivers accept requests after ENABLE whether or not it was answered; the 9x driver
  // must be seen to answer again.
  if (!Win9x) return true;
  return RequestSmartStatus(Device, Drive) != 0;
}
