// Test doubles for the string tests: an allocator that counts, remembers and can refuse
// blocks, and a JSON-layer hook that records every report.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/message_text.hh"
#include "tintora.h"

namespace tintora::test {

// A malloc-backed allocator whose k-th allocation fails (k = 0: none fails). It knows every
// live block and its size, so tests can see which blocks a function handed out or released.
class CountingAllocator {
 public:
  static void reset(int fail_at = 0) {
    release_all();
    state().fail_at = fail_at;
    state().calls = 0;
  }
  static void fail_at(int call) {
    state().fail_at = call;
    state().calls = 0;
  }
  static void *alloc(size_t size) {
    State &s = state();
    ++s.calls;
    if (s.fail_at != 0 && s.calls == s.fail_at) return nullptr;
    void *block = std::malloc(size ? size : 1);
    if (block) s.live[block] = size;
    return block;
  }
  static void dealloc(void *block) {
    if (!block) return;
    State &s = state();
    const auto found = s.live.find(block);
    if (found == s.live.end()) {
      ADD_FAILURE() << "released a block this allocator did not hand out";
      return;
    }
    s.live.erase(found);
    std::free(block);
  }
  static size_t live_blocks() { return state().live.size(); }
  static bool owns(const void *block) { return state().live.count(const_cast<void *>(block)); }
  static size_t size_of(const void *block) { return state().live.at(const_cast<void *>(block)); }
  static int calls() { return state().calls; }
  // Frees whatever is still live (blocks a failed call could not give back).
  static void release_all() {
    for (const auto &entry : state().live) std::free(entry.first);
    state().live.clear();
  }

 private:
  struct State {
    int fail_at = 0;
    int calls = 0;
    std::map<void *, size_t> live;
  };
  static State &state() {
    static State s;
    return s;
  }
};

// Records the JSON layer's reports as (type, formatted text).
class QuorRecorder {
 public:
  using Report = std::pair<int, std::string>;
  static int record(int type, const void *, const char *format, ...) {
    va_list args;
    va_start(args, format);
    reports().emplace_back(type, formatted_text(format, args));
    va_end(args);
    return 0;
  }
  static std::vector<Report> &reports() {
    static std::vector<Report> all;
    return all;
  }
};

// Every string test runs with the counting allocator reset and the recording hook in place.
class StringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountingAllocator::reset();
    QuorRecorder::reports().clear();
    quor_message_func_set(QuorRecorder::record);
  }
  void TearDown() override {
    quor_message_func_set(quor_message_func);
    CountingAllocator::reset();
  }
  static tintoraAlloc_f counting_alloc() { return CountingAllocator::alloc; }
  static tintoraDeAlloc_f counting_dealloc() { return CountingAllocator::dealloc; }
  static const std::vector<QuorRecorder::Report> &reports() { return QuorRecorder::reports(); }
  static std::vector<QuorRecorder::Report> out_of_memory() {
    return {{quor_MSG_ERROR, "Out of memory"}};
  }
  static std::vector<QuorRecorder::Report> nothing_to_allocate() {
    return {{quor_MSG_INSUFFICIENT_DATA, "Nothing to allocate"}, {quor_MSG_ERROR, "Out of memory"}};
  }
};

// The first n entries of a list as strings ("<NULL>" for a NULL entry).
inline std::vector<std::string> entries(char *const *list, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(list[i] ? list[i] : "<NULL>");
  return out;
}

}  // namespace tintora::test
