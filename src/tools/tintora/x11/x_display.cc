#include "x11/x_display.hh"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tintora::cli::x11 {
namespace {

// xcb's replies are malloc'ed blocks the caller frees.
struct FreeDeleter {
  void operator()(void *block) const { std::free(block); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A property is read whole: profiles are a few megabytes at most, far below this many 32-bit
// units.
constexpr uint32_t kWholeProperty = UINT32_MAX / 4;

// Bytes a single property request carries at most, well below the request length any server
// takes with BIG-REQUESTS; longer values are appended in parts.
constexpr size_t kPropertyChunk = size_t{256} << 10;

bool succeeded(xcb_connection_t *connection, xcb_void_cookie_t cookie) {
  Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
  return !error;
}

std::string reply_bytes(const xcb_get_property_reply_t &reply) {
  const auto *data = static_cast<const char *>(xcb_get_property_value(&reply));
  return std::string(data, static_cast<size_t>(xcb_get_property_value_length(&reply)));
}

std::string output_reply_bytes(const xcb_randr_get_output_property_reply_t &reply) {
  const auto *data = reinterpret_cast<const char *>(xcb_randr_get_output_property_data(&reply));
  return std::string(data, static_cast<size_t>(xcb_randr_get_output_property_data_length(&reply)) *
                               (reply.format / 8));
}

template <typename T>
std::vector<T> copied(const T *values, size_t size) {
  return std::vector<T>(values, values + size);
}

}  // namespace

XDisplay::XDisplay(xcb_connection_t *connection, xcb_window_t root)
    : connection_(connection), root_(root) {}

XDisplay::~XDisplay() {
  xcb_disconnect(connection_);
}

std::unique_ptr<XDisplay> XDisplay::connect(const char *name, std::string &problem) {
  int screen_number = 0;
  xcb_connection_t *connection = xcb_connect(name, &screen_number);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    problem = "connect";
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  const xcb_randr_query_version_cookie_t cookie = xcb_randr_query_version(connection, 1, 5);
  Reply<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(connection, cookie, nullptr));
  const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_randr_id);
  if (!screens.rem || !version || !extension || !extension->present ||
      (version->major_version == 1 && version->minor_version < 2)) {
    xcb_disconnect(connection);
    problem = "randr";
    return nullptr;
  }
  std::unique_ptr<XDisplay> display(new XDisplay(connection, screens.data->root));
  display->randr_event_base_ = extension->first_event;
  return display;
}

xcb_atom_t XDisplay::atom(const std::string &name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string XDisplay::output_name(const xcb_randr_get_output_info_reply_t &info) {
  auto *mutable_info = const_cast<xcb_randr_get_output_info_reply_t *>(&info);
  return std::string(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(mutable_info)),
                     static_cast<size_t>(xcb_randr_get_output_info_name_length(mutable_info)));
}

std::string XDisplay::output_edid(xcb_randr_output_t output) {
  const xcb_atom_t edid = atom("EDID");
  if (edid == XCB_ATOM_NONE) return {};
  Reply<xcb_randr_get_output_property_reply_t> reply(xcb_randr_get_output_property_reply(
      connection_,
      xcb_randr_get_output_property(connection_, output, edid, XCB_ATOM_ANY, 0, kWholeProperty, 0,
                                    0),
      nullptr));
  if (!reply || reply->format != 8) return {};
  return output_reply_bytes(*reply);
}

size_t XDisplay::gamma_size(xcb_randr_crtc_t crtc) {
  Reply<xcb_randr_get_crtc_gamma_size_reply_t> reply(xcb_randr_get_crtc_gamma_size_reply(
      connection_, xcb_randr_get_crtc_gamma_size(connection_, crtc), nullptr));
  return reply ? reply->size : 0;
}

// The outputs each head shows, primary head first, then in the server's order: the order
// the root window's atoms are counted in.
std::vector<std::vector<xcb_randr_output_t>> XDisplay::heads() {
  Reply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
      connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
  std::vector<std::vector<xcb_randr_output_t>> heads;
  if (!reply) return heads;
  size_t primary = 0;
  for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply.get());
       it.rem; xcb_randr_monitor_info_next(&it)) {
    // There is one primary monitor at most.
    if (it.data->primary) primary = heads.size();
    heads.push_back(copied(xcb_randr_monitor_info_outputs(it.data),
                           static_cast<size_t>(xcb_randr_monitor_info_outputs_length(it.data))));
  }
  // Moved to the front by rotating rather than inserting there: the same order, and no
  // insert at the front for GCC 12 to warn falsely about.
  if (primary > 0)
    std::rotate(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(primary),
                heads.begin() + static_cast<std::ptrdiff_t>(primary) + 1);
  return heads;
}

std::vector<XOutput> XDisplay::outputs() {
  Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
      xcb_randr_get_screen_resources_current_reply(
          connection_, xcb_randr_get_screen_resources_current(connection_, root_), nullptr));
  if (!resources) return {};
  const xcb_randr_output_t *ids = xcb_randr_get_screen_resources_current_outputs(resources.get());
  const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
  const std::vector<std::vector<xcb_randr_output_t>> shown = heads();
  std::vector<XOutput> outputs;
  for (int i = 0; i < count; ++i) {
    Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        connection_, xcb_randr_get_output_info(connection_, ids[i], resources->config_timestamp),
        nullptr));
    if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED) continue;
    XOutput output{ids[i], output_name(*info), output_edid(ids[i]), info->crtc, 0, -1};
    if (output.crtc) output.gamma_size = gamma_size(output.crtc);
    for (size_t head = 0; head < shown.size() && output.head < 0; ++head)
      if (std::find(shown[head].begin(), shown[head].end(), output.id) != shown[head].end())
        output.head = static_cast<int>(head);
    outputs.push_back(std::move(output));
  }
  return outputs;
}

int XDisplay::head_count() {
  return std::max<int>(1, static_cast<int>(heads().size()));
}

bool XDisplay::write_property(bool on_output, uint32_t target, xcb_atom_t property, xcb_atom_t type,
                              const std::string &bytes) {
  size_t at = 0;
  do {
    const size_t part = std::min(kPropertyChunk, bytes.size() - at);
    const uint8_t mode = at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND;
    const auto length = static_cast<uint32_t>(part);
    const xcb_void_cookie_t cookie =
        on_output ? xcb_randr_change_output_property_checked(connection_, target, property, type, 8,
                                                             mode, length, bytes.data() + at)
                  : xcb_change_property_checked(connection_, mode, target, property, type, 8,
                                                length, bytes.data() + at);
    if (!succeeded(connection_, cookie)) return false;
    at += part;
  } while (at < bytes.size());
  return true;
}

bool XDisplay::set_output_profile(xcb_randr_output_t output,
                                  const std::optional<std::string> &bytes) {
  const xcb_atom_t property = atom("_ICC_PROFILE");
  if (property == XCB_ATOM_NONE) return false;
  if (!bytes) {
    // RandR answers the removal of a property the output does not have with BadName.
    Reply<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_randr_delete_output_property_checked(connection_, output, property)));
    return !error || error->error_code == XCB_NAME;
  }
  return write_property(true, output, property, XCB_ATOM_CARDINAL, *bytes);
}

std::optional<std::string> XDisplay::output_profile(xcb_randr_output_t output) {
  const xcb_atom_t property = atom("_ICC_PROFILE");
  Reply<xcb_randr_get_output_property_reply_t> reply(xcb_randr_get_output_property_reply(
      connection_,
      xcb_randr_get_output_property(connection_, output, property, XCB_ATOM_CARDINAL, 0,
                                    kWholeProperty, 0, 0),
      nullptr));
  if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 8) return std::nullopt;
  return output_reply_bytes(*reply);
}

bool XDisplay::set_root_property(const std::string &name, const std::optional<std::string> &bytes,
                                 bool text) {
  const xcb_atom_t property = atom(name);
  if (property == XCB_ATOM_NONE) return false;
  if (!bytes)
    return succeeded(connection_, xcb_delete_property_checked(connection_, root_, property));
  return write_property(false, root_, property, text ? XCB_ATOM_STRING : XCB_ATOM_CARDINAL, *bytes);
}

std::optional<std::string> XDisplay::root_property(const std::string &name) {
  const xcb_atom_t property = atom(name);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, root_, property, XCB_ATOM_ANY, 0, kWholeProperty), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  return reply_bytes(*reply);
}

std::vector<std::string> XDisplay::root_property_names(const std::string &prefix) {
  Reply<xcb_list_properties_reply_t> list(
      xcb_list_properties_reply(connection_, xcb_list_properties(connection_, root_), nullptr));
  if (!list) return {};
  const xcb_atom_t *atoms = xcb_list_properties_atoms(list.get());
  const int count = xcb_list_properties_atoms_length(list.get());
  // All names are asked for before the first answer is read: one round trip.
  std::vector<xcb_get_atom_name_cookie_t> cookies;
  cookies.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_atom_name(connection_, atoms[i]));
  std::vector<std::string> names;
  for (const xcb_get_atom_name_cookie_t cookie : cookies) {
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, nullptr));
    if (!reply) continue;
    std::string name(xcb_get_atom_name_name(reply.get()),
                     static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
    if (name.starts_with(prefix)) names.push_back(std::move(name));
  }
  return names;
}

bool XDisplay::set_gamma(xcb_randr_crtc_t crtc, const GammaRamps &ramps) {
  const auto size = static_cast<uint16_t>(ramps.red.size());
  return succeeded(connection_,
                   xcb_randr_set_crtc_gamma_checked(connection_, crtc, size, ramps.red.data(),
                                                    ramps.green.data(), ramps.blue.data()));
}

std::optional<GammaRamps> XDisplay::gamma(xcb_randr_crtc_t crtc) {
  Reply<xcb_randr_get_crtc_gamma_reply_t> reply(xcb_randr_get_crtc_gamma_reply(
      connection_, xcb_randr_get_crtc_gamma(connection_, crtc), nullptr));
  if (!reply) return std::nullopt;
  const size_t size = reply->size;
  return GammaRamps{copied(xcb_randr_get_crtc_gamma_red(reply.get()), size),
                    copied(xcb_randr_get_crtc_gamma_green(reply.get()), size),
                    copied(xcb_randr_get_crtc_gamma_blue(reply.get()), size)};
}

void XDisplay::watch_changes() {
  xcb_randr_select_input(connection_, root_,
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                             XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  // A head added or removed (RandR 1.5's SetMonitor, DeleteMonitor) sends no RandR notice,
  // only the root window's ConfigureNotify.
  const uint32_t root_events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &root_events);
  xcb_flush(connection_);
}

void XDisplay::drop_notices() {
  // A round trip first, so that every notice the server sent before it is queued.
  Reply<xcb_get_input_focus_reply_t> sync(
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) std::free(event);
}

bool XDisplay::wait_for_change(const sigset_t &wait_mask, int settle_ms) {
  pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
  bool changed = false;
  while (!changed) {
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
      const uint8_t type = event->response_type & 0x7F;
      changed = changed || type == randr_event_base_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                type == randr_event_base_ + XCB_RANDR_NOTIFY || type == XCB_CONFIGURE_NOTIFY;
      std::free(event);
    }
    if (xcb_connection_has_error(connection_)) return false;
    if (changed) break;
    if (ppoll(&descriptor, 1, nullptr, &wait_mask) < 0) return false;
  }
  // A change comes as a burst of notices (the screen, each CRTC, each output): it is taken
  // whole before anything is applied.
  const timespec settle{settle_ms / 1000, (settle_ms % 1000) * 1000000L};
  for (;;) {
    const int ready = ppoll(&descriptor, 1, &settle, &wait_mask);
    if (ready < 0) return false;
    if (ready == 0) return true;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) std::free(event);
    if (xcb_connection_has_error(connection_)) return false;
  }
}

}  // namespace tintora::cli::x11
