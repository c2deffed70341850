// Key names, value texts by path and install paths.
#include "tintora_config/key_queries.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "internal/alloc.hh"

#ifndef TINTORA_LIB_SUFFIX
// Suffix of the library directory ("64" on some systems); this system uses plain "lib".
#define TINTORA_LIB_SUFFIX ""
#endif

namespace tintora::config {
namespace {

// The text of a node: a string's text, a number's source; nullptr for other kinds.
const char *node_text(const tintoraJValue *node) {
  if (!node) return nullptr;
  if (node->type == tintoraJTypeString) return node->u.text;
  if (node->type == tintoraJTypeNumber) return node->u.number.source;
  return nullptr;
}

tintoraJValue *lookup(tintoraConfig_s &config, const char *xpath) {
  return tintoraJTreeGetValue(config.quor, 0, xpath);
}

size_t entries_before_null(char *const *list) {
  size_t count = 0;
  while (list[count]) ++count;
  return count;
}

bool is_malloc(tintoraAlloc_f alloc) {
  return !alloc || alloc == std::malloc;
}

// Hands the malloc'd list over in the caller's allocator: the list itself for malloc, a copy
// otherwise. nullptr when the copy's array cannot be allocated.
char **list_in_allocator(char **list, size_t names, tintoraAlloc_f alloc) {
  if (is_malloc(alloc)) return list;
  const size_t bytes = (names + 1) * sizeof(char *);
  auto *copy = static_cast<char **>(alloc(bytes));
  if (copy) {
    std::memset(copy, 0, bytes);
    for (size_t i = 0; i < names; ++i) copy[i] = tintoraStringCopy(list[i], alloc);
  }
  tintoraStringListRelease(&list, static_cast<int>(names), std::free);
  return copy;
}

// The full paths below node (none for nullptr) to the depth levels, as a malloc'd
// NULL-terminated list of count entries; nullptr when memory runs out.
char **paths_below(tintoraJValue *node, const char *xpath, int levels, size_t *count) {
  // The list starts with the path itself, so that the listing below it gives full paths.
  auto *list = static_cast<char **>(std::calloc(2, sizeof(char *)));
  if (!list) return nullptr;
  if (xpath && !(list[0] = tintoraStringCopy(xpath, std::malloc))) {
    std::free(list);
    return nullptr;
  }
  if (node) tintoraJTreeToPaths(node, levels, &list);
  const size_t entries = entries_before_null(list);
  // The listing adds all the paths or, out of memory, none; a container with children always
  // has one.
  if (entries <= 1 && node && tintoraJValueCount(node) > 0) {
    tintoraStringListRelease(&list, static_cast<int>(entries), std::free);
    return nullptr;
  }
  *count = entries ? entries - 1 : 0;
  if (entries) {
    std::free(list[0]);
    std::memmove(list, list + 1, *count * sizeof(char *));
    list[*count] = nullptr;
  }
  return list;
}

// The path printed from format; nullptr when memory runs out.
std::unique_ptr<std::string> print_path(const char *format, va_list arguments) {
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return nullptr;
  try {
    auto path = std::make_unique<std::string>(static_cast<size_t>(length), '\0');
    std::vsnprintf(path->data(), path->size() + 1, format, arguments);
    return path;
  } catch (const std::bad_alloc &) {
    return nullptr;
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

}  // namespace

int key_names(tintoraConfig_s *config, const char *xpath, int levels, tintoraAlloc_f alloc,
              char ***names, int *n) {
  const bool bad = !config || !xpath;
  tintoraJValue *node = bad ? nullptr : lookup(*config, xpath);
  size_t count = 0;
  char **list = paths_below(node, xpath, levels, &count);
  const bool listed = list != nullptr;
  if (names)
    *names = listed ? list_in_allocator(list, count, alloc) : nullptr;
  else
    tintoraStringListRelease(&list, static_cast<int>(count), std::free);
  const bool handed_over = listed && (!names || *names);
  if (n) *n = handed_over ? static_cast<int>(count) : 0;
  if (bad || !handed_over) return kBadArguments;
  return node ? kFound : kNoNode;
}

int string_at(tintoraConfig_s *config, const char *xpath, const char **value) {
  const char *text = nullptr;
  int status = kBadArguments;
  if (config && xpath) {
    const tintoraJValue *node = lookup(*config, xpath);
    status = node ? kFound : kNoNode;
    text = node_text(node);
  }
  if (value) *value = text;
  return status;
}

int string_at_formatted(tintoraConfig_s *config, const char **value, const char *format,
                        va_list arguments) {
  if (!format) return string_at(config, nullptr, value);
  const std::unique_ptr<std::string> path = print_path(format, arguments);
  if (!path) {
    // Found with no value would send the caller after a NULL text.
    if (value) *value = nullptr;
    quor_message_p(quor_MSG_ERROR, nullptr, "Out of memory");
    return kBadArguments;
  }
  return string_at(config, path->c_str(), value);
}

int strings_at(tintoraConfig_s *config, char *const *xpaths, tintoraAlloc_f alloc, char ***values,
               int *n) {
  if (values) *values = nullptr;
  if (n) *n = 0;
  if (!config || !xpaths) return kBadArguments;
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
    const tintoraJValue *node = lookup(*config, xpaths[i]);
    status = node ? kFound : kNoNode;
    const char *text = node_text(node);
    if (!text) continue;
    if (texts && !(texts[found] = tintoraStringCopy(text, or_malloc(alloc))) && is_malloc(alloc)) {
      // A list with a value left out would be taken for the values found. A caller's
      // allocator comes without a release function: its list is handed out as far as it
      // was made, the failed slot NULL, so that the caller can release it.
      tintoraStringListRelease(&texts, found, std::free);
      return kBadArguments;
    }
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
