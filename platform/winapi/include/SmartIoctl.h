// The S.M.A.R.T. pass-through device control: control codes and the request and result records,
// byte-packed as the drivers exchange them.
#pragma once

#include <cstddef>

#include "WinApi.h"

constexpr DWORD SMART_GET_VERSION = 0x00074080u;
constexpr DWORD SMART_SEND_DRIVE_COMMAND = 0x0007C084u;
constexpr DWORD SMART_RCV_DRIVE_DATA = 0x0007C088u;

// ATA command and SMART sub-command codes placed in the register block.
constexpr BYTE ATA_IDENTIFY_DEVICE = 0xEC;
constexpr BYTE ATA_SMART_COMMAND = 0xB0;
constexpr BYTE SMART_READ_DATA = 0xD0;
constexpr BYTE SMART_READ_THRESHOLDS = 0xD1;
constexpr BYTE SMART_EXECUTE_OFFLINE_IMMEDIATE = 0xD4;
constexpr BYTE SMART_READ_LOG = 0xD5;
constexpr BYTE SMART_ENABLE_OPERATIONS = 0xD8;
constexpr BYTE SMART_RETURN_STATUS = 0xDA;
constexpr BYTE SMART_CYL_LOW = 0x4F;
constexpr BYTE SMART_CYL_HI = 0xC2;
constexpr BYTE SMART_CYL_LOW_EXCEEDED = 0xF4;
constexpr BYTE SMART_CYL_HI_EXCEEDED = 0x2C;

#pragma pack(push, 1)

// The ATA task-file registers of one command, or of a drive's answer.
struct IDEREGS {
  BYTE bFeaturesReg;      // 0 (error register in an answer)
  BYTE bSectorCountReg;   // 1
  BYTE bSectorNumberReg;  // 2
  BYTE bCylLowReg;        // 3
  BYTE bCylHighReg;       // 4
  BYTE bDriveHeadReg;     // 5
  BYTE bCommandReg;       // 6 (status register in an answer)
  BYTE bReserved;         // 7
};
static_assert(sizeof(IDEREGS) == 8);
static_assert(offsetof(IDEREGS, bCylLowReg) == 3);
static_assert(offsetof(IDEREGS, bCommandReg) == 6);

// One request: the registers, the drive number and a one-byte placeholder for outgoing data.
struct SENDCMDINPARAMS {
  DWORD cBufferSize;       // 0
  IDEREGS irDriveRegs;     // 4
  BYTE bDriveNumber;       // 12
  BYTE bReserved[3];       // 13
  DWORD dwReserved[4];     // 16
  BYTE bBuffer[1];         // 32
};
static_assert(sizeof(SENDCMDINPARAMS) == 33);
static_assert(offsetof(SENDCMDINPARAMS, irDriveRegs) == 4);
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == 12);
static_assert(offsetof(SENDCMDINPARAMS, bBuffer) == 32);
// Requests are passed without their data placeholder.
constexpr DWORD SENDCMDINPARAMS_REQUEST_LENGTH = offsetof(SENDCMDINPARAMS, bBuffer);

// The driver's and the drive's error bytes of a completed request.
struct DRIVERSTATUS {
  BYTE bDriverError;  // 0
  BYTE bIDEError;     // 1: the drive's error register
  BYTE bReserved[2];  // 2
  DWORD dwReserved[2];  // 4
};
static_assert(sizeof(DRIVERSTATUS) == 12);
static_assert(offsetof(DRIVERSTATUS, bIDEError) == 1);

// One result: a 16-byte header, then the returned data (a sector, or the answer registers).
struct SENDCMDOUTPARAMS {
  DWORD cBufferSize;          // 0: bytes of data returned
  DRIVERSTATUS DriverStatus;  // 4
  BYTE bBuffer[1];            // 16
};
static_assert(sizeof(SENDCMDOUTPARAMS) == 17);
static_assert(offsetof(SENDCMDOUTPARAMS, DriverStatus) == 4);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == 16);
constexpr DWORD SENDCMDOUTPARAMS_HEADER_LENGTH = offsetof(SENDCMDOUTPARAMS, bBuffer);

#pragma pack(pop)

// DRIVERSTATUS.bDriverError values.
constexpr BYTE SMART_NO_ERROR = 0;
constexpr BYTE SMART_IDE_ERROR = 1;
