// Compiled as C++: the header's declarations have C linkage and no C-only constructs.
#include <tintora.h>

int header_cxx_uses_types() {
  tintoraConfig_s config{tintoraObjectConfig, nullptr, nullptr, nullptr};
  auto *split = &tintoraStringSplit;
  (void)split;
  return config.type;
}
