// The commands that change devices: set, unset, remove, add. Each names its device again under
// the database's lock, in the file as it is then, and changes it through the library's device
// edits, which keep every other member and every value's JSON type.
#include <cstdio>
#include <vector>

#include "commands.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "pairs.hh"

namespace tintora::cli {
namespace {

// The device the command line names, in the database as read under the lock, when it is an
// object to change; none after a message when there is none or it is not an object.
std::optional<DeviceChoice> object_device(Run &run, Database &database,
                                          const Arguments &arguments) {
  const std::optional<DeviceChoice> chosen = choose_device(run, database, arguments);
  if (!chosen || !member_holder(database, chosen->position)) return std::nullopt;
  return chosen;
}

// The operands after the device's N (when it was given by N or KEY=VALUE).
std::vector<std::string_view> after_device(const Arguments &arguments, const DeviceChoice &choice) {
  const auto &operands = arguments.operands();
  return {operands.begin() + static_cast<std::ptrdiff_t>(choice.operands_used), operands.end()};
}

std::vector<Pair> read_pairs(const std::vector<std::string_view> &words) {
  std::vector<Pair> pairs;
  pairs.reserve(words.size());
  for (const std::string_view word : words) pairs.push_back(read_pair(word));
  return pairs;
}

// Sets the pairs on the object device at position, later pairs of one key over earlier ones.
// The library refuses only what was checked before, or when memory runs out.
void set_pairs(Database &database, int position, const std::vector<Pair> &pairs) {
  for (const Pair &pair : pairs)
    if (tintoraConfig_DeviceSet(database.config(), nullptr, position, pair.key.c_str(),
                                pair.value_json.c_str()) != 0)
      throw std::bad_alloc();
}

}  // namespace

int set_command(Run &run, const Arguments &arguments) {
  return edit_database(run, [&](Database &database) {
    const std::optional<DeviceChoice> choice = object_device(run, database, arguments);
    if (!choice) return Edit::kFail;
    const std::vector<Pair> pairs = read_pairs(after_device(arguments, *choice));
    if (pairs.empty()) throw UsageError{_("nothing to set: give KEY=TEXT or KEY:=JSON")};
    set_pairs(database, choice->position, pairs);
    return Edit::kWrite;
  });
}

int unset_command(Run &run, const Arguments &arguments) {
  return edit_database(run, [&](Database &database) {
    const std::optional<DeviceChoice> choice = object_device(run, database, arguments);
    if (!choice) return Edit::kFail;
    const std::vector<std::string_view> keys = after_device(arguments, *choice);
    if (keys.empty()) throw UsageError{_("nothing to unset: give the KEYs to remove")};
    // A refused removal fails the edit, and then nothing is written: all keys or none go.
    for (const std::string_view key : keys) {
      const std::string text(key);
      if (tintoraConfig_DeviceSet(database.config(), nullptr, choice->position, text.c_str(),
                                  nullptr) != 0) {
        fail(format_text(_("device %d has no member %s; nothing was removed"), choice->position,
                         text.c_str()));
        return Edit::kFail;
      }
    }
    return Edit::kWrite;
  });
}

int remove_command(Run &run, const Arguments &arguments) {
  std::string removed;
  const int exit_code = edit_database(run, [&](Database &database) {
    const std::optional<DeviceChoice> choice = choose_device(run, database, arguments, 0);
    if (!choice) return Edit::kFail;
    const char *device_class = database.device(choice->position)->device_class;
    if (tintoraConfig_DeviceRemove(database.config(), nullptr, choice->position) != 0)
      return Edit::kFail;
    removed = format_text(_("removed device %d (%s)"), choice->position, device_class);
    return Edit::kWrite;
  });
  if (exit_code == kExitOk) note(removed);
  return exit_code;
}

int add_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(1, std::nullopt);
  const std::string device_class = known_class(arguments.operands().front());
  const std::vector<Pair> pairs =
      read_pairs({arguments.operands().begin() + 1, arguments.operands().end()});
  if (pairs.empty()) throw UsageError{_("nothing to add: give KEY=TEXT or KEY:=JSON")};
  int added = -1;
  const int exit_code = edit_database(run, [&](Database &database) {
    added = tintoraConfig_DeviceAdd(database.config(), nullptr, device_class.c_str(), "{}");
    if (added < 0) {
      fail(format_text(_("cannot add a device to %s"), database.path().c_str()));
      return Edit::kFail;
    }
    set_pairs(database, added, pairs);
    return Edit::kWrite;
  });
  if (exit_code == kExitOk) std::printf("%d\n", added);
  return exit_code;
}

}  // namespace tintora::cli
