// JSON text into a tree of tintoraJValue nodes. Plain JSON goes through a fast scanner of its
// own (jtree_scan.hh); every other text, and every text with a fault, through the yajl stream
// parser, which then decides and describes the fault. Both drive the same builder; the
// scanner's takes its steps unchecked, since the scanner makes each only where it belongs.
//
// The builder keeps the children of every open container on two shared stacks (values and
// object keys) and each open container as a frame that remembers where its children start.
// When a container closes, its children are the top of those stacks: they move into one exactly
// sized malloc'd array and the container node is made. So every node costs one allocation (plus
// one for its text), containers grow geometrically while they are open, and the finished tree
// holds plain malloc blocks that callers free() or realloc().
//
// A container with very many children moves them off the stacks into arrays of its own, each
// time kSpillChildren of them have gathered there and at its close; the arrays grow with realloc
// and are trimmed to the exact size at the close. So the stacks stay small, and a long array does
// not keep a stack as large as itself resident beside its own copy: a big block grows by remapping,
// without a copy and without touching the pages it does not use.
//
// A container that stays on the stacks but whose arrays would be large blocks (kLateChildren)
// gets its node at its close and its arrays only when the whole text is read. So the large
// blocks lie behind the small ones instead of between them, which keeps glibc's heap ready for
// the next tree of the same shape: parsing and releasing a 20,000-device database over and over
// takes about 0.93 of the time it took with the arrays made at the close.
#include "tintora_core/jtree_parse.hh"

#include <yajl/yajl_parse.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/alloc.hh"
#include "internal/handles.hh"
#include "internal/unkept_text.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_scan.hh"

namespace tintora::jtree {
namespace {

// --- numbers -----------------------------------------------------------------------------

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Exact powers of ten a double holds; with a significand below 2^53 one multiplication or
// division by them rounds exactly as a correct decimal conversion does.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kMaxExactSignificand = uint64_t{1} << 53;
constexpr int kMaxSignificandDigits = 19;  // 10^19 still fits an uint64_t
constexpr int kMaxFastExponentDigits = 5;

// The "C" locale for strtod_l, made once: the decimal point of a JSON number is always '.',
// whatever locale the program runs in.
locale_t c_numeric_locale() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

double strtod_c_locale(const char *text, char **end) {
  const locale_t locale = c_numeric_locale();
  return locale ? strtod_l(text, end, locale) : std::strtod(text, end);
}

// What a JSON number text consists of, read in one pass.
struct NumberParts {
  bool negative = false;
  uint64_t integer_magnitude = 0;  // digits before the fraction, valid unless overflowed
  bool integer_overflow = false;
  uint64_t significand = 0;  // all digits, valid when digits <= kMaxSignificandDigits
  int digits = 0;
  int fraction_digits = 0;
  int exponent = 0;  // valid when exponent_digits <= kMaxFastExponentDigits
  int exponent_digits = 0;
};

NumberParts split_number(const char *p) {
  NumberParts parts;
  if (*p == '-' || *p == '+') parts.negative = (*p++ == '-');
  for (; is_digit(*p); ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    parts.integer_overflow =
        parts.integer_overflow ||
        __builtin_mul_overflow(parts.integer_magnitude, 10u, &parts.integer_magnitude) ||
        __builtin_add_overflow(parts.integer_magnitude, digit, &parts.integer_magnitude);
    if (++parts.digits <= kMaxSignificandDigits) parts.significand = parts.significand * 10 + digit;
  }
  if (*p == '.') {
    for (++p; is_digit(*p); ++p) {
      ++parts.fraction_digits;
      if (++parts.digits <= kMaxSignificandDigits) {
        parts.significand = parts.significand * 10 + static_cast<unsigned>(*p - '0');
      }
    }
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool negative_exponent = false;
    if (*p == '-' || *p == '+') negative_exponent = (*p++ == '-');
    for (; is_digit(*p); ++p) {
      if (++parts.exponent_digits <= kMaxFastExponentDigits) {
        parts.exponent = parts.exponent * 10 + (*p - '0');
      }
    }
    if (negative_exponent) parts.exponent = -parts.exponent;
  }
  return parts;
}

// strtol's result for the integer part: saturated and flagged invalid on overflow.
void set_integer(tintoraJValue &number, const NumberParts &parts) {
  const uint64_t limit = parts.negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
  if (parts.integer_overflow || parts.integer_magnitude > limit) {
    number.u.number.integer = parts.negative ? INT64_MIN : INT64_MAX;
    return;
  }
  number.u.number.integer = parts.negative ? static_cast<int64_t>(0 - parts.integer_magnitude)
                                           : static_cast<int64_t>(parts.integer_magnitude);
  number.u.number.flags |= tintoraJNumberIntValid;
}

// The correctly rounded double when one exact operation yields it, else false.
bool exact_double(const NumberParts &parts, double &value) {
#if FLT_EVAL_METHOD == 0
  if (parts.digits > kMaxSignificandDigits || parts.significand > kMaxExactSignificand ||
      parts.exponent_digits > kMaxFastExponentDigits) {
    return false;
  }
  const int power = parts.exponent - parts.fraction_digits;
  if (power < -kMaxExactPower || power > kMaxExactPower) return false;
  value = static_cast<double>(parts.significand);
  value = power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
  if (parts.negative) value = -value;
  return true;
#else
  (void)parts;
  (void)value;
  return false;
#endif
}

void set_real(tintoraJValue &number, const NumberParts &parts) {
  double value = 0;
  if (exact_double(parts, value)) {
    number.u.number.real = value;
    number.u.number.flags |= tintoraJNumberDoubleValid;
    return;
  }
  char *end = nullptr;
  errno = 0;
  number.u.number.real = strtod_c_locale(number.u.number.source, &end);
  if (errno == 0 && end && *end == '\0') number.u.number.flags |= tintoraJNumberDoubleValid;
}

}  // namespace

void convert_number(tintoraJValue &number) {
  const int saved_errno = errno;
  const NumberParts parts = split_number(number.u.number.source);
  number.u.number.flags = 0;
  set_integer(number, parts);
  set_real(number, parts);
  errno = saved_errno;
}

namespace {

// --- building the tree ---------------------------------------------------------------------

// A node of the given kind with every field zero.
tintoraJValue *new_node(tintoraJType type) {
  auto *node = static_cast<tintoraJValue *>(std::malloc(sizeof(tintoraJValue)));
  if (node) {
    std::memset(node, 0, sizeof *node);
    node->type = type;
  }
  return node;
}

char *copy_bytes(const unsigned char *bytes, size_t length) {
  return copy_text(std::string_view(reinterpret_cast<const char *>(bytes), length));
}

// Copies count entries of a stack from `first` on into a new exactly sized malloc block.
template <class T>
T *exact_array(const std::vector<T> &stack, size_t first, size_t count) {
  // NOLINTBEGIN(bugprone-sizeof-expression): T is a pointer type, the entry's type.
  auto *array = static_cast<T *>(std::malloc(count * sizeof(T)));
  if (array) std::memcpy(array, stack.data() + first, count * sizeof(T));
  // NOLINTEND(bugprone-sizeof-expression)
  return array;
}

constexpr char kOutOfMemory[] = "Out of memory";
// The late stacks start with room for this many children, so that they do not grow (copying
// themselves) between the blocks of the tree. Blocks this large are mapped apart from the heap
// and take memory only where they are written.
constexpr size_t kLateReserve = 65536;

// kInOrder: the steps come only where the JSON grammar has them (a member name only where a
// name is due, a value only where a value is due), as the fast scanner guarantees, so the
// builder need not find out what each string is. The steps of the yajl callbacks are checked.
template <bool kInOrder>
class BasicTreeBuilder {
 public:
  BasicTreeBuilder() = default;
  BasicTreeBuilder(const BasicTreeBuilder &) = delete;
  BasicTreeBuilder &operator=(const BasicTreeBuilder &) = delete;
  ~BasicTreeBuilder() {
    free_tree(root_);
    for (Frame &frame : frames_) release_own_children(frame.own);
    for (tintoraJValue *value : values_) free_tree(value);
    for (char *key : keys_) std::free(key);
    release_late_children();
  }

  // Each of these returns false when parsing must stop; failure() then says why.
  bool add_scalar(tintoraJType type) {
    tintoraJValue *node = new_node(type);
    if (!node) return fail(kOutOfMemory);
    return add_value(node);
  }

  bool add_string(const unsigned char *bytes, size_t length) {
    note_watched(std::nullopt);
    tintoraJValue *node = new_node(tintoraJTypeString);
    if (!node) return fail(kOutOfMemory);
    node->u.text = copy_bytes(bytes, length);
    if (!node->u.text) return fail_with(node, kOutOfMemory);
    return add_value(node);
  }

  bool add_number(const char *text, size_t length) {
    tintoraJValue *node = new_node(tintoraJTypeNumber);
    if (!node) return fail(kOutOfMemory);
    node->u.number.source = copy_bytes(reinterpret_cast<const unsigned char *>(text), length);
    if (!node->u.number.source) return fail_with(node, kOutOfMemory);
    convert_number(*node);
    return add_value(node);
  }

  // A member name: it waits on the key stack for its value.
  bool add_key(const unsigned char *bytes, size_t length) {
    if constexpr (!kInOrder) {
      if (frames_.empty() || frames_.back().type != tintoraJTypeObject ||
          key_pending(frames_.back())) {
        return add_string(bytes, length);  // not a member name here: let add_value judge it
      }
    }
    note_watched(std::string_view(reinterpret_cast<const char *>(bytes), length));
    char *key = copy_bytes(bytes, length);
    if (!key) return fail(kOutOfMemory);
    return push(keys_, key, [key] { std::free(key); });
  }

  // Lets the builder of yajl's callbacks name the member whose string holds the watched byte:
  // during a callback, the bytes yajl has consumed end with the token it reports.
  void watch(yajl_handle handle, ParseDetails *details) {
    handle_ = handle;
    details_ = details;
  }

  bool open(tintoraJType type) {
    if (frames_.size() >= kJTreeMaxDepth) {
      return fail("Nesting of objects and arrays deeper than " + std::to_string(kJTreeMaxDepth) +
                  " levels is not supported");
    }
    try {
      frames_.push_back(Frame{type, values_.size(), keys_.size(), {}});
    } catch (const std::bad_alloc &) {
      return fail(kOutOfMemory);
    }
    return true;
  }

  bool close() {
    if (frames_.empty()) return fail("context_pop: Bottom of stack reached prematurely");
    Frame &top = frames_.back();
    tintoraJValue *node = make_container(top);
    if (!node) return fail(kOutOfMemory);
    // The children now belong to the node.
    if constexpr (!kInOrder) {
      for (size_t i = top.first_key + count_since(values_, top.first_value); i < keys_.size();
           ++i) {
        std::free(keys_[i]);  // a name that never got its value
      }
    }
    values_.resize(top.first_value);
    keys_.resize(top.first_key);
    frames_.pop_back();
    if (kInOrder && frames_.empty()) {
      root_ = node;
      return true;
    }
    if (kept_ && is_kept_array_element() && !is_late(*node) && !kept_->keep(*node))
      free_content(*node);
    return add_value(node);
  }

  // Keeps in full only the elements that kept names (NULL: all), as ParseDetails::kept says.
  void keep_only(const KeptElements *kept) { kept_ = kept; }

  // The finished tree, now the caller's; NULL when memory runs out for the arrays that are made
  // only now (failure() then says so).
  tintoraJValue *take_root() {
    if (!give_late_arrays()) return nullptr;
    tintoraJValue *root = root_;
    root_ = nullptr;
    return root;
  }

  // Why a callback stopped the parse; empty when the parser itself refused the text.
  const std::string &failure() const { return failure_; }

 private:
  // The children a container has moved off the stacks, in malloc'd arrays of capacity entries
  // (keys only for an object).
  struct OwnChildren {
    tintoraJValue **values = nullptr;
    char **keys = nullptr;
    size_t count = 0;
    size_t capacity = 0;
  };

  struct Frame {
    tintoraJType type;
    size_t first_value;  // where this container's children start on values_
    size_t first_key;    // where an object's member names start on keys_ (a moved object's
                         // pending name, if any, still waits there)
    OwnChildren own;     // the children it has moved off the stacks; later ones gather there
  };

  // A closed container that gets its arrays when the parse ends: its count children wait on
  // late_values_ from first_value (an object's names on late_keys_ from first_key). The node is
  // only touched when it gets them: a failed parse may have released it already.
  struct LateContainer {
    tintoraJValue *node;
    bool object;
    size_t first_value;
    size_t first_key;
    size_t count;
  };

  template <class T>
  static size_t count_since(const std::vector<T> &stack, size_t first) {
    return stack.size() - first;
  }

  // Records the key path of the string being reported (a member name when key is given) once
  // yajl has read past the watched byte.
  void note_watched(std::optional<std::string_view> key) {
    if constexpr (!kInOrder) {
      if (!details_ || details_->watched_path ||
          yajl_get_bytes_consumed(handle_) <= details_->watched_offset) {
        return;
      }
      details_->watched_path = current_path(key);
    }
  }

  // The key path of the value being added now: for each open container the member name or
  // element index it is at, then the member name key when one is given.
  std::string current_path(std::optional<std::string_view> key) const {
    std::string path;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Frame &frame = frames_[i];
      const bool innermost = i + 1 == frames_.size();
      const size_t values_end = innermost ? values_.size() : frames_[i + 1].first_value;
      const size_t children = values_end - frame.first_value;
      std::string segment;
      if (frame.type == tintoraJTypeArray) {
        segment = "[" + std::to_string(frame.own.count + children) + "]";
      } else if (innermost && key) {
        segment = shown_name(*key);
      } else if (frame.first_key + children < keys_.size()) {
        segment = keys_[frame.first_key + children];
      }
      path += (path.empty() ? "" : "/") + segment;
    }
    return path;
  }

  // A member name as a path shows it: a NUL byte, which would end the text, as its escape.
  static std::string shown_name(std::string_view name) {
    std::string shown;
    for (char c : name) shown += c == '\0' ? std::string("\\u0000") : std::string(1, c);
    return shown;
  }

  // Whether the container closed last is an element of an array member of the object kept_
  // names: the open containers are the objects along its path, that object and the array.
  bool is_kept_array_element() const {
    const size_t depth = kept_->path.size();
    if (frames_.size() != depth + 2 || frames_[depth + 1].type != tintoraJTypeArray ||
        frames_[depth].type != tintoraJTypeObject)
      return false;
    for (size_t i = 0; i < depth; ++i) {
      const Frame &frame = frames_[i];
      // The open member's name waits after the names of the values the object already has.
      const size_t key = frame.first_key + (frames_[i + 1].first_value - frame.first_value);
      if (frame.type != tintoraJTypeObject || key >= keys_.size() || kept_->path[i] != keys_[key])
        return false;
    }
    return true;
  }

  // Whether a closed container gets its arrays only when the parse ends.
  bool is_late(const tintoraJValue &node) const {
    return !late_.empty() && late_.back().node == &node;
  }

  bool key_pending(const Frame &object) const {
    return count_since(keys_, object.first_key) > count_since(values_, object.first_value);
  }

  // The container node of a closing frame, with its children copied out or its own arrays
  // handed over; NULL when memory runs out (the children then stay with the builder).
  tintoraJValue *make_container(Frame &frame) {
    unique_jtree node(new_node(frame.type));
    if (!node) return nullptr;
    if (frame.own.values) {
      if (!move_off_stacks(frame)) return nullptr;
      hand_over(frame.own, *node);
      return node.release();
    }
    const size_t count = count_since(values_, frame.first_value);
    if (count == 0) return node.release();
    if (count >= kLateChildren) return make_late(frame, count, *node) ? node.release() : nullptr;
    return give_arrays(*node, values_, frame.first_value, keys_, frame.first_key, count)
               ? node.release()
               : nullptr;
  }

  // Gives a container node exact copies of count children from values (and names from keys)
  // at first_value (first_key); false without memory.
  static bool give_arrays(tintoraJValue &node, const std::vector<tintoraJValue *> &values,
                          size_t first_value, const std::vector<char *> &keys, size_t first_key,
                          size_t count) {
    tintoraJValue **value_array = exact_array(values, first_value, count);
    if (!value_array) return false;
    if (node.type == tintoraJTypeObject) {
      char **key_array = exact_array(keys, first_key, count);
      if (!key_array) {
        std::free(value_array);
        return false;
      }
      node.u.object = {key_array, value_array, count};
    } else {
      node.u.array = {value_array, count};
    }
    return true;
  }

  // Moves the children of a closing container to the late stacks, where they wait for the end of
  // the parse; false without memory (they then stay on the stacks).
  [[gnu::noinline]] bool make_late(const Frame &frame, size_t count, tintoraJValue &node) {
    const size_t entries_before = late_.size();
    const size_t values_before = late_values_.size();
    const size_t keys_before = late_keys_.size();
    try {
      if (late_values_.empty()) {
        late_values_.reserve(kLateReserve);
        late_keys_.reserve(kLateReserve);
        late_.reserve(kLateReserve / kLateChildren);
      }
      late_.push_back(
          LateContainer{&node, node.type == tintoraJTypeObject, values_before, keys_before, count});
      late_values_.insert(late_values_.end(),
                          values_.begin() + static_cast<std::ptrdiff_t>(frame.first_value),
                          values_.end());
      if (node.type == tintoraJTypeObject) {
        const auto first_key = keys_.begin() + static_cast<std::ptrdiff_t>(frame.first_key);
        late_keys_.insert(late_keys_.end(), first_key,
                          first_key + static_cast<std::ptrdiff_t>(count));
      }
      return true;
    } catch (const std::bad_alloc &) {
      late_.resize(entries_before);
      late_values_.resize(values_before);
      late_keys_.resize(keys_before);
      return false;
    }
  }

  // Gives every late container its arrays, in the order they closed.
  bool give_late_arrays() {
    for (; late_given_ < late_.size(); ++late_given_) {
      const LateContainer &late = late_[late_given_];
      if (!give_arrays(*late.node, late_values_, late.first_value, late_keys_, late.first_key,
                       late.count)) {
        return fail(kOutOfMemory);
      }
    }
    return true;
  }

  // Releases the children of the late containers that did not get their arrays.
  void release_late_children() {
    for (size_t i = late_given_; i < late_.size(); ++i) {
      const LateContainer &late = late_[i];
      for (size_t k = 0; k < late.count; ++k) {
        free_tree(late_values_[late.first_value + k]);
        if (late.object) std::free(late_keys_[late.first_key + k]);
      }
    }
  }

  // Trims a moved container's arrays to its children and gives them to its node. An array that
  // cannot be trimmed is handed over as it is: a larger block serves as well.
  [[gnu::noinline]] static void hand_over(OwnChildren &own, tintoraJValue &node) {
    const size_t count = own.count;
    tintoraJValue **values = trimmed(own.values, count);
    if (node.type == tintoraJTypeObject) {
      node.u.object = {trimmed(own.keys, count), values, count};
    } else {
      node.u.array = {values, count};
    }
    own = OwnChildren{};
  }

  template <class T>
  static T *trimmed(T *array, size_t count) {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): T is a pointer type, the entry's type.
    T *exact = static_cast<T *>(std::realloc(array, count * sizeof(T)));
    return exact ? exact : array;
  }

  static void release_own_children(OwnChildren &own) {
    for (size_t i = 0; i < own.count; ++i) {
      free_tree(own.values[i]);
      if (own.keys) std::free(own.keys[i]);
    }
    std::free(own.values);
    std::free(own.keys);
    own = OwnChildren{};
  }

  // Moves the children of the top container from the stacks to the end of its own arrays, made
  // or grown as needed; false without memory (the children then stay on the stacks, which still
  // own them). Between elements there is no member name pending. This and the other steps of
  // long containers are kept out of line, so that the step every value takes stays small enough
  // to be inlined into the scanner.
  [[gnu::noinline]] bool move_off_stacks(Frame &frame) {
    OwnChildren &own = frame.own;
    const bool object = frame.type == tintoraJTypeObject;
    const size_t count = count_since(values_, frame.first_value);
    if (!make_room(own, object, own.count + count)) return fail(kOutOfMemory);
    std::memcpy(own.values + own.count, values_.data() + frame.first_value,
                count * sizeof(tintoraJValue *));
    values_.resize(frame.first_value);
    if (object) {
      std::memcpy(own.keys + own.count, keys_.data() + frame.first_key, count * sizeof(char *));
      keys_.resize(frame.first_key);
    }
    own.count += count;
    return true;
  }

  // Grows a container's own arrays (at least doubling them) to hold needed children; false (with
  // the arrays still whole) without memory.
  static bool make_room(OwnChildren &own, bool object, size_t needed) {
    if (needed <= own.capacity) return true;
    const size_t capacity = std::max(2 * own.capacity, 2 * needed);
    auto **values =
        static_cast<tintoraJValue **>(std::realloc(own.values, capacity * sizeof(tintoraJValue *)));
    if (!values) return false;
    own.values = values;
    if (object) {
      char **keys = static_cast<char **>(std::realloc(own.keys, capacity * sizeof(char *)));
      if (!keys) return false;
      own.keys = keys;
    }
    own.capacity = capacity;
    return true;
  }

  // Puts a finished value where it belongs: the root, the next array element, an object's
  // next member name (a string with no name pending) or that member's value. The scanner's
  // builder gets values only inside a container (its root comes from close()) and only where
  // a value is due.
  bool add_value(tintoraJValue *node) {
    if (!kInOrder && frames_.empty()) {
      free_tree(root_);
      root_ = node;
      return true;
    }
    Frame &top = frames_.back();
    if constexpr (!kInOrder) {
      if (top.type == tintoraJTypeObject && !key_pending(top)) {
        if (node->type != tintoraJTypeString) {
          return fail_with(
              node, "context_add_value: Object key is not a string (" + hex_tag(node->type) + ")");
        }
        char *key = node->u.text;
        std::free(node);
        return push(keys_, key, [key] { std::free(key); });
      }
      if (top.type != tintoraJTypeObject && top.type != tintoraJTypeArray) {
        return fail_with(node, "context_add_value: Cannot add value to a value of type " +
                                   hex_tag(top.type) + " (not a composite type)");
      }
    }
    if (!push(values_, node, [node] { free_tree(node); })) return false;
    return count_since(values_, top.first_value) < kSpillChildren || move_off_stacks(top);
  }

  // Pushes an owned entry; on failure releases it and stops the parse.
  template <class T, class Release>
  bool push(std::vector<T> &stack, T entry, Release release) {
    try {
      stack.push_back(entry);
      return true;
    } catch (const std::bad_alloc &) {
      release();
      return fail(kOutOfMemory);
    }
  }

  static std::string hex_tag(int tag) {
    char text[16];
    std::snprintf(text, sizeof text, "%#04x", static_cast<unsigned>(tag));
    return text;
  }

  bool fail(std::string reason) {
    failure_ = std::move(reason);
    return false;
  }

  bool fail_with(tintoraJValue *node, std::string reason) {
    free_tree(node);
    return fail(std::move(reason));
  }

  std::vector<Frame> frames_;
  std::vector<tintoraJValue *> values_;
  std::vector<char *> keys_;
  std::vector<LateContainer> late_;
  std::vector<tintoraJValue *> late_values_;
  std::vector<char *> late_keys_;
  size_t late_given_ = 0;  // the late containers that have their arrays
  tintoraJValue *root_ = nullptr;
  std::string failure_;
  yajl_handle handle_ = nullptr;
  ParseDetails *details_ = nullptr;
  const KeptElements *kept_ = nullptr;
};

using YajlTreeBuilder = BasicTreeBuilder<false>;
using ScannerTreeBuilder = BasicTreeBuilder<true>;

// --- the yajl callbacks --------------------------------------------------------------------

// Runs one builder step for a callback; nothing may unwind into the C parser.
template <class Step>
int run_step(void *context, Step &&step) noexcept {
  try {
    return step(*static_cast<YajlTreeBuilder *>(context)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int handle_null(void *context) {
  return run_step(context, [](YajlTreeBuilder &b) { return b.add_scalar(tintoraJTypeNull); });
}

int handle_boolean(void *context, int value) {
  return run_step(context, [value](YajlTreeBuilder &b) {
    return b.add_scalar(value ? tintoraJTypeTrue : tintoraJTypeFalse);
  });
}

int handle_number(void *context, const char *text, size_t length) {
  return run_step(context, [=](YajlTreeBuilder &b) { return b.add_number(text, length); });
}

int handle_string(void *context, const unsigned char *text, size_t length) {
  return run_step(context, [=](YajlTreeBuilder &b) { return b.add_string(text, length); });
}

int handle_map_key(void *context, const unsigned char *text, size_t length) {
  return run_step(context, [=](YajlTreeBuilder &b) { return b.add_key(text, length); });
}

int handle_start_map(void *context) {
  return run_step(context, [](YajlTreeBuilder &b) { return b.open(tintoraJTypeObject); });
}

int handle_start_array(void *context) {
  return run_step(context, [](YajlTreeBuilder &b) { return b.open(tintoraJTypeArray); });
}

int handle_end_container(void *context) {
  return run_step(context, [](YajlTreeBuilder &b) { return b.close(); });
}

// Numbers arrive as their text (no integer or double callback), so the source is kept.
const yajl_callbacks tintora_jtree_callbacks = {
    handle_null,
    handle_boolean,
    nullptr,
    nullptr,
    handle_number,
    handle_string,
    handle_start_map,
    handle_map_key,
    handle_end_container,
    handle_start_array,
    handle_end_container,
};

struct YajlDeleter {
  void operator()(yajl_handle handle) const noexcept { yajl_free(handle); }
};
using unique_yajl = std::unique_ptr<std::remove_pointer_t<yajl_handle>, YajlDeleter>;

// The parser's verbose description of why it stopped, or a callback's reason followed by it.
// yajl's text is released also when its copy runs out of memory.
std::string describe_failure(yajl_handle handle, const unsigned char *text, size_t length,
                             const std::string &callback_reason) {
  const auto release = [handle](unsigned char *parser_text) {
    yajl_free_error(handle, parser_text);
  };
  const std::unique_ptr<unsigned char, decltype(release)> parser_text(
      yajl_get_error(handle, 1, text, length), release);
  std::string description = callback_reason;
  if (parser_text) {
    if (!description.empty()) description += '\n';
    description += reinterpret_cast<const char *>(parser_text.get());
  }
  return description;
}

// The same for a text that ended too early. yajl reads the end from a buffer of its own, so its
// excerpt would show the start of the text: the excerpt here is the end of the text, laid out as
// yajl lays out its own.
std::string describe_early_end(yajl_handle handle, const unsigned char *text, size_t length) {
  std::string description;
  if (unsigned char *parser_text = yajl_get_error(handle, 0, text, length)) {
    description = reinterpret_cast<const char *>(parser_text);
    yajl_free_error(handle, parser_text);
  }
  constexpr size_t kExcerpt = 30;
  const size_t start = length > kExcerpt ? length - kExcerpt : 0;
  std::string excerpt(reinterpret_cast<const char *>(text) + start, length - start);
  std::replace(excerpt.begin(), excerpt.end(), '\n', ' ');
  std::replace(excerpt.begin(), excerpt.end(), '\r', ' ');
  const size_t indent = length < kExcerpt ? 40 - length : 10;
  description += std::string(indent, ' ') + excerpt + "\n";
  description += std::string(indent + excerpt.size() - 19, ' ') + "(right here) ------^\n";
  return description;
}

void write_error(char *buffer, size_t size, const std::string &text) {
  if (buffer && size) std::snprintf(buffer, size, "%s", text.c_str());
}

// The fast path for plain JSON text: the tree, or NULL with `declined` set when yajl is to
// parse the text, or NULL with the reason in `failure` when the builder stopped (out of memory).
tintoraJValue *scan_plain(const char *text, const KeptElements *kept, bool &declined,
                          std::string &failure) {
  declined = false;
  try {
    ScannerTreeBuilder builder;
    builder.keep_only(kept);
    scan::PlainJsonScanner<ScannerTreeBuilder> scanner(text, builder);
    switch (scanner.run()) {
      case scan::ScanResult::built:
        if (tintoraJValue *root = builder.take_root()) return root;
        break;
      case scan::ScanResult::declined:
        declined = true;
        return nullptr;
      case scan::ScanResult::refused:
        break;
    }
    // A limit the builder enforces is described with yajl's view of the text, as always.
    declined = builder.failure() != kOutOfMemory;
    failure = builder.failure();
  } catch (const std::bad_alloc &) {
    failure = kOutOfMemory;
  }
  return nullptr;
}

tintoraJValue *parse_with_yajl(const char *text, char *error_buffer, size_t error_buffer_size,
                               ParseDetails *details) {
  YajlTreeBuilder builder;
  unique_yajl handle(yajl_alloc(&tintora_jtree_callbacks, nullptr, &builder));
  if (!handle) {
    write_error(error_buffer, error_buffer_size, kOutOfMemory);
    return nullptr;
  }
  builder.watch(handle.get(), details);
  builder.keep_only(details ? details->kept : nullptr);
  yajl_config(handle.get(), yajl_allow_comments, 1);
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  const size_t length = std::strlen(text);
  // A fault met while feeding is described where it stands; only then is the end looked at.
  if (yajl_parse(handle.get(), bytes, length) != yajl_status_ok) {
    // yajl has consumed the byte that stopped it.
    const size_t consumed = yajl_get_bytes_consumed(handle.get());
    if (details) details->fault_offset = consumed > 0 ? consumed - 1 : 0;
    write_error(error_buffer, error_buffer_size,
                describe_failure(handle.get(), bytes, length, builder.failure()));
    return nullptr;
  }
  if (yajl_complete_parse(handle.get()) != yajl_status_ok) {
    if (details) details->fault_offset = length;
    const std::string description = builder.failure().empty()
                                        ? describe_early_end(handle.get(), bytes, length)
                                        : builder.failure();
    write_error(error_buffer, error_buffer_size, description);
    return nullptr;
  }
  tintoraJValue *root = builder.take_root();
  if (!root) write_error(error_buffer, error_buffer_size, builder.failure());
  return root;
}

// A text the fast path declined may hold comments and escapes a tree cuts: they are found,
// and yajl watches the first such escape.
void watch_unkept(const char *text, ParseDetails &details) {
  const UnkeptText unkept = find_unkept_text(text);
  details.first_comment = unkept.first_comment;
  details.watched_offset = unkept.first_cut_escape;
}

}  // namespace

tintoraJValue *parse(const char *text, char *error_buffer, size_t error_buffer_size) {
  return parse(text, error_buffer, error_buffer_size, nullptr);
}

tintoraJValue *parse(const char *text, char *error_buffer, size_t error_buffer_size,
                     ParseDetails *details) {
  if (error_buffer) std::memset(error_buffer, 0, error_buffer_size);
  if (!text) {
    write_error(error_buffer, error_buffer_size, "No JSON text given");
    return nullptr;
  }
  const bool find_unkept = details && details->find_unkept;
  // Only yajl's callbacks can tell where a string stands in the text.
  if (details && !find_unkept && details->watched_offset != ParseDetails::kNowhere)
    return parse_with_yajl(text, error_buffer, error_buffer_size, details);
  bool declined = false;
  std::string failure;
  if (tintoraJValue *root = scan_plain(text, details ? details->kept : nullptr, declined, failure))
    return root;
  if (declined && find_unkept) watch_unkept(text, *details);
  if (declined) return parse_with_yajl(text, error_buffer, error_buffer_size, details);
  write_error(error_buffer, error_buffer_size, failure);
  return nullptr;
}

tintoraJValue *parse_plain_json(const char *text) {
  bool declined = false;
  std::string failure;
  return text ? scan_plain(text, nullptr, declined, failure) : nullptr;
}

tintoraJValue *parse_through_yajl(const char *text) {
  return text ? parse_with_yajl(text, nullptr, 0, nullptr) : nullptr;
}

}  // namespace tintora::jtree
