// Text in aligned columns, as the listings print it.
#pragma once

#include <string>
#include <vector>

namespace tintora::cli {

// text with every control character (a line break, an escape sequence) shown as '?', so that
// what a file holds cannot break a line of the output or steer the terminal.
std::string printable(std::string text);

class Table {
 public:
  // The cells are shown printable().
  void add_row(std::vector<std::string> cells);
  bool empty() const { return rows_.empty(); }
  // Every column as wide as its widest cell (in terminal columns: a wide character takes two,
  // a combining mark none), two blanks apart; the last column is not padded.
  std::string text() const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace tintora::cli
