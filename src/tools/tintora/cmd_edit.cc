// The commands that change devices: set, unset, remove. Each names its device again under
// the database's lock, in the file as it is then.
#include <vector>

#include "commands.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "pairs.hh"
#include "tree_edit.hh"

namespace tintora::cli {
namespace {

// The device the command line names, in the database as read under the lock, as an object
// to change; NULL after a message when there is none or it is not an object.
tintoraJValue *device_object(Run &run, Database &database, const Arguments &arguments,
                             DeviceChoice &choice) {
  const std::optional<DeviceChoice> chosen = choose_device(run, database, arguments);
  if (!chosen) return nullptr;
  choice = *chosen;
  return member_holder(database, choice.position);
}

// The operands after the device's N (when it was given by N).
std::vector<std::string_view> after_device(const Arguments &arguments, const DeviceChoice &choice) {
  const auto &operands = arguments.operands();
  return {operands.begin() + static_cast<std::ptrdiff_t>(choice.operands_used), operands.end()};
}

}  // namespace

int set_command(Run &run, const Arguments &arguments) {
  return edit_database(run, [&](Database &database) {
    DeviceChoice choice;
    tintoraJValue *device = device_object(run, database, arguments, choice);
    if (!device) return Edit::kFail;
    std::vector<Pair> pairs;
    for (const std::string_view word : after_device(arguments, choice))
      pairs.push_back(read_pair(word));
    if (pairs.empty()) throw UsageError{_("nothing to set: give KEY=TEXT or KEY:=JSON")};
    for (Pair &pair : pairs)
      if (!set_member(*device, pair.key, std::move(pair.value))) throw std::bad_alloc();
    return Edit::kWrite;
  });
}

int unset_command(Run &run, const Arguments &arguments) {
  return edit_database(run, [&](Database &database) {
    DeviceChoice choice;
    tintoraJValue *device = device_object(run, database, arguments, choice);
    if (!device) return Edit::kFail;
    const std::vector<std::string_view> keys = after_device(arguments, choice);
    if (keys.empty()) throw UsageError{_("nothing to unset: give the KEYs to remove")};
    for (const std::string_view key : keys) {
      if (!find_member(*device, key)) {
        const std::string text(key);
        fail(format_text(_("device %d has no member %s; nothing was removed"), choice.position,
                         text.c_str()));
        return Edit::kFail;
      }
    }
    for (const std::string_view key : keys) remove_members(*device, key);
    return Edit::kWrite;
  });
}

int remove_command(Run &run, const Arguments &arguments) {
  std::string removed;
  const int exit_code = edit_database(run, [&](Database &database) {
    const std::optional<DeviceChoice> choice = choose_device(run, database, arguments, 0);
    if (!choice) return Edit::kFail;
    const DeviceSlot slot = *database.device(choice->position);
    remove_element(*slot.array, slot.index);
    removed = format_text(_("removed device %d (%s)"), choice->position, slot.device_class);
    return Edit::kWrite;
  });
  if (exit_code == kExitOk) note(removed);
  return exit_code;
}

}  // namespace tintora::cli
