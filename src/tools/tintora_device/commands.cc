#include "commands.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/device_database.hh"
#include "internal/json_text.hh"

namespace tintora::device {
namespace {

const char *or_empty(const char *text) {
  return text ? text : "";
}

// The key/value pairs one device is listed with: the library's record of the device at a
// position (tintoraConfig_DeviceGet), so that the listing numbers and shows devices as the
// library does. The pairs end at the first member without a name; a member without a value
// shows nothing.
class Pairs {
 public:
  Pairs() = default;
  Pairs(const Pairs &) = delete;
  Pairs &operator=(const Pairs &) = delete;
  ~Pairs() { release(); }

  // The record of the device at position; its class, NULL when there is none.
  const char *read(tintoraConfig_s *config, const char **classes, int position) {
    release();
    items_.clear();
    char **keys = nullptr;
    char **values = nullptr;
    const char *device_class =
        config ? tintoraConfig_DeviceGet(config, classes, position, &keys, &values, &keep)
               : nullptr;
    for (size_t j = 0; keys && keys[j]; ++j)
      items_.emplace_back(keys[j], values ? values[j] : nullptr);
    return device_class;
  }

  const std::vector<std::pair<const char *, const char *>> &items() const { return items_; }
  size_t size() const { return items_.size(); }

 private:
  // A record's lists end at their first NULL, which need not follow their last text (a member
  // without a name), so the texts are kept as they are made and released together.
  static void *keep(size_t size) noexcept {
    void *block = std::malloc(size);
    if (!block) return nullptr;
    try {
      blocks_.push_back(block);
    } catch (...) {
      std::free(block);
      return nullptr;
    }
    return block;
  }
  static void release() {
    for (void *block : blocks_) std::free(block);
    blocks_.clear();
  }

  static inline std::vector<void *> blocks_;
  std::vector<std::pair<const char *, const char *>> items_;
};

// Whether standard output and standard error lead to the same file (2>&1, a terminal).
bool streams_merged() {
  struct stat out, err;
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
         out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// The listing's output: device lines for standard output, the blank lines between devices and
// the verbose notes for standard error. On terminals, with both streams into one file, and
// with the verbose notes (among which the library's own debug messages fall), each device goes
// out as soon as it is listed, so everything appears in the order it was written; otherwise
// the text goes out in large blocks, which spares a write for every device.
class ListingOutput {
 public:
  explicit ListingOutput(bool verbose)
      : merged_(streams_merged()),
        batched_(!verbose && !merged_ && !::isatty(STDOUT_FILENO) && !::isatty(STDERR_FILENO)) {}
  ~ListingOutput() { flush(); }
  ListingOutput(const ListingOutput &) = delete;
  ListingOutput &operator=(const ListingOutput &) = delete;

  std::string &out() { return out_; }
  std::string &err() { return err_; }

  void end_device() {
    if (!batched_ || out_.size() + err_.size() >= kBlockSize) flush();
  }

 private:
  static void write(const std::string &text, FILE *stream) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
  }

  void flush() {
    write(err_, stderr);
    write(out_, stdout);
    // Standard error is unbuffered: the device's lines must reach the file before the next
    // device's blank line does.
    if (merged_) std::fflush(stdout);
    err_.clear();
    out_.clear();
  }

  static constexpr size_t kBlockSize = 1 << 20;

  const bool merged_;
  const bool batched_;
  std::string out_;
  std::string err_;
};

void append_quoted(std::string &out, const char *text) {
  out.push_back('"');
  out.append(or_empty(text));
  out.push_back('"');
}

void print_device(const RunData &run, int position, const char *device_class, ListingOutput &output,
                  const Pairs &pairs) {
  const bool long_listing = run.options.long_listing;
  if (long_listing && position != 0) output.err().push_back('\n');
  if (run.options.verbose) {
    char note[64];
    std::snprintf(note, sizeof note, "[%d] device class:", position);
    std::string &err = output.err();
    err.append(note);
    append_quoted(err, device_class);
    err.append(" with " + std::to_string(pairs.size()) + " keys/values pairs\n");
  }

  const char *prefix = nullptr;
  for (const auto &[key, value] : pairs.items())
    if (std::strcmp(key, "prefix") == 0) prefix = value;

  std::string &out = output.out();
  const char *manufacturer = nullptr;
  const char *model = nullptr;
  for (const auto &[key, value] : pairs.items()) {
    if (long_listing) {
      out.append(key);
      out.push_back(':');
      append_quoted(out, value);
      out.push_back('\n');
      continue;
    }
    const std::string_view name = short_name(key, prefix);
    if (name == "manufacturer")
      manufacturer = value;
    else if (name == "model")
      model = value;
    else if (name == "prefix")
      prefix = value;
  }
  if (!long_listing) {
    out.append(std::to_string(position) + " : ");
    append_quoted(out, manufacturer);
    out.append(" - ");
    append_quoted(out, model);
    out.push_back('\n');
  }
  output.end_device();
}

// The position rule of the JSON command: every device without -d; with -d the one at that
// number, or with -e every other one.
bool is_taken(const Options &options, int number) {
  if (!options.position_given()) return true;
  return options.erase ? number != options.position : number == options.position;
}

// Builds the document device by device, opening it with the head of the first class taken.
// With a stream the text goes out there in pieces as it grows, which keeps it in the cache and
// spares holding the whole document; document.text then holds only what is not out yet.
class DocumentBuilder {
 public:
  DocumentBuilder(DeviceDocument &document, std::FILE *stream)
      : document_(document), stream_(stream) {}

  // Appends the device at position of the one-class list, when there is one.
  void append(tintoraConfig_s *config, const char **one_class, int position) {
    char *json = nullptr;
    // Every device goes in as a continuation that more devices follow: the builder writes the
    // document's head and end itself. The text comes from malloc rather than the default
    // zero-filled block: it is only read.
    const char *device_class = tintoraConfig_DeviceGetJSON(
        config, one_class, position, tintoraDeviceJSONContinues | tintoraDeviceJSONMoreFollows,
        previous_class_, &json, std::malloc);
    const unique_text device_text(json);
    if (!device_class) return;
    if (!previous_class_) append_head(device_class);
    if (device_text) document_.text += device_text.get();
    previous_class_ = device_class;
    if (stream_ && document_.text.size() >= kPieceSize) write_out();
  }

  void finish() {
    if (previous_class_) document_.text += frame::kDocumentEnd;
    if (stream_) write_out();
  }

  // Room for the text between two pieces.
  static constexpr size_t kPieceSize = 64 * 1024;

 private:
  void append_head(const char *device_class) {
    document_.text += frame::kDocumentHead;
    append_json_string(document_.text, device_class);
    document_.text += frame::kClassArrayOpen;
  }

  void write_out() {
    if (!document_.text.empty())
      std::fwrite(document_.text.data(), 1, document_.text.size(), stream_);
    document_.text.clear();
  }

  DeviceDocument &document_;
  std::FILE *const stream_;
  const char *previous_class_ = nullptr;
};

}  // namespace

void list_devices(const RunData &run) {
  const int count = run.database.devices;
  const Options &options = run.options;
  ListingOutput output(options.verbose);
  Pairs pairs;
  tintoraConfig_s *config = run.database.config.get();
  for (int position = 0; position < count; ++position) {
    if (options.position_given() && position != options.position) continue;
    const char *device_class = pairs.read(config, run.classes.names(), position);
    if (!device_class) break;
    print_device(run, position, device_class, output, pairs);
  }
}

namespace {

// Room for the document: when the devices are taken all but at most one, it is about as long
// as the database text, which spares growing (and copying) a large text step by step. A
// streamed document needs room for one piece.
void reserve_document(const RunData &run, DeviceDocument &document, bool streamed) {
  const bool nearly_all = !run.options.position_given() || run.options.erase;
  if (streamed)
    document.text.reserve(2 * DocumentBuilder::kPieceSize);
  else if (nearly_all && run.database.text())
    document.text.reserve(std::strlen(run.database.text()));
}

// Builds the document, into document.text or (with a stream) out to the stream.
void make_document(const RunData &run, DeviceDocument &document, std::FILE *stream) {
  reserve_document(run, document, stream != nullptr);
  DocumentBuilder builder(document, stream);
  tintoraConfig_s *database = run.database.config.get();
  tintoraConfig_s *additions = run.additions ? run.additions->config.get() : nullptr;
  const bool has_additions = run.additions && run.additions->devices > 0;
  // The number of the device before the class's first. Kept as it is because callers rely
  // on it: the numbers that -d and -e select by count the devices added to a class as well,
  // so with -a the database devices of later classes move up by the devices added before them.
  int base = -1;
  for (int index = 0; index < run.classes.count(); ++index) {
    const char *one_class[] = {run.classes.name(index), nullptr};
    const int in_database =
        run.database.devices > 0 ? tintoraConfig_DevicesCount(database, one_class) : 0;
    for (int j = 0; j < in_database; ++j) {
      if (!is_taken(run.options, base + 1 + j)) {
        if (run.options.erase) document.erased_class = index, document.erased_index = j;
        continue;
      }
      builder.append(database, one_class, j);
    }
    base += in_database;

    const int to_add = has_additions ? tintoraConfig_DevicesCount(additions, one_class) : 0;
    for (int j = 0; j < to_add; ++j) builder.append(additions, one_class, j);
    base += to_add;
  }
  builder.finish();
}

}  // namespace

DeviceDocument build_document(const RunData &run) {
  DeviceDocument document;
  make_document(run, document, nullptr);
  return document;
}

DeviceDocument stream_document(const RunData &run, std::FILE *out) {
  DeviceDocument document;
  make_document(run, document, out);
  return document;
}

}  // namespace tintora::device
