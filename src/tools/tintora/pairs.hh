// The KEY=TEXT and KEY:=JSON words of set and find, the convention of httpie: "=" gives a
// string, ":=" a JSON value (a number, true, false, null, an array or an object).
#pragma once

#include <string>
#include <string_view>

#include "internal/handles.hh"

namespace tintora::cli {

struct Pair {
  std::string key;
  std::string text;    // what follows "=" or ":="
  bool json = false;   // given with ":="
  unique_jtree value;  // a string node of text, or the JSON value text spells
};

// Throws UsageError for a word that is not a pair, or a value after ":=" that is not JSON.
Pair read_pair(std::string_view word);

}  // namespace tintora::cli
