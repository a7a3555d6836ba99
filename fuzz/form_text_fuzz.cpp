// Fuzzes the form-text reader: the parser alone, then a whole read into a component of a class
// with one property of each kind. Any text is read or refused with the framework's read error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"
#include "FormText.h"
#include "Streaming.h"
#include "SysUtils.h"

namespace {

// Registers a small component class with the streaming framework, then gives each input to
// ParseFormText alone and to ReadComponentText with a TFuzzBox as root. The registered getters and
// setters connect the text's properties to the box's plain fields. Only EReadError is caught, so
// an exception of another type escapes and ends the run.
class TFuzzBox : public TComponent {
 public:
  using TComponent::TComponent;
  std::string ClassName() const override { return "TFuzzBox"; }
  long long Number = 0;
  bool Flag = false;
  std::string Text;
};

TFuzzBox& Box(TComponent& c) { return static_cast<TFuzzBox&>(c); }

bool RegisterFuzzBox() {
  TComponentClassInfo info{"TFuzzBox", [](TComponent* owner) { return new TFuzzBox(owner); }, {}};
  // Number and Count share one field: signed and cardinal values both travel as long long, and the
  // setter's std::get needs exactly that alternative.
  info.Properties = {
      {"Number", TTypeKind::Integer, 0LL, [](const TComponent& c) { return TPropertyValue(static_cast<const TFuzzBox&>(c).Number); },
       [](TComponent& c, const TPropertyValue& v) { Box(c).Number = std::get<long long>(v); }},
      {"Count", TTypeKind::Cardinal, 0LL, [](const TComponent& c) { return TPropertyValue(static_cast<const TFuzzBox&>(c).Number); },
       [](TComponent& c, const TPropertyValue& v) { Box(c).Number = std::get<long long>(v); }},
      {"Flag", TTypeKind::Boolean, false, [](const TComponent& c) { return TPropertyValue(static_cast<const TFuzzBox&>(c).Flag); },
       [](TComponent& c, const TPropertyValue& v) { Box(c).Flag = std::get<bool>(v); }},
      {"Text", TTypeKind::String, std::nullopt,
       [](const TComponent& c) { return TPropertyValue(static_cast<const TFuzzBox&>(c).Text); },
       [](TComponent& c, const TPropertyValue& v) { Box(c).Text = std::get<std::string>(v); }},
  };
  RegisterClass(info);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initializer runs on the first input only, so the class is registered once per
  // process.
  static const bool registered = RegisterFuzzBox();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ParseFormText(text);
  } catch (const EReadError&) {
  }
  // A fresh root for each input keeps property values from carrying over.
  TFuzzBox root(nullptr);
  try {
    ReadComponentText(text, root);
  } catch (const EReadError&) {
  }
  return 0;
}
