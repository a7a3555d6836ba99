// The published properties of a form, as form texts read and write them.
#include "FormClass.h"

namespace {

// The casts are unchecked: these accessors may only be given a component that really is a TForm.
TForm& AsForm(TComponent& component) { return static_cast<TForm&>(component); }
const TForm& AsForm(const TComponent& component) { return static_cast<const TForm&>(component); }

}  // namespace

// Each entry pairs a getter with a setter working on the same value type. Sizes travel as long
// long and are narrowed to int on the way in. ClientHeight and ClientWidth can be set in either
// order, as each setter keeps the form's other dimension. Setting ShowHint also stops the form
// from inheriting it.
std::vector<TPropInfo> FormProperties() {
  return {
      {"Caption", TTypeKind::String, std::nullopt,
       [](const TComponent& c) -> TPropertyValue { return AsForm(c).GetCaption(); },
       [](TComponent& c, const TPropertyValue& v) { AsForm(c).SetCaption(std::get<std::string>(v)); }},
      {"ClientHeight", TTypeKind::Integer, std::nullopt,
       [](const TComponent& c) -> TPropertyValue { return static_cast<long long>(AsForm(c).GetClientHeight()); },
       [](TComponent& c, const TPropertyValue& v) { AsForm(c).SetClientHeight(static_cast<int>(std::get<long long>(v))); }},
      {"ClientWidth", TTypeKind::Integer, std::nullopt,
       [](const TComponent& c) -> TPropertyValue { return static_cast<long long>(AsForm(c).GetClientWidth()); },
       [](TComponent& c, const TPropertyValue& v) { AsForm(c).SetClientWidth(static_cast<int>(std::get<long long>(v))); }},
      {"ShowHint", TTypeKind::Boolean, TPropertyValue(false),
       [](const TComponent& c) -> TPropertyValue { return AsForm(c).GetShowHint(); },
       [](TComponent& c, const TPropertyValue& v) { AsForm(c).SetShowHint(std::get<bool>(v)); }},
  };
}
