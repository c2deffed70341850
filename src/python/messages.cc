#include "messages.hh"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "internal/format_text.hh"
#include "internal/report_text.hh"
#include "python_text.hh"

namespace tintora::python {
namespace {

// The levels of Python's logging module.
constexpr int kDebug = 10;
constexpr int kInfo = 20;
constexpr int kWarning = 30;
constexpr int kError = 40;

MessageCapture *current_capture = nullptr;
PyObject *logger = nullptr;  // the logger "tintora" once it was needed, kept for good

// The logger "tintora". The logging module is imported when the first message is to be logged:
// most programs never see one, and importing logging takes most of the package's import time.
py::handle tintora_logger() {
  if (!logger) logger = py::module_::import("logging").attr("getLogger")("tintora").release().ptr();
  return logger;
}

// Whether the logger "tintora" passes debug messages on. A program that has not imported the
// logging module has configured no logger, so the logger's default (warnings and worse) holds.
bool debug_logging_enabled() {
  if (!logger && !PyDict_GetItemString(PyImport_GetModuleDict(), "logging")) return false;
  return tintora_logger().attr("isEnabledFor")(kDebug).cast<bool>();
}

int logging_level_of_library(int level) {
  switch (level) {
    case tintoraLevelError:
      return kError;
    case tintoraLevelWarning:
      return kWarning;
    default:
      return kDebug;
  }
}

int logging_level_of_json_layer(int type) {
  switch (type) {
    case quor_MSG_INFO:
      return kInfo;
    case quor_MSG_ERROR:
      return kError;
    default:
      return kWarning;
  }
}

// The hook of one message channel: both channels' hooks take (kind, object, format, ...) and
// differ only in how their kinds map to logging levels.
template <int (*logging_level_of)(int)>
int capture_hook(int kind, const void * /*object*/, const char *format, ...) {
  MessageCapture *capture = current_capture;
  const int logging_level = logging_level_of(kind);
  if (!capture || !format || !capture->wants(logging_level)) return 0;
  va_list arguments;
  va_start(arguments, format);
  capture->add(logging_level, format, arguments);
  va_end(arguments);
  return 0;
}

}  // namespace

MessageCapture::MessageCapture()
    : outer_(current_capture),
      library_hook_(tintoraMessage_p),
      json_hook_(quor_message_p),
      debug_level_(tintora_debug) {
  const bool debugging = debug_logging_enabled();
  lowest_level_ = debugging ? kDebug : kInfo;
  // The library makes some of its debug reports only while its debug level is raised.
  if (debugging && tintora_debug == 0) tintora_debug = 1;
  tintoraMessage_p = capture_hook<logging_level_of_library>;
  quor_message_p = capture_hook<logging_level_of_json_layer>;
  current_capture = this;
}

MessageCapture::~MessageCapture() {
  restore();
}

void MessageCapture::restore() {
  if (!active_) return;
  active_ = false;
  tintoraMessage_p = library_hook_;
  quor_message_p = json_hook_;
  tintora_debug = debug_level_;
  current_capture = outer_;
}

void MessageCapture::add(int logging_level, const char *format, va_list arguments) {
  try {
    std::string text = format_text_v(format, arguments);
    tidy_report(text);
    if (!text.empty()) messages_.push_back({logging_level, std::move(text)});
  } catch (const std::bad_alloc &) {
    // Out of memory: the message is lost, the call into the library goes on.
  }
}

std::vector<Message> MessageCapture::finish() {
  restore();
  return std::move(messages_);
}

void MessageCapture::log() {
  log_messages(finish());
}

void MessageCapture::raise(py::handle error_type, const std::string &fallback) {
  std::vector<Message> messages = finish();
  std::vector<Message> others;
  std::string text;
  for (Message &message : messages) {
    if (message.logging_level >= kWarning) {
      if (!text.empty()) text += '\n';
      text += message.text;
    } else {
      others.push_back(std::move(message));
    }
  }
  log_messages(others);
  if (text.empty()) text = fallback;
  PyErr_SetString(error_type.ptr(), text.c_str());
  throw py::error_already_set();
}

void log_messages(const std::vector<Message> &messages) {
  if (messages.empty()) return;
  py::handle target = tintora_logger();
  for (const Message &message : messages) target.attr("log")(message.logging_level, message.text);
}

}  // namespace tintora::python
