// Key names, value texts by path and install paths.
#include "tintora_config/key_queries.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "internal/alloc.hh"
#include "internal/format_text.hh"
#include "internal/jtree_nodes.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_string/strings.hh"

#ifndef TINTORA_LIB_SUFFIX
// Suffix of the library directory ("64" on some systems); this system uses plain "lib".
#define TINTORA_LIB_SUFFIX ""
#endif

namespace tintora::config {
namespace {

const tintoraJValue *lookup(const tintoraConfig_s &config, const char *xpath) {
  return jpath::find(config.quor, xpath);
}

size_t entries_before_null(char *const *list) {
  size_t count = 0;
  while (list[count]) ++count;
  return count;
}

// The path printed from format into path; false when it cannot be printed or memory runs out.
bool print_path(std::string &path, const char *format, va_list arguments) {
  try {
    return format_into(path, format, arguments);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

struct InstallPaths {
  int kind;
  const char *user;
  const char *system;
  const char *tintora;
  const char *machine;
};

const InstallPaths kInstallPaths[] = {
    {tintoraPATH_ICC, "~/.local/share/color/icc", "/usr/share/color/icc",
     "/usr/local/share/color/icc", "/var/lib/color/icc"},
    {tintoraPATH_SETTINGS, "~/.config/color/settings", "/usr/share/color/settings",
     "/usr/local/share/color/settings", "/var/lib/color/settings"},
    {tintoraPATH_MODULE, "~/.local/lib" TINTORA_LIB_SUFFIX "/color/modules", nullptr,
     "/usr/local/lib/color/modules", nullptr},
    {tintoraPATH_CACHE, "~/.cache/color/tintora/device_link",
     "/var/cache/color/tintora/device_link", nullptr, nullptr},
};

// Copies text into slot i of list. A failed copy of a malloc list releases the list and gives
// false: a list with an entry left out would be taken for all of them. A caller's allocator
// comes without a release function: its list keeps the failed slot NULL, so that the caller
// can still release what was made.
bool copy_into(char **&list, size_t i, const char *text, tintoraAlloc_f alloc) {
  if ((list[i] = strings::copy(text, or_malloc(alloc))) || (alloc && alloc != std::malloc))
    return true;
  strings::release(&list, static_cast<int>(i), nullptr);
  return false;
}

}  // namespace

KeyPaths key_paths(const tintoraConfig_s &config, const char *xpath, int levels) {
  const tintoraJValue *node = lookup(config, xpath);
  if (!node) return {};
  return {kFound, jtree::list_paths(*node, levels, xpath)};
}

bool hand_out_names(const std::vector<std::string> &names, tintoraAlloc_f alloc, char ***list,
                    int *n) {
  if (list) {
    const size_t bytes = (names.size() + 1) * sizeof(char *);
    auto *array = static_cast<char **>(or_malloc(alloc)(bytes));
    *list = array;
    if (!array) {
      if (n) *n = 0;
      return false;
    }
    std::memset(array, 0, bytes);
    for (size_t i = 0; i < names.size(); ++i) {
      if (!copy_into(*list, i, names[i].c_str(), alloc)) {
        if (n) *n = 0;
        return false;
      }
    }
  }
  if (n) *n = static_cast<int>(names.size());
  return true;
}

int string_at(const tintoraConfig_s &config, const char *xpath, const char **value) {
  const tintoraJValue *node = lookup(config, xpath);
  if (value) *value = node ? stored_text(*node) : nullptr;
  return node ? kFound : kNoNode;
}

int string_at_formatted(const tintoraConfig_s *config, const char **value, const char *format,
                        va_list arguments) {
  std::string path;
  if (!print_path(path, format, arguments)) {
    // Kept as it is because callers rely on it: a path that cannot be printed counts as found,
    // *value stays as it was, and this line on standard error is the only report.
    std::fputs("!!! ERROR: could not allocate memory\n", stderr);
    return kFound;
  }
  if (!config) {
    if (value) *value = nullptr;
    return kBadArguments;
  }
  return string_at(*config, path.c_str(), value);
}

int strings_at(const tintoraConfig_s &config, char *const *xpaths, tintoraAlloc_f alloc,
               char ***values, int *n) {
  const size_t path_count = entries_before_null(xpaths);
  if (!path_count) return kFound;
  char **texts = nullptr;
  if (values) {
    const size_t bytes = (path_count + 1) * sizeof(char *);
    texts = static_cast<char **>(or_malloc(alloc)(bytes));
    if (!texts) return kBadArguments;
    std::memset(texts, 0, bytes);
  }
  int status = kFound;
  int found = 0;
  for (size_t i = 0; i < path_count; ++i) {
    const tintoraJValue *node = lookup(config, xpaths[i]);
    status = node ? kFound : kNoNode;
    const char *text = node ? stored_text(*node) : nullptr;
    if (!text) continue;
    if (texts && !copy_into(texts, static_cast<size_t>(found), text, alloc)) return kBadArguments;
    ++found;
  }
  if (values) *values = texts;
  if (n) *n = found;
  return status;
}

const char *install_path(int kind, int scope) {
  for (const InstallPaths &paths : kInstallPaths) {
    if (paths.kind != kind) continue;
    switch (scope) {
      case tintoraSCOPE_USER:
        return paths.user;
      case tintoraSCOPE_SYSTEM:
        return paths.system;
      case tintoraSCOPE_TINTORA:
        return paths.tintora;
      case tintoraSCOPE_MACHINE:
        return paths.machine;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

}  // namespace tintora::config
