// The read-edit-write of one database file under its lock. The lock is the one
// tintoraDBSetString takes, so the two never lose each other's changes, and a lock that cannot
// be had is a refusal: an unlocked write could undo another writer's.
#include "tintora_config/edit_file.hh"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "internal/file_lock.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "tintora_config/config_object.hh"
#include "tintora_config/database_file.hh"
#include "tintora_core/jtree.hh"
#include "tintora_io/file_io.hh"
#include "tintora_io/paths.hh"

namespace tintora::config {
namespace {

// What the system says about an error number, or that it says nothing.
std::string system_reason(int error) {
  return error != 0 ? std::string(std::strerror(error)) : std::string(_("the reason is not known"));
}

// The document read for editing, or the reason it cannot be edited.
struct ReadDocument {
  unique_config config;
  std::string reason;
};

// The read step: the file at path by the rule of what a database file is, as a writer reads
// it. A missing or blank file is an empty object; a file that cannot be read, is not a device
// database, or holds what writing it back would cut or drop (a \u0000 escape, a lone surrogate,
// comments unless the caller lets them be dropped) is refused.
ReadDocument read_for_editing(const char *path, int edit_flags) {
  const int comments = (edit_flags & tintoraEDIT_DROP_COMMENTS) ? 0 : tintoraFILE_REFUSE_COMMENTS;
  DatabaseFile file =
      read_database_file(path, tintoraFILE_MISSING_IS_EMPTY | tintoraFILE_TO_REWRITE | comments);
  if (!file.config) return {nullptr, format_text("%s: %s", path, file.reason.c_str())};
  return {std::move(file.config), {}};
}

// The document in the writer's form before the edit, which the edit's result is held against
// as it is written: what stayed the same is not written again, and a document the edit did not
// change leaves the file alone. A file the writer wrote is that form already, and the object
// holds its text: then only the object's text is pointed to, and no second copy of a large
// database is made.
struct WrittenForm {
  unique_text made;  // the form, when the file's text is not it
  const char *file_text = nullptr;
  std::string_view text;

  // The form, or nothing (empty) when the edit replaced the object's text, which may have
  // released what text points to.
  std::string_view still_held(const tintoraConfig_s &config) const {
    return made || config.json_text == file_text ? text : std::string_view();
  }
};

std::optional<WrittenForm> written_form(const tintoraConfig_s &config) {
  WrittenForm form;
  form.file_text = config.json_text;
  // Told from the file's text alone where it can be, which costs far less than writing.
  if (jtree::is_written_form(config.json_text) ||
      jtree::written_as(*config.quor, 0, config.json_text, jtree::NumberSpelling::as_spelled)) {
    form.text = config.json_text;
    return form;
  }
  jtree::JsonText made = jtree::to_json(*config.quor, 0, jtree::NumberSpelling::as_spelled);
  if (!made.text) return std::nullopt;
  form.text = std::string_view(made.text.get(), made.size);
  form.made = std::move(made.text);
  return form;
}

// Replaces the file with the document, written as tintoraDBSetString writes it, piece by piece
// as it is made, unless it is before (the document's form before the edit; empty: not known),
// which leaves the file alone. 0, or kFileNotEdited with the reason.
int write_document(const char *path, const tintoraJValue &root, std::string_view before,
                   std::string &reason) {
  std::optional<jtree::StreamedJson> written;
  size_t length = 0;
  errno = 0;
  const bool replaced = io::write_file_as_made(path, [&](const io::PieceWriter &write) {
    written = jtree::write_json_if_changed(root, 0, before, write, &length,
                                           jtree::NumberSpelling::as_spelled);
    return *written == jtree::StreamedJson::written && length > 0;
  });
  if (replaced || written == jtree::StreamedJson::unchanged) return 0;
  // The file could not be replaced before the document was written (a folder or file that may
  // not be written): a document that did not change needs no writing.
  if (!written && !before.empty() &&
      jtree::written_as(root, 0, before, jtree::NumberSpelling::as_spelled))
    return 0;
  const std::string why = written == jtree::StreamedJson::no_json_form
                              ? std::string(_("the document has no JSON form"))
                              : system_reason(errno);
  reason = format_text(_("could not write %s: %s"), path, why.c_str());
  return kFileNotEdited;
}

}  // namespace

// The lock, the document read under it and the document's written form before the edit.
struct FileEdit::Held {
  explicit Held(const char *file_path) : path(file_path), lock(file_path) {}

  std::string path;
  FileLock lock;
  unique_config config;
  std::optional<WrittenForm> before;
};

FileEdit::FileEdit() = default;
FileEdit::~FileEdit() = default;

bool FileEdit::begin(const char *path, std::string &reason, int flags) {
  // The lock file lives beside the database, so a database in a folder not made yet gets its
  // folder first.
  errno = 0;
  const bool has_folder = *path && io::make_directory_for(path) == 0;
  const int folder_error = *path ? errno : ENOENT;
  std::unique_ptr<Held> held;
  if (has_folder) held = std::make_unique<Held>(path);
  if (!held || !held->lock.locked()) {
    reason = format_text(_("could not lock %s: %s"), path,
                         system_reason(has_folder ? errno : folder_error).c_str());
    return false;
  }
  ReadDocument document = read_for_editing(path, flags);
  if (!document.config) {
    reason = std::move(document.reason);
    return false;
  }
  held->before = written_form(*document.config);
  held->config = std::move(document.config);
  held_ = std::move(held);
  return true;
}

tintoraConfig_s *FileEdit::config() const {
  return held_ ? held_->config.get() : nullptr;
}

int FileEdit::commit(std::string &reason) {
  if (!held_) return kFileNotEdited;
  const std::unique_ptr<Held> held = std::move(held_);
  const tintoraConfig_s &config = *held->config;
  const char *path = held->path.c_str();
  if (!config.quor) {
    reason = format_text(_("could not write %s: %s"), path, _("the edit left no document"));
    return kFileNotEdited;
  }
  const std::string_view before = held->before ? held->before->still_held(config) : "";
  return write_document(path, *config.quor, before, reason);
}

void FileEdit::abort() {
  held_.reset();
}

int edit_file(const char *path, EditFunction edit, void *data, std::string &reason, int flags) {
  FileEdit file;
  if (!file.begin(path, reason, flags)) return kFileNotEdited;
  const int status = edit(file.config(), data);
  if (status != 0) return status;
  return file.commit(reason);
}

}  // namespace tintora::config
