// Sources the tool must not read: devices, which are no files and may give text without end
// (/dev/zero grew the tool's memory by gigabytes in seconds), as the database, as the file of
// -a and as its standard input.
#include <gmock/gmock.h>
#include <unistd.h>

#include "tool_fixture.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;

class InputSourcesTest : public ToolTest {};

TEST_F(InputSourcesTest, DevicesAreRefusedBeforeAnythingIsRead) {
  put_user_db(read_file(data_file("two_monitors.json")));
  const std::string before = read_file(user_db());
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const std::vector<Case> cases = {{{"-l", "--db-file", "/dev/zero"}, "/dev/zero"},
                                   {{"-j", "--db-file", "/dev/null"}, "/dev/null"},
                                   {{"-a", "-f", "/dev/zero", "-w"}, "/dev/zero"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.named);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.err, HasSubstr(c.named + " is a device, not a file, and is not read"));
    EXPECT_EQ(read_file(user_db()), before);
  }

  // Standard input that is a device other than a terminal.
  ASSERT_EQ(::symlink("/dev/zero", scratch("zero.in").c_str()), 0);
  const RunResult result = wait_for(start({"-a", "-w"}, "zero"), "zero");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("standard input is a device, not a file, and is not read"));
  EXPECT_EQ(read_file(user_db()), before);
}

}  // namespace
}  // namespace tintora::test
