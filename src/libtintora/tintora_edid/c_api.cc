// The exported function of the EDID decoder: argument checks, the call into C++, the record
// handed over in the caller's allocator, and no exception past the C edge.
#include <cstdio>
#include <span>

#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "internal/i18n.hh"
#include "tintora.h"
#include "tintora_edid/edid.hh"

namespace {

namespace edid = tintora::edid;

// Fails with a translated reason in the caller's buffer, when one is given.
int fail(const char *reason, char *error_buffer, size_t error_buffer_size) {
  if (error_buffer && error_buffer_size)
    std::snprintf(error_buffer, error_buffer_size, "%s", _(reason));
  return 1;
}

}  // namespace

extern "C" {

int tintoraEdidToJSON(const void *edid, size_t size, tintoraAlloc_f alloc, char **json,
                      char *error_buffer, size_t error_buffer_size) {
  const char *out_of_memory = N_("out of memory");
  const int status = tintora::guarded(-1, [&] {
    if (!json) return fail(N_("no address for the JSON text"), error_buffer, error_buffer_size);
    *json = nullptr;
    const char *reason = nullptr;
    const auto record = edid::decode(edid::edid_bytes(edid, size), &reason);
    if (!record) return fail(reason, error_buffer, error_buffer_size);
    *json = tintora::copy_text(edid::record_json(*record), alloc);
    return *json ? 0 : fail(out_of_memory, error_buffer, error_buffer_size);
  });
  return status < 0 ? fail(out_of_memory, error_buffer, error_buffer_size) : status;
}

int tintoraEdidIsRealSerial(const char *serial) {
  if (!serial) return 0;
  return tintora::guarded(0, [&] { return edid::is_placeholder_serial_text(serial) ? 0 : 1; });
}

}  // extern "C"
