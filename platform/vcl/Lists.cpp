// TList and the line handling of TStringList: indexed access and the split of a text into lines.
#include <algorithm>

#include "Classes.h"
#include "ListIndexError.h"

namespace {
// Gives the lists checked access by index and converts between lines and one text. Reads,
// replacements and deletions pass through this range test first and throw ListIndexError when it
// fails. The sign is tested before the cast, because -1 would otherwise become a huge unsigned
// index.
bool InRange(int index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }
}  // namespace

void* TList::Get(int index) const {
  if (!InRange(index, FItems.size())) throw ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TList::Put(int index, void* item) {
  if (!InRange(index, FItems.size())) throw ListIndexError(index);
  FItems[static_cast<std::size_t>(index)] = item;
}

int TList::Add(void* item) {
  FItems.push_back(item);
  return GetCount() - 1;
}

// Later items move down by one, so their indexes change.
void TList::Delete(int index) {
  if (!InRange(index, FItems.size())) throw ListIndexError(index);
  FItems.erase(FItems.begin() + index);
}

void TList::Clear() { FItems.clear(); }

int TStringList::Add(const std::string& text) {
  FStrings.push_back(text);
  return GetCount() - 1;
}

const std::string& TStringList::Get(int index) const {
  if (!InRange(index, FStrings.size())) throw ListIndexError(index);
  return FStrings[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& text) {
  if (!InRange(index, FStrings.size())) throw ListIndexError(index);
  FStrings[static_cast<std::size_t>(index)] = text;
}

// The last line gets a line break too, and an empty list gives an empty text.
std::string TStringList::GetText() const {
  std::string text;
  for (const std::string& line : FStrings) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(const std::string& text) {
  // The framework's texts end at a zero byte; whatever follows one is not part of the text.
  const std::size_t end = std::min(text.find('\0'), text.size());
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < end) {
    // Clamped to the end, since the search may find a break beyond the zero byte or none.
    const std::size_t breakAt = std::min(text.find_first_of("\r\n", pos), end);
    lines.emplace_back(text, pos, breakAt - pos);
    pos = breakAt;
    // CR LF counts as one break, as does either alone: a, CR LF, CR LF, b gives a, an empty line
    // and b. A final break adds no empty line.
    if (pos < end && text[pos] == '\r') ++pos;
    if (pos < end && text[pos] == '\n') ++pos;
  }
  FStrings = std::move(lines);
}
