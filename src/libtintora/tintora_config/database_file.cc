// The rule of what a device database file is. Every reader and writer of database files goes
// through it, so that a blank file, a byte-order mark, a top level that is not an object and a
// text the tree cannot keep get one verdict wherever the file is read.
#include "tintora_config/database_file.hh"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "internal/unkept_text.hh"
#include "tintora_config/config_object.hh"
#include "tintora_core/jtree.hh"
#include "tintora_io/file_io.hh"
#include "tintora_string/strings.hh"

namespace tintora::config {
namespace {

constexpr const char kReporter[] = "tintoraConfig_FromFile";
// RFC 8259 lets a parser skip it; some editors save database files with one.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Position {
  size_t line = 1;
  size_t column = 1;  // in characters, as an editor counts them
};

// The line and column of the byte at offset.
Position position_of(std::string_view text, size_t offset) {
  Position position;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++position.column;
    }
  }
  return position;
}

std::string at_position(std::string_view text, size_t offset, const std::string &what) {
  const Position position = position_of(text, offset);
  return format_text(_("line %zu, column %zu: %s"), position.line, position.column, what.c_str());
}

// The first line of the parser's description, without the excerpt that follows it.
std::string first_line(const char *description) {
  std::string line(description, std::strcspn(description, "\n"));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.empty() ? std::string(_("not JSON")) : line;
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

DatabaseFile refused(std::string reason) {
  return {nullptr, std::move(reason)};
}

// A database without devices: an object of no members.
DatabaseFile empty_database(unique_text text, const char *info) {
  unique_jtree tree = zero_filled_node();
  if (!text) text.reset(strings::copy("", nullptr));
  if (!tree || !text) throw std::bad_alloc();
  tree->type = tintoraJTypeObject;
  unique_config config(make_config_holding(text, tree, info));
  if (!config) throw std::bad_alloc();
  return {std::move(config), {}, true};
}

// The text an object keeps of a file read for its tree alone: the file's own is released at
// once, and the object holds an empty text, as every object holds one.
unique_text kept_text_only() {
  unique_text empty(strings::copy("", nullptr));
  if (!empty) throw std::bad_alloc();
  return empty;
}

// The offset of a NUL byte that has other bytes after it; size when there is none.
size_t inner_nul(const char *text, size_t size) {
  const size_t length = std::strlen(text);
  for (size_t i = length; i < size; ++i)
    if (text[i] != '\0') return length;
  return size;
}

void warn_shown_cut(const tintoraConfig_s &config, const std::string &member) {
  TN_REPORT_AS(tintoraLevelWarning, &config, kReporter, "%s",
               format_text(_("the text of \"%s\" holds \\u0000 or a lone surrogate escape and is "
                             "shown cut"),
                           member.empty() ? _("the top level") : member.c_str())
                   .c_str());
}

}  // namespace

bool is_blank_text(const char *text) {
  return is_blank(document_start(text));
}

const char *document_start(const char *text) {
  return std::string_view(text).starts_with(kByteOrderMark) ? text + kByteOrderMark.size() : text;
}

std::string cut_text_reason(const std::string &member) {
  return format_text(_("the text of \"%s\" holds \\u0000 or a lone surrogate escape, which writing "
                       "the file would cut or change"),
                     member.empty() ? _("the top level") : member.c_str());
}

std::string comment_reason(size_t line) {
  return format_text(_("line %zu holds a comment, which writing the file drops"), line);
}

Unkept unkept_in(std::string_view text) {
  const UnkeptText found = find_unkept_text(text);
  Unkept unkept;
  if (found.first_comment != UnkeptText::kNowhere)
    unkept.comment_line = position_of(text, found.first_comment).line;
  if (found.first_cut_escape == UnkeptText::kNowhere) return unkept;
  const std::string copy(text);
  jtree::ParseDetails details;
  details.watched_offset = found.first_cut_escape;
  const unique_jtree tree(jtree::parse(copy.c_str(), nullptr, 0, &details));
  // A text that is no JSON is refused for that; its first string that would be cut still is.
  unkept.cut_member = details.watched_path.value_or(std::string());
  return unkept;
}

DatabaseFile database_of_text(unique_text text, size_t size, const char *info, int flags,
                              Reading reading, const jtree::KeptElements *kept) {
  if (reading == Reading::database_object) size = std::strlen(text.get());
  const size_t nul = inner_nul(text.get(), size);
  std::string_view document(text.get(), std::min(nul, size));
  if (nul < size) return refused(at_position(document, nul, _("a NUL byte inside the text")));
  if (document.starts_with(kByteOrderMark)) document.remove_prefix(kByteOrderMark.size());
  if (is_blank(document))
    return empty_database((flags & tintoraFILE_TREE_ONLY) ? nullptr : std::move(text), info);

  jtree::ParseDetails details;
  details.find_unkept = true;
  details.kept = kept;
  char description[kParseErrorSize] = {};
  unique_jtree tree(jtree::parse(document.data(), description, sizeof description, &details));
  if (!tree) {
    if (std::string_view(description).starts_with("Out of memory")) throw std::bad_alloc();
    return refused(at_position(document, details.fault_offset, first_line(description)));
  }
  if (tree->type != tintoraJTypeObject && reading == Reading::rule)
    return refused(_("not a device database"));
  const std::optional<std::string> &cut = details.watched_path;
  if (cut && (flags & tintoraFILE_TO_REWRITE)) return refused(cut_text_reason(*cut));
  if (details.first_comment != jtree::ParseDetails::kNowhere && (flags & tintoraFILE_TO_REWRITE) &&
      (flags & tintoraFILE_REFUSE_COMMENTS))
    return refused(comment_reason(position_of(document, details.first_comment).line));
  if (flags & tintoraFILE_TREE_ONLY) text = kept_text_only();
  unique_config config(make_config_holding(text, tree, info));
  if (!config) throw std::bad_alloc();
  if (cut) warn_shown_cut(*config, *cut);
  return {std::move(config), {}};
}

DatabaseFile read_database_file(const char *path, int flags, Reading reading,
                                const jtree::KeptElements *kept) {
  char *read = nullptr;
  size_t length = 0;
  switch (io::read_regular_file(path, read, length)) {
    case io::RegularRead::read:
      return database_of_text(unique_text(read), length, path, flags, reading, kept);
    case io::RegularRead::missing:
      if (flags & tintoraFILE_MISSING_IS_EMPTY) return empty_database(nullptr, path);
      return refused(std::strerror(ENOENT));
    case io::RegularRead::not_regular:
      if (errno == EISDIR) return refused(std::strerror(EISDIR));
      return refused(_("not a regular file"));
    case io::RegularRead::failed:
      break;
  }
  if (errno == ENOMEM) throw std::bad_alloc();
  return refused(std::strerror(errno));
}

}  // namespace tintora::config
