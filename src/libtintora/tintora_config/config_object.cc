// Making, labelling and releasing configuration objects.
#include "tintora_config/config_object.hh"
#include "tintora_config/database_file.hh"

#include <cstdlib>
#include <cstring>

#include "internal/c_edge.hh"
#include "internal/device_database.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora_core/jtree.hh"
#include "tintora_string/strings.hh"

namespace tintora::config {
namespace {

constexpr const char *kInitialInfo = "tintoraConfig_FromMem()";

tintoraConfig_s *allocate_config() {
  auto *config = static_cast<tintoraConfig_s *>(std::calloc(1, sizeof(tintoraConfig_s)));
  if (!config) {
    TN_REPORT_AS(tintoraLevelError, nullptr, "tintoraConfig_FromMem", "could not allocate %d bytes",
                 static_cast<int>(sizeof(tintoraConfig_s)));
    return nullptr;
  }
  config->type = tintoraObjectConfig;
  return config;
}

// Parses the object's text into its tree. On any failure the object is released and nullptr
// returned; text_back, when given, then receives a copy of the text.
tintoraConfig_s *parse_or_release(tintoraConfig_s *config, unique_text *text_back) {
  if (config->json_text && config->info) {
    char parse_error[kParseErrorSize] = {};
    // Any failure of the parser, running out of memory included, is a text that gives no
    // object.
    config->quor = guarded<tintoraJValue *>(
        nullptr, [&] { return jtree::parse(config->json_text, parse_error, sizeof parse_error); });
    if (config->quor) return config;
    TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_FromMem", "%s\n", parse_error);
  }
  if (text_back && config->json_text) text_back->reset(strings::copy(config->json_text, nullptr));
  release_config(config);
  return nullptr;
}

}  // namespace

tintoraConfig_s *make_config(const char *json_text) {
  if (!json_text || !*json_text) return nullptr;
  tintoraConfig_s *config = allocate_config();
  if (!config) return nullptr;
  config->json_text = strings::copy(json_text, nullptr);
  config->info = strings::copy(kInitialInfo, nullptr);
  return parse_or_release(config, nullptr);
}

tintoraConfig_s *make_config_keeping(unique_text &text) {
  if (!text || !*text) return nullptr;
  // The text of a database file: a byte-order mark before its document is no part of it.
  if (const char *start = document_start(text.get()); start != text.get())
    std::memmove(text.get(), start, std::strlen(start) + 1);
  tintoraConfig_s *config = allocate_config();
  if (!config) return nullptr;
  config->json_text = text.release();
  config->info = strings::copy(kInitialInfo, nullptr);
  return parse_or_release(config, &text);
}

tintoraConfig_s *make_config_holding(unique_text &text, unique_jtree &tree, const char *info) {
  unique_text info_copy(strings::copy(info, nullptr));
  if (!info_copy) return nullptr;
  tintoraConfig_s *config = allocate_config();
  if (!config) return nullptr;
  config->json_text = text.release();
  config->quor = tree.release();
  config->info = info_copy.release();
  return config;
}

unique_jtree parse_with_problem(const char *text, std::string &problem) {
  char parse_error[kParseErrorSize] = {};
  unique_jtree tree(jtree::parse(text, parse_error, sizeof parse_error));
  problem.clear();
  if (tree) return tree;
  // The parser's text spans lines: the message, the text around the fault and a caret.
  problem.assign(parse_error, std::strcspn(parse_error, "\n"));
  while (!problem.empty() && problem.back() == ' ') problem.pop_back();
  if (problem.empty()) problem = _("no JSON text");
  return tree;
}

void release_config(tintoraConfig_s *config) {
  if (config->json_text)
    std::free(config->json_text);
  else
    TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_Release",
                 "expected tintoraConfig_s::json_text");
  config->json_text = nullptr;
  if (config->quor)
    jtree::free_tree(config->quor);
  else
    TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_Release",
                 "expected tintoraConfig_s::quor");
  config->quor = nullptr;
  // The info goes last: the warnings above name the object by it.
  if (!config->info)
    TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_Release",
                 "expected tintoraConfig_s::info");
  std::free(config->info);
  std::free(config);
}

void set_info(tintoraConfig_s &config, const char *info) {
  // Without memory for the copy the object keeps the info it had.
  char *copy = strdup(info);
  if (!copy) return;
  std::free(config.info);
  config.info = copy;
}

}  // namespace tintora::config
