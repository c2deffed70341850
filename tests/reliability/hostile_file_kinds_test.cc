// A database path that names no regular file: a directory, a FIFO, a dangling link.
// One group of the hostile input tests (hostile_input_support.hh says what they check).
#include "hostile_input_support.hh"

namespace tintora::test::hostile {
namespace {

class HostileFileKinds : public HostileInput {
 protected:
  enum class Kind { directory, fifo, dangling_link, link_loop, below_a_file };

  // Puts the kind of file at path (for below_a_file: a regular file where its directory
  // should be), after clearing whatever an earlier kind left there.
  static void make(Kind kind, const fs::path &path) {
    const fs::path directory = path.parent_path();
    if (fs::exists(directory) && !fs::is_directory(directory)) fs::remove(directory);
    fs::remove_all(path);
    fs::create_directories(directory);
    switch (kind) {
      case Kind::directory:
        fs::create_directory(path);
        break;
      case Kind::fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Kind::dangling_link:
        fs::create_symlink(directory / "nowhere", path);
        break;
      case Kind::link_loop:
        fs::create_symlink(path.filename(), path);
        break;
      case Kind::below_a_file:
        fs::remove_all(directory);
        write_file(directory, "a file where a directory should be");
        break;
    }
  }
  static const char *name(Kind kind) {
    switch (kind) {
      case Kind::directory:
        return "directory";
      case Kind::fifo:
        return "FIFO";
      case Kind::dangling_link:
        return "dangling link";
      case Kind::link_loop:
        return "link to itself";
      case Kind::below_a_file:
        return "below a regular file";
    }
    return "";
  }
  // Whether the kind of file is still at path after a write to it. Only a dangling link gets
  // its target made, and stays a link.
  static bool left_in_place(Kind kind, const fs::path &path) {
    const fs::file_status status = fs::symlink_status(path);
    switch (kind) {
      case Kind::directory:
        return fs::is_directory(status);
      case Kind::fifo:
        return fs::is_fifo(status);
      case Kind::dangling_link:
      case Kind::link_loop:
        return fs::is_symlink(status);
      case Kind::below_a_file:
        return fs::is_regular_file(path.parent_path());
    }
    return false;
  }
  static constexpr Kind kKinds[] = {Kind::directory, Kind::fifo, Kind::dangling_link,
                                    Kind::link_loop, Kind::below_a_file};
  static constexpr unsigned kLimitSeconds = 20;
};

// Reading and loading refuse the path; none of them waits for a writer that never comes.
TEST_F(HostileFileKinds, ReadingAndLoadingRefuseThePath) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    tried();
    make(kind, home_.user_db());
    const std::string path = home_.user_db().string();
    const int outcome = run_bounded(
        [&] {
          size_t length = 1;
          char *block = tintoraOpenFile(path.c_str(), &length);
          const bool refused = block == nullptr && length == 0;
          std::free(block);
          tintoraDB_s *db = tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER);
          const bool empty = db && configs_in(db) == 0;
          tintoraDB_Release(&db);
          return refused && empty && tintoraIsFileFull_(path.c_str(), "r") == 0 ? 0 : 1;
        },
        kLimitSeconds);
    EXPECT_EQ(outcome, 0) << (outcome == kKilledByAlarm ? "blocked" : "not refused");
  }
}

// Writing a key does not wait either; it either replaces the path with a file that holds the
// key, or fails and leaves the path as it was.
TEST_F(HostileFileKinds, WritingAKeyNeverBlocks) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    tried();
    make(kind, home_.user_db());
    const int outcome = run_bounded(
        [] { return tintoraDBSetString("org/k", tintoraSCOPE_USER, "v", nullptr); }, kLimitSeconds);
    ASSERT_NE(outcome, kKilledByAlarm) << "blocked";
    EXPECT_EQ(outcome, kind == Kind::dangling_link ? 0 : 1);
    EXPECT_TRUE(left_in_place(kind, home_.user_db()));
    if (kind == Kind::dangling_link) {
      EXPECT_NE(parse(read_file(home_.user_db())).root, nullptr);
    }
  }
}

// A pipe is read whenever a writer holds it open, however long the writer takes; a writer
// that leaves without writing leaves an empty text.
TEST_F(HostileFileKinds, PipesWithAWriterAreReadToTheirEnd) {
  struct Case {
    const char *name;
    std::chrono::milliseconds pause;  // of the writer, after opening
    std::string text;
  };
  const Case cases[] = {
      {"writer leaves at once", std::chrono::milliseconds(0), ""},
      {"writer longer silent than a reader waits for one", std::chrono::milliseconds(1300),
       R"({"a":1})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tried();
    const fs::path fifo = home_.dir() / "pipe";
    make(Kind::fifo, fifo);
    const int outcome = run_bounded(
        [&] {
          std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            std::this_thread::sleep_for(c.pause);
            const bool written =
                ::write(fd, c.text.data(), c.text.size()) == static_cast<ssize_t>(c.text.size());
            ::close(fd);
            if (!written) child_exit(2);
          });
          size_t length = 0;
          char *block = tintoraOpenFile(fifo.c_str(), &length);
          writer.join();
          const bool same = block && std::string(block, length) == c.text;
          std::free(block);
          return same ? 0 : 1;
        },
        kLimitSeconds);
    EXPECT_EQ(outcome, 0) << (outcome == kKilledByAlarm ? "blocked" : "read something else");
  }
}

TEST_F(HostileFileKinds, ToolRefusesThePathAndEnds) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    tried(2);
    const fs::path path = home_.dir() / "odd" / "db.json";
    make(kind, path);
    ToolLimits limits;
    limits.timeout_seconds = kLimitSeconds;
    const ToolRun run = run_tool({"--db-file", path.string(), "-l"}, home_.dir(), limits);
    ASSERT_NE(run.exit_code, kKilledByAlarm) << "blocked";
    EXPECT_EQ(run.exit_code, 1) << run.err;  // the named database could not be read
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("DB file " + path.string() + " is not usable: "), std::string::npos)
        << run.err;

    // Adding devices writes the file back, which only the dangling link allows.
    const ToolRun add =
        run_tool({"--db-file", path.string(), "-a", "-f",
                  (fs::path(TINTORA_SOURCE_DIR) / "examples" / "devices.json"), "-w"},
                 home_.dir(), limits);
    ASSERT_NE(add.exit_code, kKilledByAlarm) << "blocked";
    EXPECT_EQ(add.exit_code, kind == Kind::dangling_link ? 0 : 1) << add.err;
    EXPECT_TRUE(left_in_place(kind, path));
    if (kind == Kind::dangling_link) {
      EXPECT_EQ(device_summary(read_file(path)), device_summary(example_database()));
    }
  }
}

}  // namespace
}  // namespace tintora::test::hostile
