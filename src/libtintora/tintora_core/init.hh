// Library start-up: the version and what tintoraInit() sets up.
#pragma once

#include "tintora_build_config.h"

namespace tintora::init {

// The library's version number (100 for 0.1.0, 200 for 0.2.0).
inline constexpr int kVersion = TINTORA_VERSION_NUMBER;

// Reads the debug level from TN_DEBUG (every call) and, the first time, binds the translation
// catalogue of the text domain. Returns tintora_i18n_init (1).
int initialise();

}  // namespace tintora::init
