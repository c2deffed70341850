#include "commands.hh"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "internal/json_text.hh"

namespace tintora::device {
namespace {

// Collects every block tintoraConfig_DeviceGet allocates for one device record, so the record
// is released whole: its keys array ends at the first empty key, which may come before the
// last allocated text, so walking the arrays could not find every block.
class RecordBlocks {
 public:
  RecordBlocks() {
    blocks_.reserve(64);
    current_ = this;
  }
  ~RecordBlocks() {
    current_ = nullptr;
    for (void *block : blocks_) std::free(block);
  }
  RecordBlocks(const RecordBlocks &) = delete;
  RecordBlocks &operator=(const RecordBlocks &) = delete;

  static void *allocate(size_t size) {
    void *block = std::malloc(size);
    if (!block || !current_) return block;
    try {
      current_->blocks_.push_back(block);
    } catch (...) {
      std::free(block);
      return nullptr;
    }
    return block;
  }

 private:
  static inline RecordBlocks *current_ = nullptr;
  std::vector<void *> blocks_;
};

const char *or_empty(const char *text) {
  return text ? text : "";
}

// The key/value pairs of one device, as the library hands them out.
struct DeviceRecord {
  RecordBlocks blocks;
  const char *device_class = nullptr;
  char **keys = nullptr;
  char **values = nullptr;

  int pair_count() const {
    int count = 0;
    while (keys && keys[count]) ++count;
    return count;
  }
};

// The name a key stands for once the device's prefix is taken off its front.
std::string_view short_name(std::string_view key, const char *prefix) {
  if (!prefix) return key;
  const std::string_view head(prefix);
  if (head.size() < key.size() && key.starts_with(head)) return key.substr(head.size());
  return key;
}

// The listing's output: device lines for standard output, the blank lines between devices and
// the verbose notes for standard error. On terminals, and with the verbose notes (among which
// the library's own debug messages fall), each device goes out as soon as it is listed, so
// everything appears in the order it was written; otherwise the text goes out in large blocks,
// which spares a write for every device.
class ListingOutput {
 public:
  explicit ListingOutput(bool verbose)
      : batched_(!verbose && !::isatty(STDOUT_FILENO) && !::isatty(STDERR_FILENO)) {}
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
    err_.clear();
    out_.clear();
  }

  static constexpr size_t kBlockSize = 1 << 20;

  const bool batched_;
  std::string out_;
  std::string err_;
};

void append_quoted(std::string &out, const char *text) {
  out.push_back('"');
  out.append(or_empty(text));
  out.push_back('"');
}

void print_device(const RunData &run, int position, ListingOutput &output) {
  DeviceRecord record;
  record.device_class =
      tintoraConfig_DeviceGet(run.database.config.get(), run.classes.names(), position,
                              &record.keys, &record.values, RecordBlocks::allocate);
  const bool long_listing = run.options.long_listing;
  if (long_listing && position != 0) output.err().push_back('\n');
  const int pairs = record.pair_count();
  if (run.options.verbose) {
    char note[64];
    std::snprintf(note, sizeof note, "[%d] device class:", position);
    std::string &err = output.err();
    err.append(note);
    append_quoted(err, record.device_class);
    err.append(" with " + std::to_string(pairs) + " keys/values pairs\n");
  }

  const char *prefix = nullptr;
  for (int j = 0; j < pairs; ++j)
    if (std::strcmp(record.keys[j], "prefix") == 0) prefix = record.values[j];

  std::string &out = output.out();
  const char *manufacturer = nullptr;
  const char *model = nullptr;
  for (int j = 0; j < pairs; ++j) {
    const char *key = record.keys[j];
    const char *value = record.values[j];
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
class DocumentBuilder {
 public:
  explicit DocumentBuilder(Document &document) : document_(document) {}

  // Appends the device at position of the one-class list; false when there is none.
  bool append(tintoraConfig_s *config, const char **one_class, int position) {
    char *json = nullptr;
    const char *device_class = tintoraConfig_DeviceGetJSON(config, one_class, position, 3,
                                                           previous_class_, &json, nullptr);
    const unique_text device_text(json);
    if (!device_class) return false;
    if (!previous_class_) append_head(device_class);
    if (device_text) document_.text += device_text.get();
    previous_class_ = device_class;
    return true;
  }

  void finish() {
    if (!document_.text.empty())
      document_.text += "\n          ]\n        }\n      }\n    }\n  }\n}\n";
  }

 private:
  void append_head(const char *device_class) {
    document_.text += "{\n  \"org\": {\n    \"zephyrane\": {\n      \"tintora\": {\n";
    document_.text += "        \"device\": {\n          ";
    append_json_string(document_.text, device_class);
    document_.text += ": [{\n";
  }

  Document &document_;
  const char *previous_class_ = nullptr;
};

}  // namespace

void list_devices(const RunData &run) {
  const int count = run.database.devices;
  const Options &options = run.options;
  ListingOutput output(options.verbose);
  for (int position = 0; position < count; ++position)
    if (!options.position_given() || position == options.position)
      print_device(run, position, output);
}

// Room for the document: when the devices are taken all but at most one, it is about as long
// as the database text, which spares growing (and copying) a large text step by step.
void reserve_document(const RunData &run, Document &document) {
  const bool nearly_all = !run.options.position_given() || run.options.erase;
  if (nearly_all && run.database.text) document.text.reserve(std::strlen(run.database.text.get()));
}

Document build_document(const RunData &run) {
  Document document;
  reserve_document(run, document);
  DocumentBuilder builder(document);
  tintoraConfig_s *database = run.database.config.get();
  tintoraConfig_s *additions = run.additions ? run.additions->config.get() : nullptr;
  const bool has_additions = run.additions && run.additions->devices > 0;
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
      if (builder.append(database, one_class, j)) ++document.database_devices_taken;
    }
    base += in_database;

    const int to_add = has_additions ? tintoraConfig_DevicesCount(additions, one_class) : 0;
    for (int j = 0; j < to_add; ++j) builder.append(additions, one_class, j);
    base += to_add;
  }
  builder.finish();
  return document;
}

}  // namespace tintora::device
