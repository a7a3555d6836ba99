// Test helpers that speak the SMART pass-through records: build a request, send it through
// DeviceIoControl, and look at the result record.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AtaSectors.h"
#include "SmartIoctl.h"
#include "WinApi.h"

namespace ovix::testing {

// The task file registers of one request. The defaults form a SMART command with its cylinder
// signature in place, so the builders below set only what differs from that.
struct AtaRegisters {
  BYTE features = 0;
  BYTE sectorCount = 0;
  BYTE sectorNumber = 0;
  BYTE cylLow = SMART_CYL_LOW;
  BYTE cylHigh = SMART_CYL_HI;
  BYTE driveHead = 0xA0;
  BYTE command = ATA_SMART_COMMAND;
};

// Enough for SMART commands that are told apart by the features register alone, such as reading
// the data or returning the status.
inline AtaRegisters SmartRegisters(BYTE features) {
  AtaRegisters registers;
  registers.features = features;
  return registers;
}

// IDENTIFY DEVICE is not a SMART command, so the command is replaced and the signature in the
// cylinder registers is cleared.
inline AtaRegisters IdentifyRegisters() {
  AtaRegisters registers;
  registers.sectorCount = 1;
  registers.sectorNumber = 1;
  registers.cylLow = 0;
  registers.cylHigh = 0;
  registers.command = ATA_IDENTIFY_DEVICE;
  return registers;
}

// The log address travels in the sector number register and the number of sectors to read in the
// sector count register.
inline AtaRegisters ReadLogRegisters(BYTE address, BYTE count = 1) {
  AtaRegisters registers = SmartRegisters(SMART_READ_LOG);
  registers.sectorNumber = address;
  registers.sectorCount = count;
  return registers;
}

// The subcommand that selects the self-test travels in the sector number register.
inline AtaRegisters ExecuteRegisters(BYTE subcommand) {
  AtaRegisters registers = SmartRegisters(SMART_EXECUTE_OFFLINE_IMMEDIATE);
  registers.sectorCount = 1;
  registers.sectorNumber = subcommand;
  return registers;
}

// 16 bytes of header and 512 of data make 528. The header length constant is used because sizeof
// the record would also count its bBuffer placeholder.
constexpr DWORD kSectorResultLength = SENDCMDOUTPARAMS_HEADER_LENGTH + 512;
// 16 bytes of header and the 8 register bytes make 24.
constexpr DWORD kStatusResultLength = SENDCMDOUTPARAMS_HEADER_LENGTH + sizeof(IDEREGS);

// The outcome of one request. The buffer keeps the length that was asked for, also when fewer
// bytes came back, so check returned before relying on a part of it.
struct SmartCall {
  BOOL ok = FALSE;
  DWORD error = 0;  // GetLastError after a failed call
  DWORD returned = 0;
  std::vector<BYTE> out;

  // Needs a request with room for at least the 16 header bytes; the copy does not check this.
  SENDCMDOUTPARAMS Header() const {
    SENDCMDOUTPARAMS header{};
    std::memcpy(&header, out.data(), SENDCMDOUTPARAMS_HEADER_LENGTH);
    return header;
  }
  // Reads the 512 bytes behind the header, so the request must have been sent with an output
  // length of 528 or more.
  platform::AtaSector Sector() const {
    platform::AtaSector sector{};
    std::memcpy(sector.data(), out.data() + SENDCMDOUTPARAMS_HEADER_LENGTH, sector.size());
    return sector;
  }
  // Reads the returned registers from the place where a sector would start; needs an output length
  // of 24 or more.
  IDEREGS Registers() const {
    IDEREGS registers{};
    std::memcpy(&registers, out.data() + SENDCMDOUTPARAMS_HEADER_LENGTH, sizeof registers);
    return registers;
  }
};

// Sends one request as the component does: a zeroed 32-byte record with the registers set.
inline SmartCall SendRequest(HANDLE device, DWORD controlCode, const AtaRegisters& registers, DWORD outLength,
                             BYTE driveNumber = 0, DWORD inLength = SENDCMDINPARAMS_REQUEST_LENGTH) {
  // Never smaller than the whole record, so the copy below fits even when a test announces a
  // shorter input such as 31 bytes. Only inLength tells the call how much is there.
  std::vector<BYTE> in(std::max<DWORD>(inLength, sizeof(SENDCMDINPARAMS)), 0);
  SENDCMDINPARAMS params{};
  // Only the receive call brings back a sector, so the other control codes announce no data.
  params.cBufferSize = controlCode == SMART_RCV_DRIVE_DATA ? 512 : 0;
  params.irDriveRegs = {registers.features, registers.sectorCount, registers.sectorNumber, registers.cylLow,
                        registers.cylHigh,  registers.driveHead,   registers.command,      0};
  params.bDriveNumber = driveNumber;
  std::memcpy(in.data(), &params, sizeof params);
  SmartCall call;
  // At least one byte, so the call gets a real pointer even for an output length of 0.
  call.out.assign(std::max<DWORD>(outLength, 1), 0);
  // Cleared first, so a failure that sets no error shows as ERROR_SUCCESS and not as an older
  // code.
  SetLastError(ERROR_SUCCESS);
  call.ok =
      DeviceIoControl(device, controlCode, in.data(), inLength, call.out.data(), outLength, &call.returned, nullptr);
  // Read directly after the call, before anything else can change the thread's last error.
  call.error = call.ok ? ERROR_SUCCESS : GetLastError();
  return call;
}

inline SmartCall SendData(HANDLE device, const AtaRegisters& registers, BYTE driveNumber = 0) {
  return SendRequest(device, SMART_RCV_DRIVE_DATA, registers, kSectorResultLength, driveNumber);
}

// Only the status command returns registers and gets room for 24 bytes; the others get the 16
// header bytes.
inline SmartCall SendCommand(HANDLE device, const AtaRegisters& registers, BYTE driveNumber = 0) {
  return SendRequest(device, SMART_SEND_DRIVE_COMMAND, registers,
                     registers.features == SMART_RETURN_STATUS ? kStatusResultLength : SENDCMDOUTPARAMS_HEADER_LENGTH,
                     driveNumber);
}

inline HANDLE OpenDevice(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// Closes a device handle when the test leaves its scope, whatever it asserted on the way.
class OpenedDevice {
 public:
  explicit OpenedDevice(const std::string& path) : handle_(OpenDevice(path)) {}
  ~OpenedDevice() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  OpenedDevice(const OpenedDevice&) = delete;
  OpenedDevice& operator=(const OpenedDevice&) = delete;
  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace ovix::testing
