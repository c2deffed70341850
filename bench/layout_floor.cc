// The floors of the public layouts. The tree's: building the same tree from the benchmark's own
// documents with nothing checked and nothing decoded (escapes and UTF-8 are copied as they
// stand, numbers read by a plain loop), every node, text, number source, key and array a
// malloc block of its own in document order, the arrays of long containers made last as the
// library makes them, and released with tintoraJTreeFree(). What remains is the allocator's
// work for the blocks the layout asks for, which no parser of this layout avoids; the
// library's parse is compared with it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "documents.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"

namespace tintora_bench {
namespace {

// A NUL-terminated malloc'd copy of length bytes at start.
char *copy_text(const char *start, size_t length) {
  auto *text = static_cast<char *>(std::malloc(length + 1));
  std::memcpy(text, start, length);
  text[length] = '\0';
  return text;
}

class FloorBuilder {
 public:
  explicit FloorBuilder(const char *text) : p_(text) {}

  tintoraJValue *build() {
    skip_white_space();
    tintoraJValue *root = value();
    for (const Late &late : late_) {
      tintoraJValue **values = copy(late_values_, late.first_value, late.count);
      if (late.node->type == tintoraJTypeObject)
        late.node->u.object = {copy(late_keys_, late.first_key, late.count), values, late.count};
      else
        late.node->u.array = {values, late.count};
    }
    return root;
  }

 private:
  struct Late {
    tintoraJValue *node;
    size_t first_value;
    size_t first_key;
    size_t count;
  };

  template <class T>
  static T *copy(const std::vector<T> &stack, size_t first, size_t count) {
    auto *array = static_cast<T *>(std::malloc(count * sizeof(T)));
    std::memcpy(array, stack.data() + first, count * sizeof(T));
    return array;
  }

  static tintoraJValue *node(tintoraJType type) {
    auto *made = static_cast<tintoraJValue *>(std::malloc(sizeof(tintoraJValue)));
    std::memset(made, 0, sizeof *made);
    made->type = type;
    return made;
  }

  void skip_white_space() {
    while (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t') ++p_;
  }

  char *string() {
    const char *start = ++p_;
    for (; *p_ != '"'; ++p_)
      if (*p_ == '\\') ++p_;
    return copy_text(start, static_cast<size_t>(p_++ - start));
  }

  tintoraJValue *number() {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const char *start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    uint64_t digits = 0;
    for (; *p_ >= '0' && *p_ <= '9'; ++p_) digits = digits * 10 + static_cast<unsigned>(*p_ - '0');
    const auto integer = static_cast<int64_t>(digits);
    size_t fraction = 0;
    if (*p_ == '.')
      for (++p_; *p_ >= '0' && *p_ <= '9'; ++p_, ++fraction)
        digits = digits * 10 + static_cast<unsigned>(*p_ - '0');
    tintoraJValue *made = node(tintoraJTypeNumber);
    made->u.number.source = copy_text(start, static_cast<size_t>(p_ - start));
    made->u.number.integer = negative ? -integer : integer;
    made->u.number.real = (negative ? -1.0 : 1.0) * static_cast<double>(digits) /
                          kPowers[fraction < 10 ? fraction : 9];
    made->u.number.flags = tintoraJNumberIntValid | tintoraJNumberDoubleValid;
    return made;
  }

  tintoraJValue *container(bool object) {
    ++p_;
    skip_white_space();
    const size_t first_value = values_.size();
    const size_t first_key = keys_.size();
    while (*p_ != (object ? '}' : ']')) {
      if (object) {
        keys_.push_back(string());
        skip_white_space();
        ++p_;  // ':'
        skip_white_space();
      }
      values_.push_back(value());
      skip_white_space();
      if (*p_ == ',') {
        ++p_;
        skip_white_space();
      }
    }
    ++p_;
    tintoraJValue *made = node(object ? tintoraJTypeObject : tintoraJTypeArray);
    const size_t count = values_.size() - first_value;
    // A container long enough that the library gives it its arrays when the text is read.
    if (count >= tintora::jtree::kLateChildren) {
      late_.push_back({made, late_values_.size(), late_keys_.size(), count});
      late_values_.insert(late_values_.end(), values_.begin() + first_value, values_.end());
      if (object) late_keys_.insert(late_keys_.end(), keys_.begin() + first_key, keys_.end());
    } else if (object && count > 0) {
      made->u.object = {copy(keys_, first_key, count), copy(values_, first_value, count), count};
    } else if (count > 0) {
      made->u.array = {copy(values_, first_value, count), count};
    }
    values_.resize(first_value);
    keys_.resize(first_key);
    return made;
  }

  tintoraJValue *value() {
    switch (*p_) {
      case '{':
        return container(true);
      case '[':
        return container(false);
      case '"': {
        tintoraJValue *made = node(tintoraJTypeString);
        made->u.text = string();
        return made;
      }
      case 't':
        p_ += 4;
        return node(tintoraJTypeTrue);
      case 'f':
        p_ += 5;
        return node(tintoraJTypeFalse);
      case 'n':
        p_ += 4;
        return node(tintoraJTypeNull);
      default:
        return number();
    }
  }

  const char *p_;
  std::vector<tintoraJValue *> values_;
  std::vector<char *> keys_;
  std::vector<Late> late_;
  std::vector<tintoraJValue *> late_values_;
  std::vector<char *> late_keys_;
};

void BM_LayoutFloorParse(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  measure(state, [&] {
    tintoraJValue *root = FloorBuilder(text.c_str()).build();
    benchmark::DoNotOptimize(root);
    tintoraJTreeFree(root);
  });
  count_work(state, text.size());
}
BENCHMARK(BM_LayoutFloorParse)->Apply(at_every_size);

// The floor of the path list's layout: the blocks tintoraJTreeToPaths() hands out for the
// benchmark's tree (one malloc'd text for each path, of its length, and the NULL-terminated
// pointer array, here made once at its exact size), filled from one buffer and then released as
// a caller releases them, while the tree is held. No tree is walked and no path is spelt: what
// remains is the allocator's work and the writes for the list, which no listing of this layout
// avoids.
void BM_PathListFloor(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  // The tree stays, as it does while it is listed: the list's blocks come from the same heap.
  const tintora::unique_jtree root(tintoraJTreeParse(text.c_str(), nullptr, 0));
  std::vector<size_t> lengths;
  size_t longest = 0;
  char **paths = nullptr;
  tintoraJTreeToPaths(root.get(), 0, &paths);
  for (char **path = paths; path && *path; ++path) {
    lengths.push_back(std::strlen(*path));
    longest = std::max(longest, lengths.back());
    std::free(*path);
  }
  std::free(paths);
  const std::string filler(longest, 'p');
  measure(state, [&] {
    auto **list = static_cast<char **>(std::malloc((lengths.size() + 1) * sizeof(char *)));
    for (size_t i = 0; i < lengths.size(); ++i) list[i] = copy_text(filler.data(), lengths[i]);
    list[lengths.size()] = nullptr;
    benchmark::DoNotOptimize(list);
    for (char **path = list; *path; ++path) std::free(*path);
    std::free(list);
  });
  count_work(state, text.size());
}
BENCHMARK(BM_PathListFloor)->Apply(at_every_size);

}  // namespace
}  // namespace tintora_bench
