// Registering connected displays as monitor devices: the one rule by which a display keeps,
// takes over or adds the device it is registered as, telling identical panels apart by their
// connector.
#pragma once

#include <cstddef>
#include <span>

#include "tintora.h"

namespace tintora::config {

// A display to register: its EDID and the connector it is connected to (NULL: not known).
struct DisplayToRegister {
  const void *edid = nullptr;
  size_t size = 0;
  const char *connector = nullptr;
};

// What became of one display: its device position and a tintoraDISPLAY_* outcome.
struct RegisteredDisplay {
  int position = -1;
  int outcome = tintoraDISPLAY_UNDECODED;
};

// Registers the displays as tintoraConfig_RegisterDisplays() describes, filling results (one
// for each display) and, when moved_from is given, *moved_from with the block of old
// connectors made with alloc. The number of devices added or changed; -1 after a warning when
// a device cannot be added or memory runs out, the document's devices then as they were and
// the results untouched.
int register_displays(tintoraConfig_s &config, const char **classes,
                      std::span<const DisplayToRegister> displays,
                      std::span<RegisteredDisplay> results, char ***moved_from,
                      tintoraAlloc_f alloc);

}  // namespace tintora::config
