// Writing the document back to the database file (-w): the file left behind, the refusals
// that keep a file from being lost, failed writes and concurrent writers.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tool_fixture.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class WriteTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    write_file(scratch("new.json"), read_file(data_file("new_devices.json")));
  }
  std::string models(const std::string &file) const { return device_models(file); }
  // Runs a command that must leave the database file byte for byte as it was.
  void expect_refused(const std::vector<std::string> &args, const std::string &warning) {
    const std::string before = read_file(user_db());
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.err, HasSubstr(warning));
    EXPECT_TRUE(file_exists(user_db()));
    EXPECT_EQ(read_file(user_db()), before);
  }
};

TEST_F(WriteTest, AddWritesThePrintedDevicesWithoutZeroByte) {
  put_user_db(read_file(data_file("two_monitors.json")));
  const RunResult result = run({"-a", "-f", "new.json", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  const std::string written = read_file(user_db());
  write_file(scratch("printed.json"), result.out);
  EXPECT_EQ(models(user_db()), models(scratch("printed.json")));
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\n');
  EXPECT_EQ(written.find('\0'), std::string::npos);
  EXPECT_EQ(models(user_db()), "monitor:AD24,V32 Studio,N1 printer:PhotoJet 870");
}

TEST_F(WriteTest, RewritesAnOldFileThatEndsInAZeroByte) {
  std::string old_file = read_file(data_file("two_monitors.json"));
  old_file.push_back('\0');
  put_user_db(old_file);
  EXPECT_EQ(json_eval(user_db(), "1"), "<invalid>") << "a strict reader refuses the old file";
  const RunResult result = run({"-e", "-d", "0", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(models(user_db()), "monitor:V32 Studio");
}

// A byte-order mark before the document is read past and not written back; white space alone
// is an empty database, as for every reader of the library.
TEST_F(WriteTest, AByteOrderMarkIsReadPastAndNotWritten) {
  put_user_db("\xEF\xBB\xBF" + read_file(data_file("two_monitors.json")));
  const RunResult listed = run({"-l"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.err.find("WARNING"), std::string::npos) << listed.err;
  const RunResult result = run({"-e", "-d", "0", "-w"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_file(user_db()).rfind("{", 0), 0u);
  EXPECT_EQ(models(user_db()), "monitor:V32 Studio");
  for (const char *blank : {" \n\t", "\xEF\xBB\xBF\n"}) {
    put_user_db(blank);
    const RunResult empty = run({"-l"});
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_EQ(empty.err.find("WARNING"), std::string::npos) << empty.err;
  }
}

TEST_F(WriteTest, AddCreatesAMissingNamedDatabase) {
  const std::string db = scratch("fresh/dir/devices.json");
  const RunResult result = run({"-a", "-f", "new.json", "-w", "--db-file", db});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(models(db), "monitor:N1 printer:PhotoJet 870");
}

TEST_F(WriteTest, EmptyDatabaseFileIsReplaced) {
  put_user_db("");
  const RunResult result = run({"-a", "-f", "new.json", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(models(user_db()), "monitor:N1 printer:PhotoJet 870");
}

// A database file that holds nothing (blank, or an empty object) takes the devices to add
// without a warning, printed and written: there is no device node in it to miss.
TEST_F(WriteTest, ABlankDatabaseTakesTheDevicesWithoutAWarning) {
  for (const char *blank : {"", " ", "\n\n", "\t\r\n", "\f\n", "{}", " {} \n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(blank)));
    put_user_db(blank);
    const RunResult printed = run({"-a", "-f", "new.json"});
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_THAT(printed.err, Not(HasSubstr("WARNING")));
    write_file(scratch("printed.json"), printed.out);
    EXPECT_EQ(models(scratch("printed.json")), "monitor:N1 printer:PhotoJet 870");
    const RunResult written = run({"-a", "-f", "new.json", "-w"});
    EXPECT_EQ(written.exit_code, 0) << written.err;
    EXPECT_THAT(written.err, Not(HasSubstr("WARNING")));
    EXPECT_EQ(models(user_db()), "monitor:N1 printer:PhotoJet 870");
  }
}

// An empty array of another class holds no device either: the file goes with its last one.
TEST_F(WriteTest, ErasingTheLastDeviceRemovesTheFile) {
  for (
      const char *document :
      {R"({"org":{"zephyrane":{"tintora":{"device":{"camera":[{"model":"LX-5"}]}}}}})",
       R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[],"camera":[{"model":"LX-5"}]}}}}})",
       R"({"org":{"zephyrane":{"tintora":{"device":{"camera":[{"model":"LX-5"}],"printer":[]}}}}})"}) {
    SCOPED_TRACE(document);
    put_user_db(document);
    const RunResult result = run({"-e", "-d", "0", "-w"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(file_exists(user_db()));
  }
}

// A device node that holds more than the run's arrays (a class member repeated, a member of
// another name, whatever its value) keeps its file when the last device is erased: what else
// it holds stays.
TEST_F(WriteTest, ErasingTheLastDeviceKeepsTheDeviceNodesOtherMembers) {
  const struct {
    const char *other, *left;
  } cases[] = {
      {R"("camera":[])", "{'camera': []}"},
      {R"("settings":{"a":1})", "{'settings': {'a': 1}}"},
      {R"("note":"x")", "{'note': 'x'}"},
      {R"("widgets":[1])", "{'widgets': [1]}"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.other);
    put_user_db(
        std::string(R"({"org":{"zephyrane":{"tintora":{"device":{"camera":[{"model":"LX-5"}],)") +
        c.other + "}}}}}");
    const RunResult result = run({"-e", "-d", "0", "-w"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    ASSERT_TRUE(file_exists(user_db()));
    EXPECT_EQ(
        json_eval(user_db(), std::string("d == {'org': {'zephyrane': {'tintora': {'device': ") +
                                 c.left + "}}}}"),
        "True")
        << read_file(user_db());
  }
}

// Erasing the last device never removes what the user keeps: a read-only file is refused, and
// a symbolic link stays while its target loses the device.
TEST_F(WriteTest, ErasingTheLastDeviceKeepsAReadOnlyFileAndALink) {
  const std::string document =
      R"({"org":{"zephyrane":{"tintora":{"device":{"camera":[{"model":"LX-5"}]}}}}})";
  put_user_db(document);
  ASSERT_EQ(::chmod(user_db().c_str(), 0444), 0);
  RunResult result = run({"-e", "-d", "0", "-w"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("it is read-only"));
  EXPECT_EQ(read_file(user_db()), document);

  ASSERT_EQ(::unlink(user_db().c_str()), 0);
  const std::string target = scratch("dotfiles/tintora.json");
  write_file(target, document);
  ASSERT_EQ(::symlink(target.c_str(), user_db().c_str()), 0);
  result = run({"-e", "-d", "0", "-w"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  struct stat link {};
  ASSERT_EQ(::lstat(user_db().c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  // The device went, and the emptied members with it, as when the file is written.
  EXPECT_EQ(json_eval(target, "d == {'org': {}}"), "True") << read_file(target);
}

TEST_F(WriteTest, SingleClassWriteIsRefusedAfterPrinting) {
  put_user_db(read_file(data_file("new_devices.json")));
  const std::string before = read_file(user_db());
  const RunResult result = run({"-j", "-c", "printer", "-w"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("main() Can not write file " + user_db() +
                                    "  with single device class \"printer\""));
  EXPECT_EQ(json_eval_text(result.out, std::string("list(") + kDevices + ")"), "['printer']");
  EXPECT_EQ(read_file(user_db()), before);
}

// A database file that exists but is no device database is never written over.
class UnusableDatabaseTest
    : public WriteTest,
      public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(UnusableDatabaseTest, WriteIsRefusedWithTheReason) {
  put_user_db(GetParam().first);
  expect_refused({"-a", "-f", "new.json", "-w"}, "Can not write file " + user_db());
  expect_refused({"-a", "-f", "new.json", "-w"}, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, UnusableDatabaseTest,
    ::testing::Values(
        std::pair<std::string, std::string>{"{\"org\": {\"zeph", "line 1, column 15: "},
        std::pair<std::string, std::string>{"monitor=AD24\n", "line 1, column 1: "},
        std::pair<std::string, std::string>{"[1, 2]", "not a device database"},
        std::pair<std::string, std::string>{R"({"org": {"zephyrane": 5}})",
                                            "org/zephyrane is not a JSON object"},
        std::pair<std::string, std::string>{R"({"org":{"zephyrane":{"tintora":{"device":[]}}}})",
                                            "org/zephyrane/tintora/device is not a JSON object"},
        std::pair<std::string, std::string>{
            R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":{"model":"M"}}}}}})",
            "org/zephyrane/tintora/device/monitor is not a JSON array"}));

TEST_F(WriteTest, UnreadableAdditionsAreNotWritten) {
  put_user_db(read_file(data_file("two_monitors.json")));
  write_file(scratch("broken.json"), "{\"org\": ");
  expect_refused({"-a", "-f", "broken.json", "-w"}, "the devices to add could not be read");
  // The fault is named by line and column.
  write_file(scratch("broken.json"), "{\"org\": {\n  \"zephyrane\": x}}");
  expect_refused({"-a", "-f", "broken.json", "-w"}, "(line 2, column 16: ");
}

// A device to add that is not a JSON object is no device: the library refuses to add it, and
// the file is not written with it.
TEST_F(WriteTest, AdditionsThatAreNotObjectsAreNotWritten) {
  put_user_db(read_file(data_file("two_monitors.json")));
  write_file(scratch("odd.json"),
             R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":["x",{"model":"A"}]}}}}})");
  expect_refused({"-a", "-f", "odd.json", "-w"}, "the devices could not be merged into it");
}

// Members outside the rewritten classes survive: other settings, classes outside the table.
// A database whose device chain is missing or ends part-way: adding makes the chain and
// keeps what the file held; erasing finds no device and leaves the file as it was.
TEST_F(WriteTest, DatabaseWithoutTheDeviceChainTakesAddsAndRefusesErases) {
  const struct {
    const char *document;
    const char *kept;  // a path whose value must survive the add, or nullptr
  } cases[] = {
      {R"({"org":{"zephyrane":{"tintora":{"settings":{"last_profile":"x.icc"}}}}})",
       "d['org']['zephyrane']['tintora']['settings']['last_profile']"},
      {"{}", nullptr},
      {R"({"org":{}})", nullptr},
      {R"({"org":{"zephyrane":{"tintora":{"device":{}}}}})", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.document);
    put_user_db(c.document);
    expect_refused({"-e", "-d", "0", "-w"}, "no device at position 0");
    const RunResult added = run({"-a", "-f", "new.json", "-w"});
    EXPECT_EQ(added.exit_code, 0) << added.err;
    EXPECT_EQ(models(user_db()), "monitor:N1 printer:PhotoJet 870");
    if (c.kept) {
      EXPECT_EQ(json_eval(user_db(), c.kept), "x.icc");
    }
  }
}

TEST_F(WriteTest, KeepsWhatTheDocumentDoesNotShow) {
  put_user_db(read_file(data_file("extra_members.json")));
  RunResult result = run({"-a", "-f", "new.json", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(json_eval(user_db(), "d['generator']"), "setup wizard");
  EXPECT_EQ(json_eval(user_db(), "d['org']['zephyrane']['tintora']['settings']['last_profile']"),
            "Aldena_AD24.icc");
  EXPECT_EQ(models(user_db()), "plotter:P44 monitor:AD24,N1 printer:PhotoJet 870");

  // Erasing every device of the table keeps the file for what else it holds.
  result = run({"-e", "-d", "1", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  result = run({"-e", "-d", "0", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  result = run({"-e", "-d", "0", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(models(user_db()), "plotter:P44");
  EXPECT_EQ(json_eval(user_db(), "d['generator']"), "setup wizard");
}

TEST_F(WriteTest, KeepsMembersBehindAnEmptyKey) {
  put_user_db(R"({"org": {"zephyrane": {"tintora": {"device": {"monitor": [
      {"model": "AD24", "": "unnamed", "serial": "7"}]}}}}})");
  const RunResult result = run({"-a", "-f", "new.json", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(json_eval(user_db(), std::string(kDevices) + "['monitor'][0]['']"), "unnamed");
  EXPECT_EQ(json_eval(user_db(), std::string(kDevices) + "['monitor'][0]['serial']"), "7");
}

TEST_F(WriteTest, FailedWriteEndsWithOne) {
  write_file(scratch("not_a_directory"), "a file where a directory is expected");
  const std::string db = scratch("not_a_directory/devices.json");
  const RunResult result = run({"-a", "-f", "new.json", "-w", "--db-file", db});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("Could not write file " + db));
  EXPECT_THAT(result.err, HasSubstr(": Not a directory\n"));
}

// Unlocked, a concurrent writer's change would be lost: the file is left as it was.
TEST_F(WriteTest, AWriteWithoutTheLockIsRefused) {
  put_user_db(read_file(data_file("two_monitors.json")));
  ASSERT_TRUE(std::filesystem::create_directory(user_db() + ".lock"));
  expect_refused({"-a", "-f", "new.json", "-w"},
                 "cannot lock " + user_db() + ".lock: Is a directory");
  expect_refused({"-e", "-d", "0", "-w"}, "cannot lock ");
}

// Writers that add different devices at the same time lose none of them: each reads,
// rebuilds and writes the file under the database's lock.
TEST_F(WriteTest, ConcurrentAddsLoseNoDevice) {
  constexpr int kWriters = 8;
  put_user_db(R"({"org":{"zephyrane":{"tintora":{"device":{}}}}})");
  std::vector<int> pids;
  for (int i = 0; i < kWriters; ++i) {
    const std::string name = "add" + std::to_string(i) + ".json";
    write_file(scratch(name), R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)"
                              R"({"manufacturer":"Aldena","model":"M)" +
                                  std::to_string(i) + R"("}]}}}}})");
    pids.push_back(start({"-a", "-f", name, "-w"}, "writer" + std::to_string(i)));
  }
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(wait_for(pids[static_cast<size_t>(i)], "writer" + std::to_string(i)).exit_code, 0)
        << i;
  EXPECT_EQ(json_eval(user_db(), std::string("','.join(sorted(x['model'] for x in ") + kDevices +
                                     "['monitor']))"),
            "M0,M1,M2,M3,M4,M5,M6,M7");
}

// Under sudo, what tintora_device -w makes in the invoking user's folder is theirs.
TEST_F(WriteTest, UnderSudoFilesMadeInTheUsersFolderAreTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root";
  ASSERT_EQ(::chown(home_.c_str(), 12345, 12346), 0);
  environment_changes_ = {"SUDO_UID=12345", "SUDO_GID=12346"};
  const std::string db = home_ + "/dotfiles/tintora.json";
  const RunResult result =
      run({"--db-file", db, "-a", "-j", "-w"}, read_file(data_file("new_devices.json")));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const std::string &made : {home_ + "/dotfiles", db, db + ".lock"}) {
    struct stat info {};
    ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_uid, 12345u) << made;
    EXPECT_EQ(info.st_gid, 12346u) << made;
  }
}

}  // namespace
}  // namespace tintora::test
