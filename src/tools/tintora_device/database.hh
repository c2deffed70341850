// The files one run of tintora_device reads: the database file and the source of devices to
// add, each held as its text and, when it is a JSON document, as a configuration object.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/handles.hh"
#include "options.hh"

namespace tintora::device {

// The classes a run works on: the one class of -c, or the library's built-in table.
class ClassList {
 public:
  explicit ClassList(const std::optional<std::string_view> &device_class);
  const char **names() const { return names_; }
  int count() const { return count_; }
  const char *name(int index) const { return names_[index]; }
  bool single_class() const { return !own_names_.empty(); }

 private:
  std::string single_name_;
  std::vector<const char *> own_names_;  // the one-class list, NULL-terminated
  const char **names_ = nullptr;
  int count_ = 0;
};

// A JSON source loaded into a configuration object.
struct LoadedFile {
  std::string name;           // path, or empty for standard input
  bool exists = false;        // something was found at the path (the database file only)
  bool refused = false;       // not read: no file to read (a device, say), or too large
  bool adds_nothing = false;  // the devices to add: not blank, yet no device of the classes
  unique_text read_text;      // the content as read, until the configuration object holds it
  unique_config config;       // NULL when the content is missing, empty or no JSON
  std::string problem;        // why the database file gave no object
  unique_jtree tree;          // the devices to add as parsed (the source of -a only)
  int devices = 0;            // devices in the class list the file was counted with

  // The name messages give the source: its path, or "standard input".
  std::string shown_name() const;
  // The content, NUL-terminated; NULL when it could not be read.
  const char *text() const { return config ? config->json_text : read_text.get(); }
  // Something is there but could not be read, or is no device database.
  bool unusable() const { return refused || (exists && !config); }

  // Nothing but white space (or nothing at all) was read.
  bool blank() const;
  // Parses the content into a tree of its own; on failure error holds the parser's text.
  unique_jtree parse(std::string &error) const;
};

// Reads the database file by the library's rule and counts its devices in classes. Files that
// cannot be read or are no device database leave no object behind (with a warning why); the
// run goes on. A file that does not exist is empty: a named one (named) fails a run that only
// reads. rewrite: the run writes the file back, so texts it would cut refuse the file.
LoadedFile load_database(const std::string &path, ClassList &classes, bool named, bool rewrite);

// Reads the text of the devices to add: the -f file, or standard input without one.
LoadedFile read_add_source(const Options &options);
// Makes the configuration object of the devices to add and counts those of the class list.
// False, with a warning naming the source, when it gives no usable document, or adds no
// device although it is not blank.
bool load_add_source(LoadedFile &source, ClassList &classes);

// A text with a string the library's trees hold cut or changed: a NUL character escaped
// (\u0000), or a lone UTF-16 surrogate escape.
bool holds_cut_text(const char *text);

}  // namespace tintora::device
