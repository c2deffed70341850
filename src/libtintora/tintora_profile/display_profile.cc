// The profile of a display. A user who registered a monitor without giving it a profile
// still gets the one the administrator set up for that display in the system's database,
// so a device of the user's counts only when it names a profile.
#include "display_profile.hh"

#include <vector>

#include "internal/handles.hh"
#include "profile_path.hh"
#include "tintora.h"
#include "tintora_config/device_document.hh"
#include "tintora_config/device_find.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_db/db.hh"

namespace tintora::profile {
namespace {

constexpr const char *kFunction = "tintoraDisplayProfilePath";

// The scopes whose databases are asked, in their order.
std::vector<int> database_scopes(int scope) {
  std::vector<int> scopes;
  if (scope == tintoraSCOPE_ALL || (scope & tintoraSCOPE_USER)) scopes.push_back(tintoraSCOPE_USER);
  if (scope == tintoraSCOPE_ALL || (scope & tintoraSCOPE_SYSTEM))
    scopes.push_back(tintoraSCOPE_SYSTEM);
  return scopes;
}

// The document of a scope's database file; NULL when it cannot be located, is missing or
// cannot be read or parsed.
unique_config read_database(int scope) {
  const std::optional<std::string> path = db::locate_database(scope, kFunction);
  return path ? db::load_database_file(*path) : nullptr;
}

// The profile_name of the device registered in config for the display of the identity; none
// when there is no such device or its profile_name is missing, empty or not a text.
std::optional<std::string> registered_profile_name(const tintoraConfig_s &config,
                                                   const std::vector<config::MemberMatch> &identity,
                                                   const char *connector) {
  tintoraJValue *device_node = config::find_device_node(config);
  if (!device_node) return std::nullopt;
  const int position = config::find_display(*device_node, nullptr, identity, connector);
  if (position < 0) return std::nullopt;
  const config::DeviceSlot slot = config::locate_device(*device_node, nullptr, position);
  const tintoraJValue *name = jpath::find_member(*slot.device, "profile_name");
  if (!name || name->type != tintoraJTypeString || !name->u.text || !*name->u.text)
    return std::nullopt;
  return std::string(name->u.text);
}

}  // namespace

std::optional<std::string> display_profile_path(const void *edid, size_t size,
                                                const char *connector, int scope) {
  const auto identity = config::identity_match(edid, size, nullptr, kFunction);
  if (!identity) return std::nullopt;
  for (const int database_scope : database_scopes(scope)) {
    const unique_config config = read_database(database_scope);
    if (!config) continue;
    const auto name = registered_profile_name(*config, *identity, connector);
    if (name) return profile_path(*name, scope);
  }
  return std::nullopt;
}

}  // namespace tintora::profile
