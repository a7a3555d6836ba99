// OvixSmart: the disk-health component. Discovers the ATA drives, reads the current drive's
// S.M.A.R.T. sectors, evaluates them and raises events, tracks changes, writes reports and
// starts self-tests.
//
// Threading: one thread per component. A component and everything it hands out (value views,
// drive records, the lists) are used from the thread that uses the component; events are raised
// on that thread, inside the call that reads. Several components may run on several threads at
// once: the platform calls they share are safe for that.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes.h"
#include "OvixSmartRecords.h"
#include "WinApi.h"

// The decoded view of one attribute; a copy, owned by the component that handed it out.
struct OvixSmartValueInfo {
  std::uint32_t Id = 0;
  bool PreFail = false;
  std::uint32_t Value = 0;
  std::uint32_t Worst = 0;
  std::uint32_t Limit = 0;
  std::uint32_t Raw = 0;  // the four low raw bytes
  std::string Name;
};

// One discovered drive.
struct OvixDriveInfo {
  std::int32_t Number = 0;
  std::string Model;
  std::string Firmware;
  std::string Serial;
  bool NoModel = false;
};

// Owns its OvixDriveInfo records, in discovery order.
class OvixDriveInfoList : public TList {
 public:
  ~OvixDriveInfoList() override;
  int AddDrive(OvixDriveInfo* drive);
  void ClearDrives();
  OvixDriveInfo* GetDrive(int index) const { return static_cast<OvixDriveInfo*>(Get(index)); }
};

// Owns its remembered OvixSmartValue copies, in the order they were appended.
class OvixSmartValueList : public TList {
 public:
  ~OvixSmartValueList() override;
  void ClearValues();
  OvixSmartValue* GetValue(int index) const { return static_cast<OvixSmartValue*>(Get(index)); }
};

// The registers a drive returned for SMART RETURN STATUS: LBA Mid/High (Cylinder Low/High) 0x4F/0xC2
// say no threshold is exceeded, 0xF4/0x2C that one is.
struct OvixSmartStatusAnswer {
  bool Answered = false;  // false: the request failed, or none was sent since the last refresh began
  std::uint8_t Error = 0;
  std::uint8_t SectorCount = 0;
  std::uint8_t LbaLow = 0;
  std::uint8_t LbaMid = 0;   // Cylinder Low
  std::uint8_t LbaHigh = 0;  // Cylinder High
  std::uint8_t Device = 0;
  std::uint8_t Status = 0;
};

// Sub-command codes of SMART EXECUTE OFF-LINE IMMEDIATE; other codes are sent unchanged.
enum OvixSmartSelfTest : std::uint8_t {
  stShort = 1,
  stExtended = 2,
  stConveyance = 3,
};

using OvixSmartValueEvent = std::function<void(TObject* Sender, OvixSmartValueInfo* SmartValueInfo)>;
using OvixSmartChangeEvent =
    std::function<void(TObject* Sender, OvixSmartValue* LastValue, OvixSmartValue* CurrentValue)>;

// Opens the device through which a drive is reached; INVALID_HANDLE_VALUE when it cannot be.
HANDLE OpenDrive(int Drive);

class OvixSmart : public TComponent {
 public:
  explicit OvixSmart(TComponent* AOwner);
  ~OvixSmart() override;
  void Loaded() override;
  std::string ClassName() const override { return "OvixSmart"; }

  // Refresh cycle and evaluation.
  bool Refresh(bool Check);
  void CheckWarnings();
  void CheckLimits();
  void EventSmartWarning(OvixSmartValueInfo* SmartValueInfo);
  void EventSmartLimit(OvixSmartValueInfo* SmartValueInfo);
  void EventSmartChange(OvixSmartValue* LastValue, OvixSmartValue* CurrentValue);

  // Attribute access.
  OvixSmartValue* GetSmartValue(int Index);
  OvixSmartThreshold* GetSmartLimit(int Index);
  // The view of slot 0..29, owned by the component and valid until the next call, which reuses
  // it. An index outside 0..29 gives null and leaves the view handed out before as it was.
  OvixSmartValueInfo* GetSmartValueInfo(int Index);

  // Command channel: each call sends one request on an open device.
  bool SmartEnable(void* Device, int Drive);
  std::uint8_t GetSmartStatus(void* Device, int Drive);
  bool GetSmartValues(void* Device, unsigned char Drive, OvixSmartReport* Report);
  bool GetSmartLimits(void* Device, unsigned char Drive, OvixSmartLimits* Limits);
  bool GetSmartLog(void* Device, unsigned char Drive, OvixSmartLog* Log);
  bool StartSmartSelfTest(void* Device, unsigned char Drive, OvixSmartSelfTest Kind);

  // Discovery and identification.
  void ReadDevices();
  bool GetIdentify(void* Device, OvixDriveInfo* DriveInfo);
  void GetIdentifyStr(char* Destination, const std::uint16_t* Words, int Count);
  int GetDriveCount() const;
  OvixDriveInfo* GetDriveInfo(int Index) const;

  // Self-tests.
  bool SelfTest(OvixSmartSelfTest Kind);
  std::uint8_t GetSmartSelftestStatus(std::uint32_t* Percentage);
  std::string GetSmartSelftestStatus();

  // Reports.
  void SaveReport(std::string FileName);
  void AddErrorLogSection(TStringList* Lines, const OvixSmartLog* Log);
  std::string AsString();

  // Change tracking.
  bool LoadLastValues();
  void SaveLastValues();
  void CopyToLast();
  bool CompareToLast();

  // Published properties, in declaration order. Writes of properties that only report drive
  // data go to a write sink and change nothing.
  bool GetAutoRead() const { return FAutoRead; }
  void SetAutoRead(bool Value);
  int GetCurrentDrive() const { return FCurrentDrive; }
  void SetCurrentDrive(int Index);
  // DriveCount: GetDriveCount above.
  std::uint32_t GetErrorCount() const { return FErrorCount; }
  void SetErrorCount(std::uint32_t Value) { WriteSinkErrorCount = Value; }
  bool GetErrorLoggingCapability() const { return FErrorLoggingCapability; }
  void SetErrorLoggingCapability(bool Value) { WriteSinkFlag = Value; }
  const std::string& GetFirmware() const { return FFirmware; }
  void SetFirmware(const std::string& Value) { WriteSinkText = Value; }
  bool GetFullRange() const;
  bool GetLogFile() const { return FLogFile; }
  void SetLogFile(bool Value);
  const std::string& GetModel() const { return FModel; }
  void SetModel(const std::string& Value) { WriteSinkText = Value; }
  int GetRevision() const;
  bool GetSelftestSupportConveyance() const;
  void SetSelftestSupportConveyance(bool Value) { WriteSinkFlag = Value; }
  bool GetSelftestSupportSelective() const;
  void SetSelftestSupportSelective(bool Value) { WriteSinkFlag = Value; }
  bool GetSelftestSupportShortExtended() const;
  void SetSelftestSupportShortExt(bool Value) { WriteSinkFlag = Value; }
  const std::string& GetSerial() const { return FSerial; }
  void SetSerial(const std::string& Value) { WriteSinkText = Value; }
  int GetTemperature();
  void SetTemperature(int Value) { WriteSinkTemperature = Value; }
  int GetWarningLimit() const { return FWarningLimit; }
  void SetWarningLimit(int Value) { FWarningLimit = Value; }
  const OvixSmartChangeEvent& GetOnSmartChange() const { return FOnSmartChange; }
  void SetOnSmartChange(OvixSmartChangeEvent Handler) { FOnSmartChange = std::move(Handler); }
  const OvixSmartValueEvent& GetOnSmartLimit() const { return FOnSmartLimit; }
  void SetOnSmartLimit(OvixSmartValueEvent Handler) { FOnSmartLimit = std::move(Handler); }
  const OvixSmartValueEvent& GetOnSmartWarning() const { return FOnSmartWarning; }
  void SetOnSmartWarning(OvixSmartValueEvent Handler) { FOnSmartWarning = std::move(Handler); }

  // Read access to held state, for hosts and tests; nothing here touches a drive.
  bool GetDataValid() const { return DataValid; }
  const OvixSmartReport& GetSmartData() const { return SmartData; }
  const OvixSmartLimits& GetSmartLimitsSector() const { return SmartLimits; }
  const OvixSmartLog& GetSmartLogSector() const { return SmartLog; }
  const OvixSmartValueList& GetLastValues() const { return *LastValues; }
  // The answer to the last status request of the enable sequence (in a refresh or a self-test
  // start). Kept only for hosts to read; the component itself decides nothing from it.
  const OvixSmartStatusAnswer& GetLastSmartStatus() const { return FLastSmartStatus; }

 private:
  // The enable sequence on a freshly opened drive; false only when the 9x family's second
  // status request goes unanswered.
  bool EnableSmart(void* Device, int Drive, bool Win9x);
  // GetSmartStatus's request and result, keeping the answer for GetLastSmartStatus.
  std::uint8_t RequestSmartStatus(void* Device, int Drive);
  // The last-values file of the current drive (its serial made safe as one file-name component).
  std::string LastValuesFileName() const;
  // Whether the serial is a drive's, so that its values may be remembered under it.
  bool TracksSerial() const;

  // What the last evaluation found for each slot; hosts read it through OvixSmartHost.h.
  struct SlotVerdict {
    bool BelowWarning = false;
    bool BelowThreshold = false;
  };
  friend bool OvixSlotBelowWarning(const OvixSmart& smart, int slot);
  friend bool OvixSlotBelowThreshold(const OvixSmart& smart, int slot);

  std::unique_ptr<OvixDriveInfoList> Drives;
  bool FFullRange = false;
  bool FAutoRead = false;
  bool DataValid = false;
  bool FErrorLoggingCapability = false;
  bool WriteSinkFlag = false;
  std::string FModel;
  std::string FFirmware;
  std::string FSerial;
  bool FSerialNamesDrive = false;
  std::string WriteSinkText;
  std::uint32_t FErrorCount = 0;
  std::uint32_t WriteSinkErrorCount = 0;
  std::int32_t WriteSinkTemperature = 0;
  std::int32_t FCurrentDrive = 0;
  std::int32_t FWarningLimit = 0;
  std::unique_ptr<OvixSmartValueList> LastValues;
  // Zero-filled until read, so a component that has not read its drive reports no attribute.
  OvixSmartReport SmartData{};
  OvixSmartLimits SmartLimits{};
  OvixSmartLog SmartLog{};
  std::array<SlotVerdict, kOvixSmartSlotCount> SlotVerdicts{};
  OvixSmartValueInfo CurrentValueInfo;  // the view GetSmartValueInfo hands out
  OvixSmartChangeEvent FOnSmartChange;
  OvixSmartValueEvent FOnSmartLimit;
  OvixSmartValueEvent FOnSmartWarning;
  std::unique_ptr<TStringList> AttributeNames;
  bool FLogFile = false;
  OvixSmartStatusAnswer FLastSmartStatus;
};

// Design-time registration: OvixSmart alone on the "Ovix Components" palette page. Also
// registers the class and its published properties for form files.
void Register();
