// Drive discovery: probing drive numbers from 0 up with IDENTIFY DEVICE, and turning the
// identification words into model, firmware and serial texts.
#include <cstring>
#include <memory>

#include "OvixSmartU.h"
#include "SmartChannel.h"

namespace {

// Drive numbers reach the request as one byte; past 255 a 9x driver answers for drive 0 again
// and discovery would never end.
constexpr int kLastDriveNumber = 255;

constexpr int kIdentifyWords = kSectorBytes / 2;

// Where the identification texts lie in the IDENTIFY sector, in words.
struct IdentifyText {
  int FirstWord;
  int WordCount;
  std::string OvixDriveInfo::*Field;
};
constexpr IdentifyText kIdentifyTexts[] = {
    {27, 20, &OvixDriveInfo::Model},
    {23, 4, &OvixDriveInfo::Firmware},
    {10, 10, &OvixDriveInfo::Serial},
};
constexpr int kLongestTextWords = 20;

}  // namespace

void OvixSmart::ReadDevices() {
  const bool win9x = IsWin9xFamily();
  for (int drive = 0; drive <= kLastDriveNumber; ++drive) {
    const ScopedDevice device(OpenDriveOfFamily(drive, win9x));
    if (!device.IsOpen()) return;
    auto info = std::make_unique<OvixDriveInfo>();
    info->Number = drive;
    if (!GetIdentify(device.Get(), info.get())) return;
    Drives->AddDrive(info.get());
    info.release();  // the list owns it now
  }
}

bool OvixSmart::GetIdentify(void* Device, OvixDriveInfo* DriveInfo) {
  std::uint16_t words[kIdentifyWords];
  const int drive = DriveInfo->Number & 0xFF;
  if (!SendSmartRequest(Device, drive, kIdentifyRequest, words, sizeof(words))) return false;

  char text[2 * kLongestTextWords + 1];
  for (const IdentifyText& field : kIdentifyTexts) {
    GetIdentifyStr(text, words + field.FirstWord, field.WordCount);
    DriveInfo->*field.Field = text;
  }
  DriveInfo->NoModel = DriveInfo->Model.empty();
  return true;
}

void OvixSmart::GetIdentifyStr(char* Destination, const std::uint16_t* Words, int Count) {
  // ATA strings put the first character of each word in its high byte.
  for (int i = 0; i < Count; ++i) {
    Destination[2 * i] = static_cast<char>(Words[i] >> 8);
    Destination[2 * i + 1] = static_cast<char>(Words[i] & 0xFF);
  }
  Destination[2 * Count] = '\0';

  std::size_t leading = 0;
  while (Destination[leading] == ' ') ++leading;
  if (leading > 0) std::memmove(Destination, Destination + leading, std::strlen(Destination + leading) + 1);

  // A zero byte inside the field ends the text, so trimming starts at the first one.
  std::size_t length = std::strlen(Destination);
  while (length > 0 && Destination[length - 1] == ' ') Destination[--length] = '\0';
}

int OvixSmart::GetDriveCount() const { return Drives->GetCount(); }

OvixDriveInfo* OvixSmart::GetDriveInfo(int Index) const {
  if (Index < 0 || Index >= Drives->GetCount()) return nullptr;
  return Drives->GetDrive(Index);
}
