// The exported functions and globals of the core: start-up, messages, and the JSON tree
// (parsing, release, lookup and editing by path, listing and writing). Each checks its
// arguments, makes one call into the module's C++ and lets no exception past the C edge.
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "tintora.h"
#include "tintora_build_config.h"
#include "tintora_core/init.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_core/messages.hh"
#include "tintora_string/strings.hh"

using tintora::guarded;
using tintora::guarded_void;
namespace jpath = tintora::jpath;
namespace jtree = tintora::jtree;
namespace messages = tintora::messages;

namespace {

void append_json_text(tintoraJValue *node, int *level, char **text, jtree::NumberSpelling numbers) {
  if (!node || !level || !text) return;
  // The text grows in place; on any failure it is gone and *text is NULL.
  char *adopted = *text;
  *text = nullptr;
  const bool written = guarded(false, [&] {
    *text = jtree::append_json(adopted, *node, *level, numbers);
    return true;
  });
  if (!written) quor_message_p(quor_MSG_ERROR, nullptr, "Out of memory");
}

}  // namespace

extern "C" {

// ---- start-up and messages -----------------------------------------------------------------

tintoraMessage_f tintoraMessage_p = tintoraMessageFunc;
int tintora_debug = 0;
int level_PROG = 0;
int tintora_backtrace = 0;
int tintora_i18n_init = 0;
const char *tintora_domain_path = TINTORA_LOCALEDIR;

int tintoraVersion(void) {
  return tintora::init::kVersion;
}

int tintoraInit(void) {
  return guarded(1, [] { return tintora::init::initialise(); });
}

int tintoraObjectToType(const void *object) {
  return messages::object_type(object);
}

const char *tintoraObjectTypeToString(int type) {
  return messages::object_type_name(type);
}

int tintoraMessageFormat(char **line, int level, const void *object, const char *text) {
  if (!line) return 0;
  guarded_void([&] {
    const auto finished = messages::finished_line(level, object, text ? text : "");
    // Without memory for the line the caller's variable keeps what it held.
    if (finished) {
      if (char *block = tintora::copy_text(*finished)) *line = block;
    }
  });
  return 0;
}

int tintoraMessageFunc(int level, const void *object, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result =
      guarded(1, [&] { return messages::write_message(level, object, format, args, std::calloc); });
  va_end(args);
  return result;
}

int tintoraMessageFuncSet(tintoraMessage_f message_func) {
  if (message_func) tintoraMessage_p = message_func;
  return 0;
}

// ---- JSON tree: parsing and release ----------------------------------------------------------

tintoraJValue *tintoraJTreeParse(const char *text, char *error_buffer, size_t error_buffer_size) {
  return guarded<tintoraJValue *>(
      nullptr, [&] { return jtree::parse(text, error_buffer, error_buffer_size); });
}

void tintoraJTreeFree(tintoraJValue *node) {
  jtree::free_tree(node);
}

void tintoraJTreeFreeContent(tintoraJValue *node) {
  if (node) jtree::free_content(*node);
}

// ---- JSON tree: lookup and editing by path ---------------------------------------------------

tintoraJValue *tintoraJTreeGet(tintoraJValue *node, const char **keys, tintoraJType type) {
  if (!keys) return nullptr;
  return jpath::find_by_keys(node, keys, type);
}

tintoraJValue *tintoraJTreeGetValue(tintoraJValue *root, int flags, const char *path) {
  if (!path) return nullptr;
  return guarded<tintoraJValue *>(
      nullptr, [&] { return jpath::resolve(root, path, (flags & tintoraJFlagCreate) != 0); });
}

tintoraJValue *tintoraJTreeGetValuef(tintoraJValue *root, int flags, const char *format, ...) {
  if (!format) return nullptr;
  va_list args;
  va_start(args, format);
  const auto path = jpath::format_path(format, args, "tintoraJTreeGetValuef");
  va_end(args);
  if (!path) return nullptr;
  return tintoraJTreeGetValue(root, flags, path->c_str());
}

void tintoraJTreeFreeNode(tintoraJValue *root, const char *path) {
  if (!root || !path) return;
  guarded_void([&] { jpath::remove_node(root, path); });
}

int tintoraJValueSetString(tintoraJValue *node, const char *text) {
  if (!node) return -1;
  return jpath::assign_string(*node, text) ? 0 : 1;
}

char *tintoraJValueText(tintoraJValue *node, tintoraAlloc_f alloc) {
  if (!node) return nullptr;
  return guarded<char *>(nullptr, [&]() -> char * {
    const std::optional<std::string> text = jpath::scalar_text(*node);
    return text ? tintora::strings::copy(text->c_str(), alloc) : nullptr;
  });
}

int tintoraJValueCount(tintoraJValue *node) {
  if (!node || !tintora::is_container(*node)) return 0;
  return static_cast<int>(tintora::count_of(*node));
}

tintoraJValue *tintoraJValuePosGet(tintoraJValue *node, int position) {
  if (!node) return nullptr;
  return jpath::child_at_position(*node, position);
}

int tintoraJTreePathsGetIndex(const char *segment, int *index) {
  using jpath::BracketReading;
  int position = -1;
  BracketReading reading = BracketReading::none;
  if (segment) {
    reading = guarded(BracketReading::not_number,
                      [&] { return jpath::read_brackets(segment, position); });
  }
  if (index) *index = position;
  return static_cast<int>(reading);
}

// ---- JSON tree: path listing and JSON output -------------------------------------------------

void tintoraJTreeToPaths(tintoraJValue *node, int levels, char ***list) {
  if (!list || !node) return;
  guarded_void([&] { jtree::append_paths_to_list(*node, levels, list); });
}

void tintoraJTreeToJson(tintoraJValue *node, int *level, char **text) {
  append_json_text(node, level, text, jtree::NumberSpelling::read_back);
}

void tintoraJTreeToJsonAsSpelled(tintoraJValue *node, int *level, char **text) {
  append_json_text(node, level, text, jtree::NumberSpelling::as_spelled);
}

}  // extern "C"
