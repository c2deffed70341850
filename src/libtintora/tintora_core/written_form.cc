// Telling from a JSON text alone whether the writer wrote it: the layout JsonWriter gives a
// tree (indent 0, numbers as spelled), read straight off the text. A writer that is to replace
// a file learns so without writing the whole tree once to compare, which costs several times
// more than one look at the text: the tree's blocks lie all over the heap.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "internal/utf8.hh"
#include "tintora_core/jtree.hh"

namespace tintora::jtree {
namespace {

// Whether a byte stands for itself in a string as the writer writes it: printable ASCII apart
// from the quote and the backslash.
enum ByteKind : unsigned char { kOther, kPlain };

constexpr std::array<ByteKind, 256> make_byte_kinds() {
  std::array<ByteKind, 256> kinds{};
  for (size_t c = 0x20; c < 0x80; ++c) kinds[c] = c == '"' || c == '\\' ? kOther : kPlain;
  return kinds;
}

inline constexpr std::array<ByteKind, 256> kByteKind = make_byte_kinds();

bool is_number_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

class WrittenFormCheck {
 public:
  static constexpr uint64_t kBlankWord = 0x2020202020202020;

  explicit WrittenFormCheck(std::string_view text)
      : p_(reinterpret_cast<const unsigned char *>(text.data())), end_(p_ + text.size()) {}

  bool run() {
    if (!value()) return false;
    while (!open_.empty())
      if (!after_value()) return false;
    return p_ == end_;
  }

 private:
  bool at(char c) const { return p_ != end_ && *p_ == static_cast<unsigned char>(c); }
  bool take(char c) {
    if (!at(c)) return false;
    ++p_;
    return true;
  }
  bool take(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() ||
        std::string_view(reinterpret_cast<const char *>(p_), word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }
  // A new line and the blanks of depth open containers, as the writer begins a member or
  // closes an object.
  bool new_line(size_t depth) {
    if (!take('\n')) return false;
    size_t blanks = 2 * depth;
    if (blanks > static_cast<size_t>(end_ - p_)) return false;
    const unsigned char *after = p_ + blanks;
    if (blanks >= sizeof(uint64_t)) {
      // Whole words, the last one ending where the blanks end (it may overlap the one before).
      for (; after - p_ > static_cast<std::ptrdiff_t>(sizeof(uint64_t)); p_ += sizeof(uint64_t))
        if (word_at(p_) != kBlankWord) return false;
      p_ = after;
      return word_at(after - sizeof(uint64_t)) == kBlankWord;
    }
    for (; p_ != after; ++p_)
      if (*p_ != ' ') return false;
    return true;
  }

  static uint64_t word_at(const unsigned char *p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // Skips the bytes of a string that stand for themselves (printable ASCII apart from the
  // quote and the backslash) eight at a time, then one at a time.
  void skip_plain_bytes() {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHigh = 0x8080808080808080;
    while (end_ - p_ >= 8) {
      const uint64_t word = word_at(p_);
      const uint64_t quote = word ^ (kOnes * '"');
      const uint64_t backslash = word ^ (kOnes * '\\');
      // Each term has a high bit set when some byte is below 0x20, is the quote or the
      // backslash, or is at or above 0x80.
      const uint64_t special = (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) |
                                ((backslash - kOnes) & ~backslash) | word) &
                               kHigh;
      // The lowest bit set is the first such byte's (the bits above it may be set falsely).
      if (special != 0) {
        p_ += std::countr_zero(special) / 8;
        return;
      }
      p_ += 8;
    }
    while (p_ != end_ && kByteKind[*p_] == kPlain) ++p_;
  }

  // One escape as the writer writes it for the character it stands for: a letter for the
  // quote, the backslash and the five named controls, \u00xx (lower case) for the others.
  bool escape() {
    ++p_;  // the backslash
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
      case '\\':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        ++p_;
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    if (end_ - p_ < 5 || p_[1] != '0' || p_[2] != '0' || (p_[3] != '0' && p_[3] != '1'))
      return false;
    const unsigned char low = p_[4];
    const bool hex = (low >= '0' && low <= '9') || (low >= 'a' && low <= 'f');
    const int unit = (p_[3] - '0') * 16 + (low <= '9' ? low - '0' : low - 'a' + 10);
    // \u0000 is a text the tree cuts; the named controls are written as letters.
    if (!hex || unit == 0 || unit == '\b' || unit == '\f' || unit == '\n' || unit == '\r' ||
        unit == '\t')
      return false;
    p_ += 5;
    return true;
  }

  // A string as the writer writes it: printable ASCII and valid UTF-8 as they are, every
  // other character escaped its way.
  bool string() {
    if (!take('"')) return false;
    while (p_ != end_) {
      skip_plain_bytes();
      if (p_ == end_) break;
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++p_;
      } else {
        const size_t length = end_ - p_ >= 4 ? utf8::valid_sequence_length(p_) : 0;
        if (length == 0) return false;  // near the end: unsure, so not the writer's
        p_ += length;
      }
    }
    return false;
  }

  bool number() {
    const unsigned char *start = p_;
    while (p_ != end_ && is_number_byte(*p_)) ++p_;
    // The parser took the text, so its number is one; the writer writes it as spelled.
    return p_ != start;
  }

  // A value, or the start of a container: its first member or element, or its end.
  bool value() {
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
        return string();
      case 't':
        return take(std::string_view("true"));
      case 'f':
        return take(std::string_view("false"));
      case 'n':
        return take(std::string_view("null"));
      case '{': {
        ++p_;
        open_.push_back(1);
        const unsigned char *inside = p_;
        if (new_line(open_.size() - 1) && take('}')) {
          open_.pop_back();
          return true;
        }
        p_ = inside;
        return new_line(open_.size()) && member();
      }
      case '[':
        ++p_;
        if (take(']')) return true;
        open_.push_back(0);
        return value();
      default:
        return number();
    }
  }

  // What follows a value inside the innermost open container.
  bool after_value() {
    const bool object = open_.back() != 0;
    if (take(',')) return object ? new_line(open_.size()) && member() : value();
    if (object ? new_line(open_.size() - 1) && take('}') : take(']')) {
      open_.pop_back();
      return true;
    }
    return false;
  }

  bool member() {
    if (!string() || end_ - p_ < 2 || p_[0] != ':' || p_[1] != ' ') return false;
    p_ += 2;
    return value();
  }

  const unsigned char *p_;
  const unsigned char *end_;
  std::vector<char> open_;  // the open containers, innermost last: 1 for an object
};

}  // namespace

bool is_written_form(std::string_view text) {
  return WrittenFormCheck(text).run();
}

}  // namespace tintora::jtree
