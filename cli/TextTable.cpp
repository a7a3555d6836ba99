// Column layout of TextTable; widths count characters, not UTF-8 bytes.
#include "TextTable.h"

#include <algorithm>

namespace ovix::cli {

namespace {

// Counts the bytes that do not continue a UTF-8 character: "°C" is three bytes but has width 2.
std::size_t Width(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void TextTable::AddRow(std::vector<std::string> cells) {
  // Pads or cuts to the column count, which lets Print index widths and alignments by cell.
  cells.resize(aligns_.size());
  rows_.push_back(std::move(cells));
}

void TextTable::Print(std::ostream& out) const {
  std::vector<std::size_t> widths(aligns_.size(), 0);
  for (const auto& row : rows_) {
    for (std::size_t column = 0; column < row.size(); ++column) widths[column] = std::max(widths[column], Width(row[column]));
  }
  for (const auto& row : rows_) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      // Cannot underflow, since the first pass made each width at least this cell's.
      const std::string padding(widths[column] - Width(row[column]), ' ');
      if (column > 0) line += "  ";
      line += aligns_[column] == Align::Right ? padding + row[column] : row[column] + padding;
    }
    // For an all-blank line npos + 1 wraps to 0 and everything is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

}  // namespace ovix::cli
