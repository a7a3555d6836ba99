// The component's published properties as form texts store them, in declaration order, and its
// place on the design-time palette.
#include "OvixSmartClass.h"

#include <type_traits>

#include "OvixSmartU.h"

namespace {

// These overloads choose which type the property value holds: bool, long long or string. Both
// integer widths go to long long, so an unsigned 4000000000 stays positive.
TPropertyValue ToValue(bool value) { return value; }
TPropertyValue ToValue(int value) { return static_cast<long long>(value); }
TPropertyValue ToValue(std::uint32_t value) { return static_cast<long long>(value); }
TPropertyValue ToValue(const std::string& value) { return value; }

// The inverse of ToValue. std::get throws std::bad_variant_access when the value holds another
// type than the property's, so a mismatch never reaches a setter.
template <typename T>
T FromValue(const TPropertyValue& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return std::get<bool>(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::get<std::string>(value);
  } else {
    return static_cast<T>(std::get<long long>(value));
  }
}

// Getters are read through a const component.
template <typename T>
std::function<TPropertyValue(const TComponent&)> Reader(T (OvixSmart::*get)() const) {
  // The downcast is unchecked: the component must be an OvixSmart, as the one made by the factory
  // in OvixSmartClassInfo is.
  return [get](const TComponent& component) { return ToValue((static_cast<const OvixSmart&>(component).*get)()); };
}

// Temperature's getter reads the drive, which is what a stored Temperature has always meant; it
// is the one property whose reading changes the component.
std::function<TPropertyValue(const TComponent&)> DriveReader(int (OvixSmart::*get)()) {
  return [get](const TComponent& component) {
    // Casting const away is valid only because the component itself is not created const; the
    // factory makes it with plain new.
    auto& smart = const_cast<OvixSmart&>(static_cast<const OvixSmart&>(component));
    return ToValue((smart.*get)());
  };
}

// T comes from the setter's parameter. Without remove_cvref_t, a setter taking const std::string&
// would miss the string branch of FromValue and ask for a long long.
template <typename T>
std::function<void(TComponent&, const TPropertyValue&)> Writer(void (OvixSmart::*set)(T)) {
  return [set](TComponent& component, const TPropertyValue& value) {
    (static_cast<OvixSmart&>(component).*set)(FromValue<std::remove_cvref_t<T>>(value));
  };
}

// An empty optional means no default at all, which differs from a default of empty text.
const std::optional<TPropertyValue> kNoDefault;

}  // namespace

TComponentClassInfo OvixSmartClassInfo() {
  using K = TTypeKind;
  using C = OvixSmart;
  // Each row gives name, kind, default, reader and writer; {} as writer makes the property
  // read-only. Keep the order: when rows are applied from the top, AutoRead is set before
  // CurrentDrive selects a drive, and LogFile, whose setter selects the current drive again, finds
  // the stored number already in place. Integer defaults are long long to match what ToValue
  // produces.
  return {
      "OvixSmart",
      [](TComponent* owner) -> TComponent* { return new OvixSmart(owner); },
      {
          {"AutoRead", K::Boolean, false, Reader(&C::GetAutoRead), Writer(&C::SetAutoRead)},
          {"CurrentDrive", K::Integer, 0LL, Reader(&C::GetCurrentDrive), Writer(&C::SetCurrentDrive)},
          {"DriveCount", K::Integer, 0LL, Reader(&C::GetDriveCount), {}},
          {"ErrorCount", K::Cardinal, 0LL, Reader(&C::GetErrorCount), Writer(&C::SetErrorCount)},
          {"ErrorLoggingCapability", K::Boolean, false, Reader(&C::GetErrorLoggingCapability),
           Writer(&C::SetErrorLoggingCapability)},
          {"Firmware", K::String, kNoDefault, Reader(&C::GetFirmware), Writer(&C::SetFirmware)},
          {"FullRange", K::Boolean, false, Reader(&C::GetFullRange), {}},
          {"LogFile", K::Boolean, false, Reader(&C::GetLogFile), Writer(&C::SetLogFile)},
          {"Model", K::String, kNoDefault, Reader(&C::GetModel), Writer(&C::SetModel)},
          {"Revision", K::Integer, 0LL, Reader(&C::GetRevision), {}},
          {"SelftestSupportConveyance", K::Boolean, false, Reader(&C::GetSelftestSupportConveyance),
           Writer(&C::SetSelftestSupportConveyance)},
          {"SelftestSupportSelective", K::Boolean, false, Reader(&C::GetSelftestSupportSelective),
           Writer(&C::SetSelftestSupportSelective)},
          {"SelftestSupportShortExt", K::Boolean, false, Reader(&C::GetSelftestSupportShortExtended),
           Writer(&C::SetSelftestSupportShortExt)},
          {"Serial", K::String, kNoDefault, Reader(&C::GetSerial), Writer(&C::SetSerial)},
          {"Temperature", K::Integer, 0LL, DriveReader(&C::GetTemperature), Writer(&C::SetTemperature)},
          {"WarningLimit", K::Integer, 90LL, Reader(&C::GetWarningLimit), Writer(&C::SetWarningLimit)},
      },
  };
}

// The palette entry refers to the class by name only, so its string must stay equal to the one in
// OvixSmartClassInfo.
void Register() {
  RegisterClass(OvixSmartClassInfo());
  RegisterComponents("Ovix Components", {"OvixSmart"});
}
