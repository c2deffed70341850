#include "json_writer.hh"

#include <cstdio>

#include "internal/handles.hh"
#include "internal/json_numbers.hh"
#include "internal/json_text.hh"
#include "internal/tree_json.hh"

namespace tintora::cli {

void append_compact_json(std::string &out, const tintoraJValue &value) {
  switch (value.type) {
    case tintoraJTypeString:
      append_json_string(out, value.u.text ? value.u.text : "");
      break;
    case tintoraJTypeNumber:
      append_number_reading_back(out, value);
      break;
    case tintoraJTypeTrue:
      out += "true";
      break;
    case tintoraJTypeFalse:
      out += "false";
      break;
    case tintoraJTypeObject:
      out += '{';
      for (size_t i = 0; i < value.u.object.count; ++i) {
        if (i) out += ", ";
        const char *key = value.u.object.keys ? value.u.object.keys[i] : nullptr;
        append_json_string(out, key ? key : "");
        out += ": ";
        append_compact_json(out, *value.u.object.values[i]);
      }
      out += '}';
      break;
    case tintoraJTypeArray:
      out += '[';
      for (size_t i = 0; i < value.u.array.count; ++i) {
        if (i) out += ", ";
        append_compact_json(out, *value.u.array.values[i]);
      }
      out += ']';
      break;
    default:
      out += "null";
  }
}

void append_indented_json(std::string &out, const tintoraJValue &value, int indent) {
  if (const unique_text text = tree_json(value, indent)) out += text.get();
}

void JsonRecord::add_text(std::string_view key, std::string_view text) {
  std::string json;
  append_json_string(json, text);
  members_.emplace_back(std::string(key), std::move(json));
}

void JsonRecord::add_number(std::string_view key, long long number) {
  members_.emplace_back(std::string(key), std::to_string(number));
}

void JsonRecord::add_null(std::string_view key) {
  members_.emplace_back(std::string(key), "null");
}

void JsonRecord::add_raw(std::string_view key, std::string json) {
  members_.emplace_back(std::string(key), std::move(json));
}

std::string JsonRecord::text(int indent) const {
  const std::string outer(static_cast<size_t>(indent) * 2, ' ');
  const std::string inner = outer + "  ";
  std::string out = "{";
  for (size_t i = 0; i < members_.size(); ++i) {
    out += i ? ",\n" : "\n";
    out += inner;
    append_json_string(out, members_[i].first);
    out += ": ";
    out += members_[i].second;
  }
  out += members_.empty() ? "}" : "\n" + outer + "}";
  return out;
}

void print_json_array(const std::vector<std::string> &record_texts) {
  std::string out = "[";
  for (size_t i = 0; i < record_texts.size(); ++i) {
    out += i ? ",\n  " : "\n  ";
    out += record_texts[i];
  }
  out += record_texts.empty() ? "]\n" : "\n]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace tintora::cli
