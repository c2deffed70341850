#include "pairs.hh"

#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/json_text.hh"
#include "run.hh"

namespace tintora::cli {
namespace {

// Where the key of a pair ends; npos for a word that is not a pair.
size_t key_end_of(std::string_view word, bool &json) {
  const size_t equals = word.find('=');
  json = equals != std::string_view::npos && equals > 0 && word[equals - 1] == ':';
  const size_t key_end = json ? equals - 1 : equals;
  return equals == std::string_view::npos || key_end == 0 ? std::string_view::npos : key_end;
}

}  // namespace

bool is_pair(std::string_view word) {
  bool json = false;
  return key_end_of(word, json) != std::string_view::npos;
}

Pair read_pair(std::string_view word) {
  const std::string shown(word);
  Pair pair;
  const size_t key_end = key_end_of(word, pair.json);
  if (key_end == std::string_view::npos)
    throw UsageError{format_text(_("'%s' is neither KEY=TEXT nor KEY:=JSON"), shown.c_str())};
  pair.key = std::string(word.substr(0, key_end));
  pair.text = std::string(word.substr(key_end + (pair.json ? 2 : 1)));
  if (!pair.json) {
    append_json_string(pair.value_json, pair.text);
    return pair;
  }
  // Checked here so that a wrong value is a wrong command line, named as such.
  std::string problem;
  const unique_jtree value(parse_document(pair.text.c_str(), problem));
  if (!value)
    throw UsageError{format_text(_("the value of '%s' is not a JSON value (%s)"), shown.c_str(),
                                 problem.c_str())};
  pair.value_json = pair.text;
  return pair;
}

std::string pairs_object(const std::vector<Pair> &pairs) {
  std::string json = "{";
  for (const Pair &pair : pairs) {
    if (json.size() > 1) json += ", ";
    append_json_string(json, pair.key);
    json += ": ";
    json += pair.value_json;
  }
  return json + "}";
}

}  // namespace tintora::cli
