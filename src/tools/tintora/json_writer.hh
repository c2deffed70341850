// Writing tree nodes and the tool's own records as JSON text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tintora.h"

namespace tintora::cli {

// Appends value as compact JSON: no line breaks, ", " and ": " between items.
void append_compact_json(std::string &out, const tintoraJValue &value);

// Appends value as indented JSON, as the database files are written, its first line
// starting where out ends and every further line indented by indent levels.
void append_indented_json(std::string &out, const tintoraJValue &value, int indent);

// A JSON object of string members built in order, written indented.
class JsonRecord {
 public:
  void add_text(std::string_view key, std::string_view text);
  void add_number(std::string_view key, long long number);
  void add_null(std::string_view key);
  void add_raw(std::string_view key, std::string json);  // json: a JSON text
  std::string text(int indent) const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;  // key, JSON text
};

// Writes records as an indented JSON array to standard output.
void print_json_array(const std::vector<std::string> &record_texts);

}  // namespace tintora::cli
