// The commands that change devices: set, unset, remove. Each names its device again under
// the database's lock, in the file as it is then.
#include <vector>

#include "commands.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "tree_edit.hh"

namespace tintora::cli {
namespace {

// One KEY=TEXT or KEY:=JSON of set, its value already made.
struct Assignment {
  std::string key;
  unique_jtree value;
};

// Reads the pairs of set; throws UsageError for a word that is no pair or a value after :=
// that is no JSON.
std::vector<Assignment> read_assignments(const std::vector<std::string_view> &words) {
  std::vector<Assignment> assignments;
  for (const std::string_view word : words) {
    const std::string text(word);
    const size_t equals = word.find('=');
    const bool json = equals != std::string_view::npos && equals > 0 && word[equals - 1] == ':';
    const size_t key_end = json ? equals - 1 : equals;
    if (equals == std::string_view::npos || key_end == 0)
      throw UsageError{format_text(_("'%s' is neither KEY=TEXT nor KEY:=JSON"), text.c_str())};
    const std::string value(word.substr(equals + 1));
    unique_jtree node;
    if (json) {
      std::string problem;
      node.reset(parse_document(value.c_str(), problem));
      if (!node)
        throw UsageError{format_text(_("the value of '%s' is no JSON value (%s)"), text.c_str(),
                                     problem.c_str())};
    } else {
      node = string_node(value);
      if (!node) throw std::bad_alloc();
    }
    assignments.push_back({std::string(word.substr(0, key_end)), std::move(node)});
  }
  return assignments;
}

// The device the command line names, in the database as read under the lock; NULL after a
// message when there is none or it is no object. *position receives its position.
tintoraJValue *device_object(Run &run, Database &database, const Arguments &arguments,
                             DeviceChoice &choice) {
  const std::optional<DeviceChoice> chosen = choose_device(run, database, arguments);
  if (!chosen) return nullptr;
  choice = *chosen;
  tintoraJValue *device = database.device(choice.position)->node;
  if (device->type != tintoraJTypeObject) {
    fail(format_text(_("device %d is no JSON object and holds no members"), choice.position));
    return nullptr;
  }
  return device;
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
    std::vector<Assignment> assignments = read_assignments(after_device(arguments, choice));
    if (assignments.empty()) throw UsageError{_("nothing to set: give KEY=TEXT or KEY:=JSON")};
    for (Assignment &assignment : assignments)
      if (!set_member(*device, assignment.key, std::move(assignment.value))) throw std::bad_alloc();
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
    const std::optional<DeviceChoice> choice = choose_device(run, database, arguments);
    if (!choice) return Edit::kFail;
    arguments.expect_operands(choice->operands_used, choice->operands_used);
    const DeviceSlot slot = *database.device(choice->position);
    remove_element(*slot.array, slot.index);
    removed = format_text(_("removed device %d (%s)"), choice->position, slot.device_class);
    return Edit::kWrite;
  });
  if (exit_code == kExitOk) note(removed);
  return exit_code;
}

}  // namespace tintora::cli
