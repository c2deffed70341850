// The library's messages while the module calls into it: a hook for each of the library's two
// message channels formats the printf-style message in C and keeps its text, so that a failure
// can carry it in its exception and the rest can go to the logging module.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "tintora.h"

namespace tintora::python {

namespace py = pybind11;

// One message as Python sees it: a level of the logging module and the text.
struct Message {
  int logging_level;
  std::string text;
};

// Collects the messages of the calls made while it lives. Made on the stack around each call
// into the library; captures nest (a logging handler may call the module again), and each
// restores the hooks it found. The module holds the interpreter lock for the whole time, so no
// other Python thread changes the process-wide hooks meanwhile.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture &) = delete;
  MessageCapture &operator=(const MessageCapture &) = delete;

  // Ends the capture: the hooks are restored and the messages are handed out.
  std::vector<Message> finish();

  // Ends the capture and passes every message to the logger "tintora".
  void log();
  // Ends the capture and raises an exception of error_type whose text is the errors and
  // warnings the library reported (fallback when it reported none); the remaining messages
  // go to the logger first.
  [[noreturn]] void raise(py::handle error_type, const std::string &fallback);

  // Called by the hooks.
  void add(int logging_level, const char *format, va_list arguments);
  bool wants(int logging_level) const { return logging_level >= lowest_level_; }

 private:
  void restore();

  std::vector<Message> messages_;
  MessageCapture *outer_;
  tintoraMessage_f library_hook_;
  quor_message_f json_hook_;
  int debug_level_;
  int lowest_level_;  // messages below the logger's level are not even formatted
  bool active_ = true;
};

// Hands messages to the logger "tintora", each at its level.
void log_messages(const std::vector<Message> &messages);

}  // namespace tintora::python
