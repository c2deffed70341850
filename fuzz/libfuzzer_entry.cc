// The libFuzzer entry point of one target; TINTORA_FUZZ_ENTRY names its entry function.
#include "fuzz_targets.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return tintora::fuzz::TINTORA_FUZZ_ENTRY(data, size);
}
