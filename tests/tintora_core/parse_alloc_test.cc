// Parsing when memory runs out or the text stops early: the parse is refused and nothing leaks.
//
// In plain builds this file replaces malloc and friends for the test program with counting
// versions that can be told to fail the n-th allocation made outside yajl (yajl itself does not
// survive a failing allocator, and its own failures are not the parser's to handle). They stay
// dormant until a test arms them. Sanitizer builds keep their own allocator; LeakSanitizer then
// checks the truncated-text cases.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <yajl/yajl_parse.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"

#if defined(__SANITIZE_ADDRESS__)
#define TINTORA_TEST_NO_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define TINTORA_TEST_NO_ALLOCATOR 1
#endif
#endif

#ifndef TINTORA_TEST_NO_ALLOCATOR

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace {

struct CountingAllocator {
  bool armed = false;
  long fail_at = -1;     // index of the allocation (outside yajl) to fail, -1 for none
  long allocations = 0;  // allocations outside yajl seen while armed
  long failures = 0;
  bool failed_shrink = false;   // the failed request asked to make a block smaller
  long live = 0;                // blocks allocated minus blocks released while armed
  size_t smallest_counted = 0;  // smaller requests are neither counted nor failed
  bool checking = false;
};
CountingAllocator allocator;

bool looked_up_in_yajl(void *caller) {
  static const void *const yajl_base = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<void *>(&yajl_alloc), &info) ? info.dli_fbase : nullptr;
  }();
  Dl_info info{};
  return dladdr(caller, &info) && info.dli_fbase == yajl_base;
}

// dladdr is slow and the callers are few, so their answers are kept.
bool made_by_yajl(void *caller) {
  struct Known {
    void *caller;
    bool by_yajl;
  };
  static Known known[256];
  Known &slot = known[(reinterpret_cast<uintptr_t>(caller) >> 2) % std::size(known)];
  if (slot.caller != caller) slot = {caller, looked_up_in_yajl(caller)};
  return slot.by_yajl;
}

// Whether this allocation is the one to fail.
bool fail_now(void *caller, size_t size) {
  if (!allocator.armed || allocator.checking || size < allocator.smallest_counted) return false;
  allocator.checking = true;
  const bool counted = !made_by_yajl(caller);
  allocator.checking = false;
  if (!counted) return false;
  if (allocator.allocations++ != allocator.fail_at) return false;
  ++allocator.failures;
  return true;
}

void count_block(void *block, long change) {
  if (allocator.armed && block) allocator.live += change;
}

}  // namespace

extern "C" {

__attribute__((noinline)) void *malloc(size_t size) {
  if (fail_now(__builtin_return_address(0), size)) return nullptr;
  void *block = __libc_malloc(size);
  count_block(block, 1);
  return block;
}

__attribute__((noinline)) void *calloc(size_t count, size_t size) {
  if (fail_now(__builtin_return_address(0), count * size)) return nullptr;
  void *block = __libc_calloc(count, size);
  count_block(block, 1);
  return block;
}

__attribute__((noinline)) void *realloc(void *block, size_t size) {
  if (fail_now(__builtin_return_address(0), size)) {
    allocator.failed_shrink = block && size > 0 && size < malloc_usable_size(block);
    return nullptr;
  }
  void *moved = __libc_realloc(block, size);
  if (!block) count_block(moved, 1);
  if (block && size == 0 && !moved) count_block(block, -1);
  return moved;
}

void free(void *block) {
  count_block(block, -1);
  __libc_free(block);
}

}  // extern "C"

#endif  // TINTORA_TEST_NO_ALLOCATOR

namespace {

using tintora::unique_jtree;

// A document with every kind of node, containers inside objects and arrays, and no escapes.
const char kDocument[] =
    R"({"a":[1,2.5,"s",true,false,null,{"b":{}}],"c":"d","e":[[],[{"f":-3e2}]],"g":{"h":[0]}})";

#ifndef TINTORA_TEST_NO_ALLOCATOR

struct Document {
  const char *name;
  std::string text;
  size_t smallest_counted = 0;  // smaller requests are left alone (see below)
};

void PrintTo(const Document &document, std::ostream *out) {
  *out << document.name;
}

// An array and an object with so many children that they keep them in arrays of their own,
// which grow once before they close; the object's last member is an array long enough to get its
// array only when the parse ends, and so is the object after them.
std::string long_containers_document() {
  using tintora::jtree::kLateChildren;
  using tintora::jtree::kSpillChildren;
  std::string text = "[[";
  for (size_t i = 0; i < 2 * kSpillChildren + 1; ++i) text += i ? ",null" : "null";
  text += "],{";
  for (size_t i = 0; i < 2 * kSpillChildren + 1; ++i) text += "\"\":true,";
  text += "\"\":[";
  for (size_t i = 0; i < kLateChildren + 1; ++i) text += i ? ",{}" : "{}";
  text += "]},{";
  for (size_t i = 0; i < kLateChildren + 1; ++i) text += i ? ",\"\":0" : "\"\":0";
  text += "}]";
  return text;
}

// The long documents' thousands of nodes and empty names are left alone, so that the sweep
// stays short: the first document's sweep fails such requests.
constexpr size_t kPastNodesAndNames = sizeof(tintoraJValue) + 1;

class JTreeParseAllocation : public ::testing::TestWithParam<Document> {
 protected:
  struct Outcome {
    bool parsed;
    long allocations;
    long failures;
    bool failed_shrink;
    long live;
    std::string error;
    std::string tree;  // the tree as JSON text when parsed
  };

  // Parses the document (and releases the tree) with the fail_at-th allocation failing.
  static Outcome parse_failing_at(long fail_at) {
    char error[512] = {};
    allocator = CountingAllocator{};
    allocator.fail_at = fail_at;
    allocator.smallest_counted = GetParam().smallest_counted;
    allocator.armed = true;
    tintoraJValue *root = tintoraJTreeParse(GetParam().text.c_str(), error, sizeof error);
    allocator.armed = false;
    const std::string tree = json_text(root);
    allocator.armed = true;
    tintoraJTreeFree(root);
    allocator.armed = false;
    return {root != nullptr,
            allocator.allocations,
            allocator.failures,
            allocator.failed_shrink,
            allocator.live,
            error,
            tree};
  }

  static std::string json_text(tintoraJValue *root) {
    if (!root) return "";
    int level = 0;
    char *json = nullptr;
    tintoraJTreeToJson(root, &level, &json);
    const std::string text = json ? json : "(no JSON text)";
    std::free(json);
    return text;
  }
};

TEST_P(JTreeParseAllocation, EveryFailingAllocationIsRefusedWithoutLeaks) {
  const Outcome clean = parse_failing_at(-1);
  ASSERT_TRUE(clean.parsed);
  // valgrind puts its own malloc in place of the one above, which then sees nothing.
  if (clean.allocations == 0) GTEST_SKIP() << "malloc is not this program's own";
  ASSERT_EQ(clean.live, 0);
  long fail_at = 0;
  for (;; ++fail_at) {
    SCOPED_TRACE("allocation " + std::to_string(fail_at));
    const Outcome outcome = parse_failing_at(fail_at);
    EXPECT_EQ(outcome.live, 0);
    if (outcome.failures == 0) {
      EXPECT_TRUE(outcome.parsed);
      break;
    }
    if (outcome.parsed) {
      // Only trimming a container's array to its size may fail unharmed: the block stays larger.
      EXPECT_TRUE(outcome.failed_shrink);
      EXPECT_EQ(outcome.tree, clean.tree);
      continue;
    }
    EXPECT_EQ(outcome.error.rfind("Out of memory", 0), 0u) << outcome.error;
  }
  // One node or text per value and key at least: the sweep reached inside the callbacks.
  EXPECT_GT(fail_at, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, JTreeParseAllocation,
    ::testing::Values(Document{"EveryKind", kDocument},
                      Document{"LongContainers", long_containers_document(), kPastNodesAndNames},
                      // A comment sends it through yajl.
                      Document{"LongContainersThroughYajl", "/**/" + long_containers_document(),
                               kPastNodesAndNames}),
    [](const auto &row) { return std::string(row.param.name); });

#endif  // TINTORA_TEST_NO_ALLOCATOR

TEST(JTreeParseTruncated, EveryPrefixIsRefusedWithoutLeaks) {
  const std::string document = kDocument;
  for (size_t length = 0; length < document.size(); ++length) {
    const std::string prefix = document.substr(0, length);
    SCOPED_TRACE(prefix);
#ifndef TINTORA_TEST_NO_ALLOCATOR
    allocator = CountingAllocator{};
    allocator.armed = true;
#endif
    char error[128];
    EXPECT_EQ(tintoraJTreeParse(prefix.c_str(), error, sizeof error), nullptr);
#ifndef TINTORA_TEST_NO_ALLOCATOR
    allocator.armed = false;
    EXPECT_EQ(allocator.live, 0);
#endif
  }
}

}  // namespace
