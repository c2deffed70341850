#include "pairs.hh"

#include <new>

#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "run.hh"
#include "tree_edit.hh"

namespace tintora::cli {

Pair read_pair(std::string_view word) {
  const std::string shown(word);
  const size_t equals = word.find('=');
  Pair pair;
  pair.json = equals != std::string_view::npos && equals > 0 && word[equals - 1] == ':';
  const size_t key_end = pair.json ? equals - 1 : equals;
  if (equals == std::string_view::npos || key_end == 0)
    throw UsageError{format_text(_("'%s' is neither KEY=TEXT nor KEY:=JSON"), shown.c_str())};
  pair.key = std::string(word.substr(0, key_end));
  pair.text = std::string(word.substr(equals + 1));
  if (pair.json) {
    std::string problem;
    pair.value.reset(parse_document(pair.text.c_str(), problem));
    if (!pair.value)
      throw UsageError{format_text(_("the value of '%s' is not a JSON value (%s)"), shown.c_str(),
                                   problem.c_str())};
  } else {
    pair.value = string_node(pair.text);
    if (!pair.value) throw std::bad_alloc();
  }
  return pair;
}

}  // namespace tintora::cli
