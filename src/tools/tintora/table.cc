#include "table.hh"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cwchar>

namespace tintora::cli {
namespace {

// The texts of a database are UTF-8 whatever the user's locale is, so their characters are
// measured in a UTF-8 locale of their own; NULL when the system has none.
locale_t utf8_locale() {
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

// The columns a UTF-8 text takes on a terminal: wcwidth's width of each character (two for a
// wide one, none for a combining mark). A byte that is not UTF-8, or a character without a
// width, takes one, as it is shown as one.
size_t width_of(const std::string &text) {
  const locale_t utf8 = utf8_locale();
  const locale_t previous = utf8 ? ::uselocale(utf8) : locale_t{};
  size_t width = 0;
  std::mbstate_t state{};
  for (size_t i = 0; i < text.size();) {
    wchar_t character = 0;
    const size_t length = utf8 ? std::mbrtowc(&character, text.data() + i, text.size() - i, &state)
                               : static_cast<size_t>(-1);
    if (length == 0 || length > text.size() - i) {  // a NUL, or a byte that is not UTF-8
      state = std::mbstate_t{};
      width += 1;
      i += 1;
      continue;
    }
    const int columns = ::wcwidth(character);
    width += columns < 0 ? 1 : static_cast<size_t>(columns);
    i += length;
  }
  if (utf8) ::uselocale(previous);
  return width;
}

}  // namespace

std::string printable(std::string text) {
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

void Table::add_row(std::vector<std::string> cells) {
  for (std::string &cell : cells) cell = printable(std::move(cell));
  rows_.push_back(std::move(cells));
}

std::string Table::text() const {
  std::vector<size_t> widths;
  for (const auto &row : rows_) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width_of(row[c]));
  }
  std::string out;
  for (const auto &row : rows_) {
    for (size_t c = 0; c < row.size(); ++c) {
      out += row[c];
      if (c + 1 < row.size()) out.append(widths[c] - width_of(row[c]) + 2, ' ');
    }
    out += '\n';
  }
  return out;
}

}  // namespace tintora::cli
