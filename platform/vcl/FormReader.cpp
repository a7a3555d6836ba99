// Reads a form text into a component: the whole text is checked against the registered classes
// before anything changes, then properties are set and nested components created in file order,
// and Loaded is called once all is read. A failure destroys what the read created.
#include "FormText.h"
#include "Streaming.h"

namespace {

// What a property kind takes from a form text. The bounds are inclusive and count only where an
// integer is accepted; they are long long because the upper end of Cardinal does not fit a signed
// 32-bit type.
struct KindRule {
  TTypeKind kind;
  const char* noun;
  FormValue::Kind accepts;
  long long min;
  long long max;
};

const KindRule kKindRules[] = {
    {TTypeKind::Integer, "an Integer", FormValue::Kind::Integer, -2147483648LL, 2147483647LL},
    {TTypeKind::Cardinal, "a Cardinal", FormValue::Kind::Integer, 0, 4294967295LL},
    {TTypeKind::Boolean, "a Boolean", FormValue::Kind::Boolean, 0, 0},
    {TTypeKind::String, "a String", FormValue::Kind::String, 0, 0},
};

// A kind without a row in the table falls back to the first row and is checked as an Integer.
const KindRule& RuleOf(TTypeKind kind) {
  for (const KindRule& rule : kKindRules) {
    if (rule.kind == kind) return rule;
  }
  return kKindRules[0];
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace

// A form text checked against the class registry: every property resolved to its setter with a
// value of the right kind, every nested object to its class.
struct CheckedProperty {
  // Points into the property table of the registered class, so that table must stay unchanged
  // until Apply has used it.
  const TPropInfo* info;
  TPropertyValue value;
};

struct CheckedObject {
  int line = 0;
  std::string name;
  const TComponentClassInfo* info = nullptr;
  // Properties and nested objects share one list because their order in the file is the order in
  // which they are applied.
  std::vector<std::variant<CheckedProperty, std::unique_ptr<CheckedObject>>> items;
};

// Reads into one root; the friend of TComponent that marks components as loading.
class TFormReader {
 public:
  TFormReader(TComponent& root, const TComponentClassInfo& rootInfo) : root_(root), rootInfo_(rootInfo) {}

  void Read(const FormObject& form) {
    std::vector<std::string> names;
    // A root with an owner must not take the name of another component there. The root itself is
    // exempt, so a text that repeats its present name can be read into it.
    if (!form.name.empty() && root_.GetOwner() != nullptr) {
      const TComponent* sibling = root_.GetOwner()->FindComponent(form.name);
      if (sibling != nullptr && sibling != &root_) DuplicateName(form.line, form.name);
    }
    const CheckedObject checked = Check(form, rootInfo_, names);
    Apply(checked);
  }

 private:
  [[noreturn]] static void DuplicateName(int line, const std::string& name) {
    FormError(line, "A component named " + name + " already exists");
  }

  // Recurses through nested objects without changing a component. `names` is one list for the
  // whole tree, not one per level, and gathers the names of nested objects met so far.
  CheckedObject Check(const FormObject& form, const TComponentClassInfo& info,
                      std::vector<std::string>& names) {
    CheckedObject checked;
    checked.line = form.line;
    checked.name = form.name;
    checked.info = &info;
    for (const FormItem& item : form.items) {
      if (const auto* property = std::get_if<FormProperty>(&item)) {
        checked.items.emplace_back(CheckProperty(*property, info));
        continue;
      }
      const FormObject& nested = *std::get<std::unique_ptr<FormObject>>(item);
      const TComponentClassInfo* nestedInfo = FindClass(nested.className);
      if (nestedInfo == nullptr) FormError(nested.line, "Class " + nested.className + " not found");
      if (!nested.name.empty()) {
        for (const std::string& seen : names) {
          if (SameText(seen, nested.name)) DuplicateName(nested.line, nested.name);
        }
        // Components the root already owns count as well, so reading a text with named children a
        // second time into the same root fails here instead of doubling them.
        if (root_.FindComponent(nested.name) != nullptr) DuplicateName(nested.line, nested.name);
        names.push_back(nested.name);
      }
      checked.items.emplace_back(std::make_unique<CheckedObject>(Check(nested, *nestedInfo, names)));
    }
    return checked;
  }

  // The checks go from existence to writability, kind and range, so the error names the first
  // thing wrong. If a table lists a name twice, its first entry is used.
  static CheckedProperty CheckProperty(const FormProperty& property, const TComponentClassInfo& info) {
    const TPropInfo* found = nullptr;
    for (const TPropInfo& candidate : info.Properties) {
      if (found == nullptr && SameText(candidate.Name, property.name)) found = &candidate;
    }
    if (found == nullptr)
      FormError(property.line, "Property " + Quote(property.name) + " does not exist in " + info.Name);
    const std::string subject = Quote(property.name) + " of " + info.Name;
    if (!found->Set) FormError(property.line, "Property " + subject + " is read-only");
    const KindRule& rule = RuleOf(found->Kind);
    const FormValue& value = property.value;
    // Kinds are not converted: the number 1 is refused for a Boolean property.
    if (value.kind != rule.accepts)
      FormError(property.line, "Property " + subject + " expects " + rule.noun + ", not " + value.source);
    switch (value.kind) {
      case FormValue::Kind::Integer:
        // The flag covers literals the parser marked as too large, the bounds the rest. For
        // example, 2147483648 passes for a Cardinal but fails for an Integer, whose maximum is
        // 2147483647.
        if (value.integerTooLarge || value.integer < rule.min || value.integer > rule.max) {
          FormError(property.line, "Value " + value.source + " is out of range for property " + subject +
                                       " (" + IntToStr(rule.min) + ".." + IntToStr(rule.max) + ")");
        }
        return {found, value.integer};
      case FormValue::Kind::Boolean:
        return {found, value.boolean};
      case FormValue::Kind::String:
        break;
    }
    return {found, value.string};
  }

  // On failure the created components are destroyed, but a name or property values already set on
  // the root remain. CreateComponentFromText deletes its root in that case; ReadComponentText
  // leaves it to the caller.
  void Apply(const CheckedObject& checked) {
    std::vector<TComponent*> created;
    root_.FLoading = true;
    try {
      if (!checked.name.empty()) root_.SetName(checked.name);
      ApplyItems(checked, root_, created);
      // Runs only after the whole tree has its properties, so Loaded may rely on other components
      // of the form. An outer component comes before those nested in it, and the root comes last.
      for (TComponent* component : created) component->Loaded();
      root_.Loaded();
    } catch (...) {
      // Newest first, as in the destructor of TComponent; each one also takes itself out of its
      // owner's list, so the root keeps no dangling pointer.
      for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
      root_.FLoading = false;
      throw;
    }
    // Loaded ends the loading state; this also covers an override that skips its base.
    for (TComponent* component : created) component->FLoading = false;
    root_.FLoading = false;
  }

  void ApplyItems(const CheckedObject& checked, TComponent& target, std::vector<TComponent*>& created) {
    for (const auto& item : checked.items) {
      if (const auto* property = std::get_if<CheckedProperty>(&item)) {
        // Called while the target is marked as loading, so a setter can test IsLoading and put off
        // work until Loaded.
        property->info->Set(target, property->value);
        continue;
      }
      const CheckedObject& nested = *std::get<std::unique_ptr<CheckedObject>>(item);
      // The root is passed as owner at every depth; nesting in the text does not make the outer
      // object the owner. This is why names must be unique across the whole form.
      TComponent* component = nested.info->Create(&root_);
      if (component == nullptr)
        FormError(nested.line, "Class " + nested.info->Name + " created no component");
      // Recorded before its name and properties are set, so that an exception from any of those
      // steps still lets Apply destroy it.
      created.push_back(component);
      component->FLoading = true;
      component->SetName(nested.name);
      ApplyItems(nested, *component, created);
    }
  }

  TComponent& root_;
  const TComponentClassInfo& rootInfo_;
};

void ReadComponentText(const std::string& text, TComponent& root) {
  const std::unique_ptr<FormObject> form = ParseFormText(text);
  // Compared before the registry is asked, so a text for another class is refused even if that
  // class is registered.
  if (!SameText(form->className, root.ClassName())) {
    FormError(form->line,
              "Class " + form->className + " does not match the root's class " + root.ClassName());
  }
  const TComponentClassInfo* info = FindClass(root.ClassName());
  if (info == nullptr) FormError(form->line, "Class " + root.ClassName() + " not found");
  TFormReader(root, *info).Read(*form);
}

// The class comes from the text itself. The result is never null; with an owner given it belongs
// to that owner, otherwise the caller must delete it.
TComponent* CreateComponentFromText(const std::string& text, TComponent* owner) {
  const std::unique_ptr<FormObject> form = ParseFormText(text);
  const TComponentClassInfo* info = FindClass(form->className);
  if (info == nullptr) FormError(form->line, "Class " + form->className + " not found");
  TComponent* root = info->Create(owner);
  if (root == nullptr) FormError(form->line, "Class " + info->Name + " created no component");
  try {
    TFormReader(*root, *info).Read(*form);
  } catch (...) {
    // Deleting the root also removes it from its owner, so a failed read leaves no half-filled
    // component there.
    delete root;
    throw;
  }
  return root;
}
