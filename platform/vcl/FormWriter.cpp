// Writes a component and the registered components it owns as a form text.
#include "FormText.h"
#include "Streaming.h"

namespace {

struct ValueText {
  std::string operator()(long long value) const { return IntToStr(value); }
  std::string operator()(bool value) const { return value ? "True" : "False"; }
  std::string operator()(const std::string& value) const { return QuoteFormString(value); }
};

void WriteObject(const TComponent& component, const TComponentClassInfo* info, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += indent + "object ";
  if (!component.GetName().empty()) out += component.GetName() + ": ";
  out += (info != nullptr ? info->Name : component.ClassName()) + "\n";
  if (info != nullptr) {
    for (const TPropInfo& property : info->Properties) {
      // A read-only property could not be restored, and a default need not be.
      if (!property.Set || !property.Get) continue;
      const TPropertyValue value = property.Get(component);
      if (property.Default && *property.Default == value) continue;
      out += indent + "  " + property.Name + " = " + std::visit(ValueText{}, value) + "\n";
    }
  }
  // Only the root's own components: a nested component recreates what it owns itself.
  if (depth == 0) {
    for (int i = 0; i < component.GetComponentCount(); ++i) {
      const TComponent& child = *component.GetComponent(i);
      if (const TComponentClassInfo* childInfo = FindClass(child.ClassName())) {
        WriteObject(child, childInfo, depth + 1, out);
      }
    }
  }
  out += indent + "end\n";
}

}  // namespace

std::string WriteComponentText(const TComponent& root) {
  std::string out;
  WriteObject(root, FindClass(root.ClassName()), 0, out);
  return out;
}
