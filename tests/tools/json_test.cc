// The JSON command: the document on standard output, device selection, adding and erasing.
// Documents are checked with a strict JSON parser, not only as text.
#include <gmock/gmock.h>

#include "tool_fixture.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;

class JsonTest : public ToolTest {
 protected:
  std::string models(const std::string &document) const {
    const std::string file = scratch("document.json");
    write_file(file, document);
    return device_models(file);
  }
};

TEST_F(JsonTest, ExampleDatabaseIsWrittenBackExactly) {
  const std::string example = std::string(TINTORA_SOURCE_DIR) + "/examples/devices.json";
  const RunResult result = run({"-j", "--db-file", example});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, read_file(example));
  EXPECT_EQ(models(result.out),
            "monitor:AD27 Pro scanner:FlatScan 9600 printer:PhotoJet 870 camera:LX-5");
}

// The document goes out in pieces as it is made; written back with -w it is built whole. Both
// give the same text, also across many pieces and a change of class.
TEST_F(JsonTest, StreamedDocumentIsTheDocumentWrittenBack) {
  std::string db = R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)";
  for (int i = 0; i < 6000; ++i)
    db += (i ? "," : "") + std::string(R"({"manufacturer":"M)") + std::to_string(i) +
          R"(","model":"Model \")" + std::to_string(i) + R"(\" Pro","year":2020})";
  db += R"(],"camera":[{"manufacturer":"Larkspur","model":"LX-5"}]}}}}})";
  put_user_db(db);
  const RunResult streamed = run({"-j"});
  EXPECT_EQ(streamed.exit_code, 0);
  ASSERT_GT(streamed.out.size(), size_t{4} << 16);
  const RunResult written = run({"-j", "-w"});
  EXPECT_EQ(written.exit_code, 0);
  EXPECT_TRUE(streamed.out == written.out) << "the streamed document differs";
  // The file holds the same devices, each value with its own JSON type.
  EXPECT_EQ(json_eval(user_db(), std::string("[len(") + kDevices + "['monitor']), " + kDevices +
                                     "['monitor'][5999]]"),
            "[6000, {'manufacturer': 'M5999', 'model': 'Model \"5999\" Pro', 'year': 2020}]");
}

struct Selection {
  std::vector<std::string> args;
  std::string models;  // "" when nothing is printed
  int exit_code = 0;
};

class JsonSelectionTest : public JsonTest, public ::testing::WithParamInterface<Selection> {};

TEST_P(JsonSelectionTest, DocumentHoldsTheTakenDevices) {
  put_user_db(read_file(data_file("extra_members.json")));
  write_file(scratch("new.json"), read_file(data_file("new_devices.json")));
  const RunResult result = run(GetParam().args);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
  if (GetParam().models.empty()) {
    EXPECT_EQ(result.out, "");
  } else {
    EXPECT_EQ(models(result.out), GetParam().models) << result.out;
  }
}

// The database holds a plotter (outside the built-in table) and the monitor AD24; new.json
// a monitor N1 and a printer PhotoJet 870.
INSTANTIATE_TEST_SUITE_P(
    Commands, JsonSelectionTest,
    ::testing::Values(
        Selection{{"-j"}, "monitor:AD24"}, Selection{{"--json", "-l"}, "monitor:AD24"},
        Selection{{"-j", "-d", "0"}, "monitor:AD24"}, Selection{{"-j", "-d", "1"}, ""},
        Selection{{"-j", "-c", "plotter"}, "plotter:P44"},
        Selection{{"-a", "-f", "new.json"}, "monitor:AD24,N1 printer:PhotoJet 870"},
        // the position selects among the database's devices only
        Selection{{"-a", "-f", "new.json", "-e", "-d", "0"}, "monitor:N1 printer:PhotoJet 870"},
        Selection{{"-a", "-f", "new.json", "-d", "0"}, "monitor:AD24,N1 printer:PhotoJet 870"},
        // erasing a position that names no device prints the rest and fails
        Selection{{"-e", "-d", "0"}, ""}, Selection{{"-e", "-d", "3"}, "monitor:AD24", 1}));

TEST_F(JsonTest, SingleDeviceDocumentOfTheSecondMonitor) {
  const RunResult result = run({"-j", "-d", "1", "--db-file", data_file("two_monitors.json")});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "{\n  \"org\": {\n    \"zephyrane\": {\n      \"tintora\": {\n        \"device\": {\n"
            "          \"monitor\": [{\n"
            "              \"manufacturer\": \"Veltro\",\n"
            "              \"model\": \"V32 Studio\"\n"
            "            }\n          ]\n        }\n      }\n    }\n  }\n}\n");
}

TEST_F(JsonTest, EmptyDatabasePrintsNothing) {
  put_user_db(R"({"org":{"zephyrane":{"tintora":{"device":{}}}}})");
  const RunResult result = run({"-j"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
}

TEST_F(JsonTest, AddsDevicesFromStandardInput) {
  put_user_db(read_file(data_file("two_monitors.json")));
  const RunResult result = run({"-a"}, read_file(data_file("new_devices.json")));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(models(result.out), "monitor:AD24,V32 Studio,N1 printer:PhotoJet 870");
}

TEST_F(JsonTest, ValuesThatNeedEscapesStayValidJson) {
  put_user_db(R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[
      {"manufacturer":"Quote \" and \\ back","model":"tab\there"}]}}}}})");
  const RunResult result = run({"-j"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(json_eval_text(result.out, std::string(kDevices) + "['monitor'][0]['manufacturer']"),
            "Quote \" and \\ back");
}

// Devices to add that cannot be read: a warning naming the source, the database's devices
// alone in the document, and exit code 1 since the addition failed.
TEST_F(JsonTest, UnreadableAdditionsAreReportedAndFail) {
  put_user_db(read_file(data_file("two_monitors.json")));
  write_file(scratch("broken.json"), "{\"org\": ");
  for (const std::string &source : {std::string("broken.json"), std::string("missing.json")}) {
    const RunResult result = run({"-a", "-f", source});
    EXPECT_EQ(result.exit_code, 1) << source;
    EXPECT_THAT(result.err, HasSubstr(source)) << source;
    EXPECT_EQ(models(result.out), "monitor:AD24,V32 Studio") << source;
  }
  const RunResult result = run({"-a"}, "[not json");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("standard input"));
}

}  // namespace
}  // namespace tintora::test
