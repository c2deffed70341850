// Shared pieces of the configuration object tests: the fixture database and an allocator that
// runs out on demand (the message recorder is common/message_recorder.hh).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/handles.hh"
#include "common/message_recorder.hh"
#include "common/test_support.hh"
#include "tintora.h"

namespace tintora::test {

inline std::string fixture_text() {
  return read_file(std::string(TINTORA_TEST_DATA_DIR) + "/devices.json");
}

// The fixture as a configuration object.
inline tintora::unique_config fixture_config() {
  return tintora::unique_config(tintoraConfig_FromMem(fixture_text().c_str()));
}

// A document whose device node holds the given class members (JSON text of the members).
inline std::string device_document(const std::string &classes) {
  return "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":{" + classes + "}}}}}";
}

// An allocation function for the tests: serves blocks from malloc up to an optional limit,
// then fails, and keeps the size of every live block so that the tests can release what a
// function handed out and check that nothing else is left over. One is active at a time.
class TestAllocator {
 public:
  explicit TestAllocator(int limit = -1) : remaining_(limit) { active_ = this; }
  ~TestAllocator() {
    for (const auto &block : blocks_) std::free(block.first);
    active_ = nullptr;
  }
  TestAllocator(const TestAllocator &) = delete;
  TestAllocator &operator=(const TestAllocator &) = delete;

  static void *allocate(size_t size) {
    TestAllocator *self = active_;
    if (!self || self->remaining_ == 0) return nullptr;
    if (self->remaining_ > 0) --self->remaining_;
    void *block = std::malloc(size ? size : 1);
    if (block) self->blocks_[block] = size;
    return block;
  }
  static void deallocate(void *block) {
    TestAllocator *self = active_;
    if (!block || !self) return;
    if (self->blocks_.erase(block)) std::free(block);
  }

  void set_limit(int limit) { remaining_ = limit; }
  size_t live_blocks() const { return blocks_.size(); }
  bool owns(const void *block) const { return blocks_.count(const_cast<void *>(block)) != 0; }
  // Size of a live block from this allocator (0 for any other pointer).
  size_t bytes(const void *block) const {
    const auto found = blocks_.find(const_cast<void *>(block));
    return found == blocks_.end() ? 0 : found->second;
  }
  // Number of pointer slots of an array block from this allocator.
  size_t slots(const void *array) const { return bytes(array) / sizeof(char *); }
  // Releases an array of texts and every text in its slots.
  void release_texts(char **array) {
    if (!array) return;
    const size_t n = slots(array);
    for (size_t i = 0; i < n; ++i) deallocate(array[i]);
    deallocate(array);
  }

 private:
  static inline TestAllocator *active_ = nullptr;
  int remaining_;  // -1: no limit
  std::map<void *, size_t> blocks_;
};

// Releases a NULL-terminated list of malloc'd texts up to n slots (or its NULL end).
inline void free_list(char **list, size_t n) {
  if (!list) return;
  for (size_t i = 0; i < n; ++i) std::free(list[i]);
  std::free(list);
}

}  // namespace tintora::test
