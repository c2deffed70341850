// Library start-up: the version and what tintoraInit() sets up.
#pragma once

namespace tintora::init {

// The library's version number (100 for 0.1.0).
inline constexpr int kVersion = 100;

// Reads the debug level from TN_DEBUG (every call) and, the first time, binds the translation
// catalogue of the text domain. Returns tintora_i18n_init (1).
int initialise();

}  // namespace tintora::init
