// Walks JSON documents along the comparison table's paths.
#include "JsonPairs.h"

namespace ovix::emulator {
namespace {

using nlohmann::json;

// Each call consumes one path segment and recurses with the rest. A missing member, or one of the
// wrong kind, ends that branch silently, so the path simply yields fewer values.
void Walk(const json& node, std::string_view rest, const std::string& keys, Picked& out) {
  if (rest.empty()) {
    if (!node.is_null()) out.emplace_back(keys, node);
    return;
  }
  const std::size_t dot = rest.find('.');
  const std::string_view segment = rest.substr(0, dot);
  // The last segment leaves this empty, which is what stops the recursion.
  const std::string_view next = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  const std::size_t bracket = segment.find('[');
  const std::string name(segment.substr(0, bracket));
  if (!node.is_object() || !node.contains(name)) return;
  const json& child = node.at(name);
  if (bracket == std::string_view::npos) {
    Walk(child, next, keys, out);
    return;
  }
  if (!child.is_array()) return;
  // The 2 stands for both brackets: in "attrs[id]" the bracket is at 5 and the size is 9, so 2
  // characters are taken.
  const std::string key(segment.substr(bracket + 1, segment.size() - bracket - 2));
  for (std::size_t i = 0; i < child.size(); ++i) {
    std::string element;
    if (key == "#") {
      element = "[#" + std::to_string(i) + "]";
    } else {
      if (!child[i].is_object() || !child[i].contains(key)) continue;
      // dump() keeps the quotes of a string member, so the text "5" and the number 5 give
      // different labels.
      element = "[" + key + "=" + child[i].at(key).dump() + "]";
    }
    Walk(child[i], next, keys + element, out);
  }
}

}  // namespace

Picked Pick(const json& document, std::string_view path) {
  Picked out;
  Walk(document, path, "", out);
  return out;
}

}  // namespace ovix::emulator
