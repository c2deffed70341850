// Registering displays as monitor devices: identical panels, moved monitors, devices
// registered before connectors were recorded, placeholder serials, refusals.
#include <cstdlib>
#include <optional>

#include "tintora_config/config_test_support.hh"
#include "tintora_edid/edid_test_support.hh"

namespace tintora::test {
namespace {

std::string record_of(const std::vector<unsigned char> &edid) {
  const Decoded decoded = decode_edid(edid);
  EXPECT_EQ(decoded.status, 0) << decoded.reason;
  return decoded.json.value_or("{}");
}

// A monitor record of edid at connector (none for NULL), as a device text.
std::string monitor(const std::vector<unsigned char> &edid, const char *connector) {
  std::string text = record_of(edid);
  if (connector) text.insert(text.size() - 1, std::string(",\"connector\":\"") + connector + "\"");
  return text;
}

// A display given to the registration.
struct Display {
  const std::vector<unsigned char> *edid;
  const char *connector;
};

// What one registration gave: its result and, for each display, position, outcome and the
// connector its device moved from ("" for none).
struct Registered {
  int changed = 0;
  std::vector<int> positions, outcomes;
  std::vector<std::string> moved_from;
};

Registered register_displays(tintoraConfig_s *config, const std::vector<Display> &displays) {
  std::vector<const void *> edids;
  std::vector<size_t> sizes;
  std::vector<const char *> connectors;
  for (const Display &display : displays) {
    edids.push_back(display.edid->data());
    sizes.push_back(display.edid->size());
    connectors.push_back(display.connector);
  }
  Registered result;
  result.positions.assign(displays.size(), -7);
  result.outcomes.assign(displays.size(), -7);
  char **moved_from = nullptr;
  result.changed = tintoraConfig_RegisterDisplays(
      config, nullptr, displays.size(), edids.data(), sizes.data(), connectors.data(),
      result.positions.data(), result.outcomes.data(), &moved_from, nullptr);
  for (size_t i = 0; i < displays.size(); ++i)
    result.moved_from.push_back(moved_from && moved_from[i] ? moved_from[i] : "");
  std::free(moved_from);
  return result;
}

// The connector member of the monitor at index ("" for none).
std::string connector_at(tintoraConfig_s *config, int index) {
  const char *value = nullptr;
  tintoraConfig_GetStringf(config, &value, "org/zephyrane/tintora/device/monitor/[%d]/connector",
                           index);
  return value ? value : "";
}

// Two identical panels without a serial number: one identity.
const std::vector<unsigned char> kPanel = EdidBuilder().bytes();
const std::vector<unsigned char> kOther =
    EdidBuilder().set_text_descriptor(0, 0xff, "KV96").bytes();

constexpr int kKept = tintoraDISPLAY_KEPT, kMoved = tintoraDISPLAY_MOVED,
              kAdded = tintoraDISPLAY_ADDED;

TEST(RegisterDisplays, IdenticalPanelsAreTwoDevicesThatEachKeepTheirs) {
  tintora::unique_config config(tintoraConfig_FromMem("{}"));
  Registered first = register_displays(config.get(), {{&kPanel, "DP-1"}, {&kPanel, "DP-2"}});
  EXPECT_EQ(first.changed, 2);
  EXPECT_EQ(first.positions, (std::vector<int>{0, 1}));
  EXPECT_EQ(first.outcomes, (std::vector<int>{kAdded, kAdded}));
  EXPECT_EQ(connector_at(config.get(), 0), "DP-1");
  EXPECT_EQ(connector_at(config.get(), 1), "DP-2");
  // Later, one at a time and in the other order: neither takes the other's device.
  for (const char *connector : {"DP-2", "DP-1"}) {
    SCOPED_TRACE(connector);
    const Registered again = register_displays(config.get(), {{&kPanel, connector}});
    EXPECT_EQ(again.changed, 0);
    EXPECT_EQ(again.positions[0], connector == std::string("DP-1") ? 0 : 1);
    EXPECT_EQ(again.outcomes[0], kKept);
  }
  const Registered swapped =
      register_displays(config.get(), {{&kPanel, "DP-2"}, {&kPanel, "DP-1"}});
  EXPECT_EQ(swapped.changed, 0);
  EXPECT_EQ(swapped.positions, (std::vector<int>{1, 0}));
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), 2);
}

// The devices the table starts with, and the displays connected now.
TEST(RegisterDisplays, AMovedMonitorTakesItsDeviceThatNoDisplayKeeps) {
  const struct {
    const char *what;
    std::string monitors;
    std::vector<Display> displays;
    int changed;
    std::vector<int> positions, outcomes;
    std::vector<std::string> moved_from, connectors_after;
  } cases[] = {
      {"moved to another connector",
       monitor(kPanel, "DP-1"),
       {{&kPanel, "HDMI-1"}},
       1,
       {0},
       {kMoved},
       {"DP-1"},
       {"HDMI-1"}},
      {"registered before connectors were recorded",
       monitor(kPanel, nullptr),
       {{&kPanel, "DP-3"}},
       1,
       {0},
       {kMoved},
       {""},
       {"DP-3"}},
      {"one of two identical panels moved, the other stayed",
       monitor(kPanel, "DP-1") + "," + monitor(kPanel, "DP-2"),
       {{&kPanel, "DP-1"}, {&kPanel, "HDMI-1"}},
       1,
       {0, 1},
       {kKept, kMoved},
       {"", "DP-2"},
       {"DP-1", "HDMI-1"}},
      {"the panel staying is named second",
       monitor(kPanel, "DP-1") + "," + monitor(kPanel, "DP-2"),
       {{&kPanel, "HDMI-1"}, {&kPanel, "DP-1"}},
       1,
       {1, 0},
       {kMoved, kKept},
       {"DP-2", ""},
       {"DP-1", "HDMI-1"}},
      {"a third identical panel is a new device",
       monitor(kPanel, "DP-1") + "," + monitor(kPanel, "DP-2"),
       {{&kPanel, "DP-1"}, {&kPanel, "DP-2"}, {&kPanel, "DP-3"}},
       1,
       {0, 1, 2},
       {kKept, kKept, kAdded},
       {"", "", ""},
       {"DP-1", "DP-2", "DP-3"}},
      {"an EDID alone is the first device of its identity, nothing changed",
       monitor(kPanel, "DP-1") + "," + monitor(kPanel, "DP-2"),
       {{&kPanel, nullptr}},
       0,
       {0},
       {kKept},
       {""},
       {"DP-1", "DP-2"}},
      {"two EDIDs alone of a new identity are one new device, without connector",
       monitor(kPanel, "DP-1"),
       {{&kOther, nullptr}, {&kOther, nullptr}},
       1,
       {1, 1},
       {kAdded, kKept},
       {"", ""},
       {"DP-1", ""}},
      {"another monitor takes nothing",
       monitor(kPanel, "DP-1"),
       {{&kOther, "DP-1"}},
       1,
       {1},
       {kAdded},
       {""},
       {"DP-1", "DP-1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    tintora::unique_config config(tintoraConfig_FromMem(
        device_document(R"("monitor": [)" + c.monitors + R"(], "printer": [{"model": "P"}])")
            .c_str()));
    ASSERT_TRUE(config);
    const Registered result = register_displays(config.get(), c.displays);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.positions, c.positions);
    EXPECT_EQ(result.outcomes, c.outcomes);
    EXPECT_EQ(result.moved_from, c.moved_from);
    for (size_t i = 0; i < c.connectors_after.size(); ++i)
      EXPECT_EQ(connector_at(config.get(), static_cast<int>(i)), c.connectors_after[i]) << i;
    // The printer after the monitors is numbered after the devices added.
    EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr),
              static_cast<int>(c.connectors_after.size()) + 1);
  }
}

// A display may find its device in a class after the monitors; the devices there, from the
// first on, are numbered after the monitors the call adds, the monitors before them are not.
TEST(RegisterDisplays, ADeviceAfterTheMonitorsIsNumberedAfterTheMonitorsAdded) {
  const auto third = EdidBuilder().set_text_descriptor(0, 0xff, "ZZ7").bytes();
  tintora::unique_config config(
      tintoraConfig_FromMem(device_document(R"("monitor": [)" + monitor(kPanel, "DP-1") +
                                            R"(], "printer": [)" + monitor(kOther, "DP-2") + "]")
                                .c_str()));
  ASSERT_TRUE(config);
  const Registered result =
      register_displays(config.get(), {{&kOther, "DP-2"}, {&third, "DP-3"}, {&kPanel, "DP-1"}});
  EXPECT_EQ(result.changed, 1);
  EXPECT_EQ(result.outcomes, (std::vector<int>{kKept, kAdded, kKept}));
  EXPECT_EQ(result.positions, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(connector_at(config.get(), 1), "DP-3");

  // Without monitors the first device of the document is after them too.
  tintora::unique_config printers_only(tintoraConfig_FromMem(
      device_document(R"("monitor": [], "printer": [)" + monitor(kOther, "DP-2") + "]").c_str()));
  ASSERT_TRUE(printers_only);
  const Registered first =
      register_displays(printers_only.get(), {{&kOther, "DP-2"}, {&third, "DP-3"}});
  EXPECT_EQ(first.outcomes, (std::vector<int>{kKept, kAdded}));
  EXPECT_EQ(first.positions, (std::vector<int>{1, 0}));
}

// A serial that many monitors of a model share tells them apart no more than no serial does;
// a real serial does, whatever the connector.
// The displays of one call are looked for together: each finds its device among devices that
// repeat an identity member (any of the repeated members may hold its value, as for a search),
// whatever the other displays find.
TEST(RegisterDisplays, EachDisplayFindsItsDeviceAmongRepeatedMembers) {
  std::string repeated = monitor(kOther, "DP-1");
  repeated.insert(1, R"("EDID_serial":"not it","connector":"HDMI-1",)");
  tintora::unique_config config(tintoraConfig_FromMem(
      (R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"model":"by hand"},)" + repeated +
       "," + monitor(kPanel, nullptr) + "]}}}}}")
          .c_str()));
  const Registered registered = register_displays(
      config.get(), {{&kPanel, "DP-3"}, {&kOther, "DP-1"}, {&kOther, nullptr}, {&kPanel, "DP-4"}});
  EXPECT_EQ(registered.outcomes, (std::vector<int>{kMoved, kKept, kKept, kAdded}));
  EXPECT_EQ(registered.positions, (std::vector<int>{2, 1, 1, 3}));
  EXPECT_EQ(registered.changed, 2);
  EXPECT_EQ(connector_at(config.get(), 2), "DP-3");
  EXPECT_EQ(connector_at(config.get(), 3), "DP-4");
}

TEST(RegisterDisplays, PlaceholderSerialsAreToldApartByTheirConnector) {
  const auto placeholder = EdidBuilder().set_serial_number(16843009).bytes();
  const auto serial_a = EdidBuilder().set_text_descriptor(0, 0xff, "A-1").bytes();
  const auto serial_b = EdidBuilder().set_text_descriptor(0, 0xff, "B-2").bytes();
  tintora::unique_config config(tintoraConfig_FromMem("{}"));
  EXPECT_EQ(
      register_displays(config.get(), {{&placeholder, "DP-1"}, {&placeholder, "DP-2"}}).positions,
      (std::vector<int>{0, 1}));
  EXPECT_EQ(register_displays(config.get(), {{&serial_a, "DP-3"}, {&serial_b, "DP-4"}}).positions,
            (std::vector<int>{2, 3}));
  // Monitors with their own serial swapped connectors: each keeps its device.
  const Registered swapped =
      register_displays(config.get(), {{&serial_b, "DP-3"}, {&serial_a, "DP-4"}});
  EXPECT_EQ(swapped.positions, (std::vector<int>{3, 2}));
  EXPECT_EQ(swapped.outcomes, (std::vector<int>{kMoved, kMoved}));
  EXPECT_EQ(swapped.moved_from, (std::vector<std::string>{"DP-4", "DP-3"}));
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), 4);
}

TEST(RegisterDisplays, RefusesMissingArgumentsAndDocumentsOfAnotherKind) {
  const void *edid = kPanel.data();
  const size_t size = kPanel.size();
  int position = -7;
  char **moved_from = reinterpret_cast<char **>(&position);
  tintora::unique_config empty(tintoraConfig_FromMem("{}"));
  const struct {
    const char *what;
    std::optional<std::string> document;
    const void *const *edids;
    const size_t *sizes;
    int *positions;
  } cases[] = {
      {"no object", std::nullopt, &edid, &size, &position},
      {"no EDIDs", "{}", nullptr, &size, &position},
      {"no sizes", "{}", &edid, nullptr, &position},
      {"no room for the positions", "{}", &edid, &size, nullptr},
      {"the device node is not an object", R"({"org":{"zephyrane":{"tintora":{"device":[]}}}})",
       &edid, &size, &position},
      {"the monitor member is not an array", device_document(R"("monitor": {})").c_str(), &edid,
       &size, &position},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    tintora::unique_config config(c.document ? tintoraConfig_FromMem(c.document->c_str())
                                             : nullptr);
    MessageRecorder messages;
    position = -7;
    EXPECT_EQ(tintoraConfig_RegisterDisplays(config.get(), nullptr, 1, c.edids, c.sizes, nullptr,
                                             c.positions, nullptr, &moved_from, nullptr),
              -1);
    EXPECT_EQ(position, -7);
    EXPECT_EQ(moved_from, nullptr);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].text.find("tintoraConfig_RegisterDisplays()"),
              std::string::npos);
    if (config) {
      MessageRecorder quiet;  // a document without device node warns when counted
      EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), 0);
    }
  }
  // Nothing to register is no fault, even without arrays.
  EXPECT_EQ(tintoraConfig_RegisterDisplays(empty.get(), nullptr, 0, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr),
            0);
}

// An EDID that cannot be decoded is left out with a warning; the others are registered.
TEST(RegisterDisplays, AnUndecodableEdidIsLeftOut) {
  const std::vector<unsigned char> broken(128, 0);
  tintora::unique_config config(tintoraConfig_FromMem("{}"));
  MessageRecorder messages;
  const Registered result = register_displays(config.get(), {{&broken, "DP-1"}, {&kPanel, "DP-2"}});
  EXPECT_EQ(result.changed, 1);
  EXPECT_EQ(result.positions, (std::vector<int>{-1, 0}));
  EXPECT_EQ(result.outcomes, (std::vector<int>{tintoraDISPLAY_UNDECODED, kAdded}));
  EXPECT_EQ(messages.messages().size(), 1u);
}

}  // namespace
}  // namespace tintora::test
