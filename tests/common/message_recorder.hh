// Collects the library's messages while it lives, instead of printing them, for tests that
// check what the library said (or that it said nothing).
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "common/message_text.hh"
#include "tintora.h"

namespace tintora::test {

class MessageRecorder {
 public:
  struct Message {
    int level;
    const void *object;
    std::string text;
  };

  MessageRecorder() : saved_(tintoraMessage_p), outer_(active_) {
    active_ = this;
    tintoraMessage_p = &MessageRecorder::record;
  }
  // Gives back the hook and the recorder (if any) that were there before.
  ~MessageRecorder() {
    tintoraMessage_p = saved_;
    active_ = outer_;
  }
  MessageRecorder(const MessageRecorder &) = delete;
  MessageRecorder &operator=(const MessageRecorder &) = delete;

  const std::vector<Message> &messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  static int record(int level, const void *object, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatted_text(format, arguments);
    va_end(arguments);
    if (active_) active_->messages_.push_back({level, object, text});
    return 0;
  }

  static inline MessageRecorder *active_ = nullptr;
  tintoraMessage_f saved_;
  MessageRecorder *outer_;
  std::vector<Message> messages_;
};

}  // namespace tintora::test
