// The X server as `tintora apply` and `verify` see it, through xcb and its RandR extension
// (1.2 or later; heads are counted with RandR 1.5's monitors where the server has them): the
// connected outputs with their EDID and CRTC, their gamma ramps, and the window properties that
// colour-managed programs read a display's profile from.
#pragma once

#include <signal.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calibration.hh"

namespace tintora::cli::x11 {

struct XOutput {
  xcb_randr_output_t id = 0;
  std::string name;  // RandR's name ("DisplayPort-0"), not always the kernel's ("DP-1")
  std::string edid;  // its EDID property, empty when it has none
  xcb_randr_crtc_t crtc = 0;
  size_t gamma_size = 0;  // entries of the CRTC's ramps; 0 without a CRTC
  int head = -1;          // the monitor that shows it, in the root window's numbering; -1: none
};

class XDisplay {
 public:
  // Connects to the display name (NULL: $DISPLAY). None, with the reason in problem, when the
  // server cannot be reached or has no RandR 1.2.
  static std::unique_ptr<XDisplay> connect(const char *name, std::string &problem);
  ~XDisplay();
  XDisplay(const XDisplay &) = delete;
  XDisplay &operator=(const XDisplay &) = delete;

  // The connected outputs of the first screen, in RandR's order.
  std::vector<XOutput> outputs();
  // How many heads the root window's atoms count (at least 1).
  int head_count();

  // An output's _ICC_PROFILE property: set to bytes, or removed when bytes is none.
  bool set_output_profile(xcb_randr_output_t output, const std::optional<std::string> &bytes);
  std::optional<std::string> output_profile(xcb_randr_output_t output);

  // A property of the root window (type CARDINAL format 8, or STRING when text is true):
  // set, removed (none), read.
  bool set_root_property(const std::string &name, const std::optional<std::string> &bytes,
                         bool text = false);
  std::optional<std::string> root_property(const std::string &name);
  // The names of the root window's properties that begin with prefix.
  std::vector<std::string> root_property_names(const std::string &prefix);

  bool set_gamma(xcb_randr_crtc_t crtc, const GammaRamps &ramps);
  std::optional<GammaRamps> gamma(xcb_randr_crtc_t crtc);

  // Asks for the notices of changed outputs, CRTCs, screens and heads.
  void watch_changes();
  // Waits for such a notice, then takes every notice that follows within settle_ms, with the
  // signal mask wait_mask while it waits. False when a signal interrupted the wait or the
  // connection broke.
  bool wait_for_change(const sigset_t &wait_mask, int settle_ms);
  // Drops the notices that are queued (such as those the run's own changes caused).
  void drop_notices();

 private:
  XDisplay(xcb_connection_t *connection, xcb_window_t root);
  xcb_atom_t atom(const std::string &name);
  std::string output_name(const xcb_randr_get_output_info_reply_t &info);
  std::string output_edid(xcb_randr_output_t output);
  size_t gamma_size(xcb_randr_crtc_t crtc);
  std::vector<std::vector<xcb_randr_output_t>> heads();
  bool write_property(bool on_output, uint32_t target, xcb_atom_t property, xcb_atom_t type,
                      const std::string &bytes);

  xcb_connection_t *connection_;
  xcb_window_t root_;
  uint8_t randr_event_base_ = 0;
};

}  // namespace tintora::cli::x11
