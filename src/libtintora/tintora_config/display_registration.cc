// Registering displays as monitor devices. Every display is placed first, with the document
// only read; then whatever can fail (the old connectors' copies, the new nodes, the new devices,
// the new members) is done, and undone again should a step fail; last come the steps that
// cannot fail, so that the devices are as they were whenever the registration is refused.
#include "tintora_config/display_registration.hh"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "internal/alloc.hh"
#include "internal/device_database.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/jtree_nodes.hh"
#include "internal/json_text.hh"
#include "internal/report.hh"
#include "tintora_config/device_document.hh"
#include "tintora_config/device_edit.hh"
#include "tintora_config/device_find.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_edid/edid.hh"

namespace tintora::config {
namespace {

constexpr const char kFunction[] = "tintoraConfig_RegisterDisplays";
// The member that records the connector a monitor was registered at.
constexpr const char kConnector[] = "connector";
constexpr const char kMonitorClass[] = "monitor";

// A display as the first pass finds it: its identity, the record a new device is made of, and
// the device it is registered as (none yet: a new device is to be added).
struct Placement {
  bool decoded = false;
  std::vector<MemberMatch> identity;
  std::string record;
  int outcome = tintoraDISPLAY_UNDECODED;
  tintoraJValue *device = nullptr;
  int position = -1;  // the device's position before the call added any
  int added_by = -1;  // for a display without connector: the display whose new device it is
  size_t identity_index = SIZE_MAX;  // its identity's entry in the candidates (none: SIZE_MAX)
};

// The identity as one text, to find the displays of one identity among those this call adds.
std::string identity_key(const std::vector<MemberMatch> &identity) {
  std::string key;
  for (const MemberMatch &member : identity) key += member.key + '\0' + member.form + '\0';
  return key;
}

// The text of a device's first connector member when it is a string; NULL otherwise.
const char *connector_of(const tintoraJValue &device) {
  const tintoraJValue *member = jpath::find_member(device, kConnector);
  return member && member->type == tintoraJTypeString ? member->u.text : nullptr;
}

// The record of a new device for the display: the EDID's, with its connector when known.
std::string new_device_text(const edid::Record &record, const char *connector) {
  std::string text = edid::record_json(record);
  if (!connector) return text;
  text.pop_back();  // the record's closing brace
  text += ",\"connector\":";
  append_json_string(text, connector);
  text += '}';
  return text;
}

class Registration {
 public:
  Registration(tintoraConfig_s &config, const char **classes,
               std::span<const DisplayToRegister> displays)
      : config_(config),
        classes_(classes),
        displays_(displays),
        device_node_(find_device_node(config)),
        placements_(displays.size()) {}

  // Places every display, reading the document only.
  void place() {
    for (size_t i = 0; i < displays_.size(); ++i) decode(i);
    find_candidates();
    for (size_t i = 0; i < displays_.size(); ++i)
      if (displays_[i].connector) keep_device_at_connector(i);
    for (size_t i = 0; i < displays_.size(); ++i)
      if (displays_[i].connector && placements_[i].decoded && !placements_[i].device)
        take_over_or_add(i);
    for (size_t i = 0; i < displays_.size(); ++i)
      if (!displays_[i].connector && placements_[i].decoded) find_or_add(i);
  }

  // Changes the document as placed and fills results; -1 (the devices as they were) when a
  // step fails.
  int apply(std::span<RegisteredDisplay> results, char ***moved_from, tintoraAlloc_f alloc);

 private:
  void decode(size_t i) {
    const DisplayToRegister &display = displays_[i];
    const char *reason = nullptr;
    const auto record = edid::decode(edid::edid_bytes(display.edid, display.size), &reason);
    if (!record) {
      TN_REPORT_AS(tintoraLevelWarning, &config_, kFunction, "%s", _(reason));
      return;
    }
    Placement &placement = placements_[i];
    placement.decoded = true;
    for (auto &[key, text] : edid::identity(*record))
      placement.identity.push_back({std::string(key), true, std::move(text)});
    placement.record = new_device_text(*record, display.connector);
  }

  // The devices of each identity among the displays, in order, found in one pass over the
  // document: the placing steps below only look among them.
  void find_candidates() {
    if (!device_node_) return;
    std::unordered_map<std::string, size_t> identity_index;
    std::vector<std::vector<MemberMatch>> identities;
    for (Placement &placement : placements_) {
      if (!placement.decoded) continue;
      const auto [entry, fresh] =
          identity_index.try_emplace(identity_key(placement.identity), identities.size());
      if (fresh) identities.push_back(placement.identity);
      placement.identity_index = entry->second;
    }
    candidates_ = find_devices_holding(*device_node_, classes_, identities);
  }

  const std::vector<int> &candidates_of(const Placement &placement) const {
    static const std::vector<int> none;
    return placement.identity_index < candidates_.size() ? candidates_[placement.identity_index]
                                                         : none;
  }

  void keep_device_at_connector(size_t i) {
    Placement &placement = placements_[i];
    if (!placement.decoded) return;
    const std::vector<MemberMatch> at_connector = {{kConnector, true, displays_[i].connector}};
    for (const int position : candidates_of(placement)) {
      if (holds_all(device_at(position), at_connector)) {
        settle(placement, position, tintoraDISPLAY_KEPT);
        return;
      }
    }
  }

  // The first device of the identity that no display of this call keeps takes the display, or
  // the display becomes a new device.
  void take_over_or_add(size_t i) {
    Placement &placement = placements_[i];
    for (const int position : candidates_of(placement)) {
      if (!kept_.contains(device_at(position))) {
        settle(placement, position, tintoraDISPLAY_MOVED);
        return;
      }
    }
    add(i);
  }

  // A display without connector claims nothing: it is the first device of its identity, one
  // this call adds for another display, or a new device.
  void find_or_add(size_t i) {
    Placement &placement = placements_[i];
    const std::vector<int> &candidates = candidates_of(placement);
    if (!candidates.empty()) {
      const int position = candidates.front();
      placement.device = device_at(position);
      placement.position = position;
      placement.outcome = tintoraDISPLAY_KEPT;
      return;
    }
    const auto added = added_for_.find(identity_key(placement.identity));
    if (added != added_for_.end()) {
      placement.added_by = static_cast<int>(added->second);
      placement.outcome = tintoraDISPLAY_KEPT;
      return;
    }
    add(i);
  }

  void settle(Placement &placement, int position, int outcome) {
    placement.device = device_at(position);
    placement.position = position;
    placement.outcome = outcome;
    kept_.insert(placement.device);
  }

  void add(size_t i) {
    placements_[i].outcome = tintoraDISPLAY_ADDED;
    added_for_.emplace(identity_key(placements_[i].identity), i);
  }

  tintoraJValue *device_at(int position) const {
    const DevicePlace place = locate_place(*device_node_, classes_, position);
    return place.array ? child_at(*place.array, place.index) : nullptr;
  }

  bool add_devices(std::vector<int> &added_at);

  tintoraConfig_s &config_;
  const char **classes_;
  std::span<const DisplayToRegister> displays_;
  tintoraJValue *device_node_;
  std::vector<Placement> placements_;
  std::vector<std::vector<int>> candidates_;           // the devices of each identity, in order
  std::unordered_set<const tintoraJValue *> kept_;     // the devices displays have taken
  std::unordered_map<std::string, size_t> added_for_;  // identity: the first display added
};

bool Registration::add_devices(std::vector<int> &added_at) {
  for (const Placement &placement : placements_) {
    if (placement.outcome != tintoraDISPLAY_ADDED) continue;
    const int position =
        add_device(config_, classes_, kMonitorClass, placement.record.c_str(), kFunction);
    if (position < 0) return false;
    added_at.push_back(position);
  }
  return true;
}

// The member the first device added makes where the document lacks the chain to the monitor
// array: the object it joins and its key; none when the array is there (or a device cannot be
// added at all).
struct MadeMember {
  tintoraJValue *object = nullptr;
  const char *key = nullptr;
};

MadeMember member_to_make(const tintoraConfig_s &config) {
  tintoraJValue *node = config.quor;
  for (size_t level = 0;; ++level) {
    if (!node || node->type != tintoraJTypeObject) return {};
    const char *key = kDeviceChain[level] ? kDeviceChain[level] : kMonitorClass;
    tintoraJValue *child = jpath::find_member(*node, key);
    if (!child) return {node, key};
    if (!kDeviceChain[level]) return {};
    node = child;
  }
}

// What a failed registration leaves to undo: the devices added (with the members made to hold
// them) and the connector members added, each undone without asking for memory.
struct Undo {
  tintoraConfig_s &config;
  const char **classes;
  MadeMember made;
  std::vector<int> added_at;
  std::vector<tintoraJValue *> connectors_added;
  bool done = false;

  ~Undo() {
    if (done) return;
    for (tintoraJValue *device : connectors_added) jpath::remove_members(*device, kConnector);
    for (auto position = added_at.rbegin(); position != added_at.rend(); ++position)
      remove_device(config, classes, *position);
    if (!added_at.empty() && made.object) jpath::remove_members(*made.object, made.key);
  }
};

// One block from alloc: an entry for each display, the old connector of a moved display or
// NULL, followed by the texts the entries point to. NULL when no display moved from a named
// connector, or when memory runs out (then failed is set).
char **moved_from_block(std::span<const char *const> old_connectors, tintoraAlloc_f alloc,
                        bool &failed) {
  size_t texts = 0;
  for (const char *text : old_connectors)
    if (text) texts += std::strlen(text) + 1;
  if (!texts) return nullptr;
  const size_t entries = old_connectors.size() * sizeof(char *);
  auto *block = static_cast<char **>(or_malloc(alloc)(entries + texts));
  if (!block) {
    failed = true;
    return nullptr;
  }
  char *next = reinterpret_cast<char *>(block) + entries;
  for (size_t i = 0; i < old_connectors.size(); ++i) {
    block[i] = nullptr;
    if (!old_connectors[i]) continue;
    const size_t length = std::strlen(old_connectors[i]) + 1;
    std::memcpy(next, old_connectors[i], length);
    block[i] = next;
    next += length;
  }
  return block;
}

void out_of_memory(const tintoraConfig_s &config) {
  TN_REPORT_AS(tintoraLevelWarning, &config, kFunction, "%s", _("out of memory"));
}

}  // namespace

int Registration::apply(std::span<RegisteredDisplay> results, char ***moved_from,
                        tintoraAlloc_f alloc) {
  // Where the monitors end before any is added: the devices from there on move down by one
  // for each device added.
  const std::optional<size_t> monitors_from =
      device_node_ ? first_position_of(*device_node_, classes_, kMonitorClass) : std::nullopt;
  const tintoraJValue *monitors =
      device_node_ ? class_array(*device_node_, kMonitorClass) : nullptr;
  const size_t monitors_end =
      monitors_from ? *monitors_from + (monitors ? monitors->u.array.count : 0) : SIZE_MAX;

  // The connector each moved display's device gets, and the one it had.
  std::vector<unique_jtree> new_connectors(placements_.size());
  std::vector<const char *> old_connectors(placements_.size(), nullptr);
  for (size_t i = 0; i < placements_.size(); ++i) {
    if (placements_[i].outcome != tintoraDISPLAY_MOVED) continue;
    new_connectors[i] = zero_filled_node();
    if (!new_connectors[i] || !jpath::assign_string(*new_connectors[i], displays_[i].connector)) {
      out_of_memory(config_);
      return -1;
    }
    old_connectors[i] = connector_of(*placements_[i].device);
  }

  std::vector<int> added_position(placements_.size(), -1);
  Undo undo{config_, classes_, member_to_make(config_), {}, {}};
  // Room for every entry, so that nothing asks for memory once the devices are added.
  undo.added_at.reserve(placements_.size());
  undo.connectors_added.reserve(placements_.size());
  if (!add_devices(undo.added_at)) return -1;
  for (size_t i = 0; i < placements_.size(); ++i) {
    tintoraJValue *device = placements_[i].device;
    if (!new_connectors[i] || jpath::find_member_index(*device, kConnector)) continue;
    if (!jpath::add_member(*device, kConnector, new_connectors[i].get())) {
      out_of_memory(config_);
      return -1;
    }
    (void)new_connectors[i].release();  // the device owns it now
    undo.connectors_added.push_back(device);
  }
  bool failed = false;
  char **block = moved_from ? moved_from_block(old_connectors, alloc, failed) : nullptr;
  if (failed) {
    out_of_memory(config_);
    return -1;
  }
  undo.done = true;

  // The steps that cannot fail: the connectors replaced, the results.
  int changed = static_cast<int>(undo.added_at.size());
  for (size_t i = 0; i < placements_.size(); ++i) {
    if (placements_[i].outcome == tintoraDISPLAY_MOVED) ++changed;
    if (!new_connectors[i]) continue;
    tintoraJValue *device = placements_[i].device;
    tintoraJValue *&slot = device->u.object.values[*jpath::find_member_index(*device, kConnector)];
    jtree::free_tree(slot);
    slot = new_connectors[i].release();
  }
  size_t next_added = 0;
  for (size_t i = 0; i < placements_.size(); ++i) {
    const Placement &placement = placements_[i];
    int position = placement.position;
    if (placement.outcome == tintoraDISPLAY_ADDED) {
      position = added_position[i] = undo.added_at[next_added++];
    } else if (placement.added_by >= 0) {
      position = added_position[static_cast<size_t>(placement.added_by)];
    } else if (position >= 0 && static_cast<size_t>(position) >= monitors_end) {
      position += static_cast<int>(undo.added_at.size());
    }
    results[i] = {position, placement.outcome};
  }
  if (moved_from) *moved_from = block;
  return changed;
}

int register_displays(tintoraConfig_s &config, const char **classes,
                      std::span<const DisplayToRegister> displays,
                      std::span<RegisteredDisplay> results, char ***moved_from,
                      tintoraAlloc_f alloc) {
  Registration registration(config, classes, displays);
  registration.place();
  return registration.apply(results, moved_from, alloc);
}

}  // namespace tintora::config
