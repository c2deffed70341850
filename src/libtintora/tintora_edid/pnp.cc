// Manufacturer names of the PNP ID registry, compiled in from hwdata's pnp.ids when the
// library is built, so that a record names its manufacturer the same way on every machine
// and nothing is read at run time.
#include <algorithm>
#include <cstring>
#include <span>

#include "tintora_edid/edid.hh"

namespace tintora::edid {
namespace {

struct PnpEntry {
  char id[4];
  const char *name;
};

// Sorted by ID; the last entry only ends the list (an empty registry still gives a table).
constexpr PnpEntry kPnpTable[] = {
#include "pnp_ids.inc"
    {"", nullptr}};

std::span<const PnpEntry> entries() {
  return std::span(kPnpTable).first(std::size(kPnpTable) - 1);
}

}  // namespace

std::string_view pnp_name(std::string_view id) {
  if (id.size() != 3) return {};
  const auto table = entries();
  const auto found = std::lower_bound(table.begin(), table.end(), id,
                                      [](const PnpEntry &entry, std::string_view key) {
                                        return std::string_view(entry.id, 3) < key;
                                      });
  if (found == table.end() || std::string_view(found->id, 3) != id) return {};
  return found->name;
}

size_t pnp_entry_count() {
  return entries().size();
}

}  // namespace tintora::edid
