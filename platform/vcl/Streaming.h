// Published properties and the framework's text form-file syntax: class registration with one
// property table per class, writing a component tree, reading it back, and the component palette.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Classes.h"

enum class TTypeKind { Integer, Cardinal, Boolean, String };

// Integer and Cardinal values travel as long long.
using TPropertyValue = std::variant<long long, bool, std::string>;

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::Integer;
  std::optional<TPropertyValue> Default;  // no declared default: the value is always written
  std::function<TPropertyValue(const TComponent&)> Get;
  std::function<void(TComponent&, const TPropertyValue&)> Set;  // empty for a read-only property
};

using TComponentFactory = std::function<TComponent*(TComponent* AOwner)>;

struct TComponentClassInfo {
  std::string Name;             // as form files write it after the colon
  TComponentFactory Create;     // the class's virtual constructor
  std::vector<TPropInfo> Properties;  // in declaration order
};

// Registers (or replaces) a class by name.
void RegisterClass(const TComponentClassInfo& info);
const TComponentClassInfo* FindClass(const std::string& className);

// Writes `root` and, nested, every component it owns whose class is registered:
//   object Name: ClassName / published properties / nested objects / end
// two-space indentation per level; read-only properties and values equal to the declared
// default are skipped; integers in decimal, True/False, strings in single quotes with inner
// quotes doubled and control characters as #N codes ('a'#13#10'b'); every line ends with LF.
// An unnamed component is written "object ClassName". Components owned by a nested component
// are not written: that component recreates them itself.
std::string WriteComponentText(const TComponent& root);

// Reads a form text into the existing `root` (the outer object's class must be root's class):
// root's own properties are written through its setters in file order, nested objects are
// created through their registered classes with root as owner, named, their properties set in
// file order; then Loaded is called on each created component and on root. Errors raise
// EReadError naming the line ("Line 7: ..."); every component created so far is destroyed first.
// A property the class does not publish, a read-only property, or a value of the wrong kind is
// an error of its line.
//
// Accepted syntax (keywords, True/False, class and property names in any case; blanks, tabs
// and CR LF or LF line breaks anywhere between tokens):
//   object [Name:] ClassName  { Property = Value | nested object }  end
// Value: a decimal integer with an optional '-'; True or False; a string made of quoted runs
// ('' for a quote) and #N character codes (N = 0..255) written back to back, optionally
// continued with '+' on following lines. Anything else (hexadecimal or floating-point numbers,
// identifiers as values, sets, collections, binary data, dotted names, inherited/inline) is an
// error. Integer properties take -2147483648..2147483647, Cardinal ones 0..4294967295.
// The whole text is checked before any setter runs, so a syntax or kind error leaves root as
// it was; an exception from a setter, a constructor or Loaded passes out unchanged after the
// created components are destroyed. Names must be unique among root's components (and the
// root's among its owner's); objects may nest at most 64 deep.
void ReadComponentText(const std::string& text, TComponent& root);

// Creates the outer object through its registered class with `owner`, then reads as above.
TComponent* CreateComponentFromText(const std::string& text, TComponent* owner);

// The design-time component palette. Page names match exactly; a class already on the page
// (class names in any case) is not added again.
void RegisterComponents(const std::string& page, const std::vector<std::string>& classNames);
std::vector<std::string> PaletteClasses(const std::string& page);
