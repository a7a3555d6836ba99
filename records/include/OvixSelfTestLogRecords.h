// The self-test logs as a drive returns them: the SMART self-test log (log 06h, one page, read with
// SMART READ LOG) and a page of the extended self-test log (log 07h, read with READ LOG EXT).
// Little-endian, byte-packed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t kOvixSelfTestLogAddress = 0x06;
constexpr std::uint8_t kOvixExtSelfTestLogAddress = 0x07;
constexpr int kOvixSelfTestLogEntries = 21;         // descriptors of log 06h
constexpr int kOvixExtSelfTestLogPageEntries = 19;  // descriptors of each page of log 07h

#pragma pack(push, 1)

// One descriptor of the SMART self-test log.
struct OvixSelfTestDescriptor {
  std::uint8_t TestType;        // 0: the LBA low of the EXECUTE OFF-LINE IMMEDIATE that ran it
  std::uint8_t Status;          // 1: bits 7-4 the result, bits 3-0 tenths of the test left
  std::uint16_t LifetimeHours;  // 2: power-on hours when it ended
  std::uint8_t Checkpoint;      // 4
  std::uint32_t FailingLba;     // 5: the first failing LBA (28 bits)
  std::uint8_t Vendor[15];      // 9
};
static_assert(sizeof(OvixSelfTestDescriptor) == 24);
static_assert(offsetof(OvixSelfTestDescriptor, Status) == 1);
static_assert(offsetof(OvixSelfTestDescriptor, LifetimeHours) == 2);
static_assert(offsetof(OvixSelfTestDescriptor, Checkpoint) == 4);
static_assert(offsetof(OvixSelfTestDescriptor, FailingLba) == 5);
static_assert(offsetof(OvixSelfTestDescriptor, Vendor) == 9);

// The SMART self-test log (06h): a ring of 21 descriptors.
struct OvixSelfTestLog {
  std::uint16_t Revision;                                  // 0
  OvixSelfTestDescriptor Entries[kOvixSelfTestLogEntries];  // 2
  std::uint8_t Vendor[2];                                  // 506
  std::uint8_t Index;                                      // 508: the newest descriptor, 1..21; 0: none
  std::uint8_t Reserved[2];                                // 509
  std::uint8_t Checksum;                                   // 511
};
static_assert(sizeof(OvixSelfTestLog) == 512);
static_assert(offsetof(OvixSelfTestLog, Entries) == 2);
static_assert(offsetof(OvixSelfTestLog, Vendor) == 506);
static_assert(offsetof(OvixSelfTestLog, Index) == 508);
static_assert(offsetof(OvixSelfTestLog, Checksum) == 511);

// One descriptor of the extended self-test log.
struct OvixExtSelfTestDescriptor {
  std::uint8_t TestType;        // 0
  std::uint8_t Status;          // 1
  std::uint16_t LifetimeHours;  // 2
  std::uint8_t Checkpoint;      // 4
  std::uint8_t FailingLba[6];   // 5: the first failing LBA (48 bits), least significant byte first
  std::uint8_t Vendor[15];      // 11
};
static_assert(sizeof(OvixExtSelfTestDescriptor) == 26);
static_assert(offsetof(OvixExtSelfTestDescriptor, LifetimeHours) == 2);
static_assert(offsetof(OvixExtSelfTestDescriptor, FailingLba) == 5);
static_assert(offsetof(OvixExtSelfTestDescriptor, Vendor) == 11);

// A page of the extended self-test log (07h): the ring runs over 19 descriptors a page; the index
// (on the first page) names the newest, counting from 1.
struct OvixExtSelfTestLogPage {
  std::uint8_t Version;                                               // 0
  std::uint8_t Reserved;                                              // 1
  std::uint16_t Index;                                                // 2: newest descriptor, 1-based; 0: none
  OvixExtSelfTestDescriptor Entries[kOvixExtSelfTestLogPageEntries];  // 4
  std::uint8_t Vendor[13];                                            // 498
  std::uint8_t Checksum;                                              // 511
};
static_assert(sizeof(OvixExtSelfTestLogPage) == 512);
static_assert(offsetof(OvixExtSelfTestLogPage, Index) == 2);
static_assert(offsetof(OvixExtSelfTestLogPage, Entries) == 4);
static_assert(offsetof(OvixExtSelfTestLogPage, Vendor) == 498);
static_assert(offsetof(OvixExtSelfTestLogPage, Checksum) == 511);

#pragma pack(pop)
