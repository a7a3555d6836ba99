// Plain-text tables for terminals and logs: columns as wide as their widest cell.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ovix::cli {

class TextTable {
 public:
  enum class Align { Left, Right };

  explicit TextTable(std::vector<Align> columns) : aligns_(std::move(columns)) {}
  // Cells are UTF-8 already made safe for a terminal; a short row leaves the rest empty.
  void AddRow(std::vector<std::string> cells);
  // One line per row, columns two spaces apart, no trailing spaces.
  void Print(std::ostream& out) const;

 private:
  std::vector<Align> aligns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace ovix::cli
