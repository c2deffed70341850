// The KEY=TEXT and KEY:=JSON words of set, add and find, the convention of httpie: "=" gives a
// string, ":=" a JSON value (a number, true, false, null, an array or an object).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tintora::cli {

struct Pair {
  std::string key;
  std::string text;        // what follows "=" or ":="
  bool json = false;       // given with ":="
  std::string value_json;  // the value as JSON text: text quoted, or text itself after ":="
};

// Throws UsageError for a word that is not a pair, or a value after ":=" that is not JSON.
Pair read_pair(std::string_view word);

// Whether word has the form of a pair (KEY=... or KEY:=...).
bool is_pair(std::string_view word);

// The JSON object text of the pairs, in their order (what find matches devices against).
std::string pairs_object(const std::vector<Pair> &pairs);

}  // namespace tintora::cli
