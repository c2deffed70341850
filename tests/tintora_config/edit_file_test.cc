// Changing a database file through tintoraConfig_EditFile: under the writers' lock, read anew
// under it, written by atomic replace only after an edit that succeeded and changed something.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/child_exit.hh"
#include "common/scoped_env.hh"
#include "internal/file_lock.hh"
#include "tintora_config/config_test_support.hh"
#include "tintora_config/device_document.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

// An edit made of a C++ function, counting its calls.
struct Edit {
  // The body is taken by value and moved in, so a lambda given as a temporary lives as long as the
  // Edit; what the lambda captures by reference must still outlive the call to EditFile.
  explicit Edit(std::function<int(tintoraConfig_s *)> edit_body) : body(std::move(edit_body)) {}

  // Its result decides the edit: 0 lets a changed document be written, anything else abandons it
  // and comes back as the status of EditFile.
  std::function<int(tintoraConfig_s *)> body;
  // Tells a refusal before the edit ran (0) from a failure after it (1). It is not reset between
  // uses, so an Edit passed twice keeps counting.
  int calls = 0;
  // A copy of the config's info taken during the call, so that a test can look at it after
  // EditFile has returned; a null info becomes "".
  std::string info;

  // Static, so that its address can serve as the plain function pointer of the C interface; the
  // object itself travels through data, which must therefore point to an Edit.
  static int run(tintoraConfig_s *config, void *data) {
    auto *self = static_cast<Edit *>(data);
    ++self->calls;
    self->info = config->info ? config->info : "";
    return self->body(config);
  }
};

struct Outcome {
  int status;
  std::string reason;
};

// The buffer starts as "unchanged", so an empty reason after a call shows that EditFile cleared
// it, not merely that it left it alone.
Outcome edit_file(const std::string &path, Edit &edit) {
  char reason[512] = "unchanged";
  const int status = tintoraConfig_EditFile(path.c_str(), &Edit::run, &edit, reason, sizeof reason);
  return {status, reason};
}

// An edit that appends a monitor with this id. DeviceAdd gives the new position, so 0 or more
// becomes success; 9 is distinct from EditFile's own 1 and -1. The id is captured by value because
// the Edit outlives the parameter, and it is spliced in unescaped, so it must hold no quote or
// backslash.
Edit adding(const std::string &id) {
  return Edit([id](tintoraConfig_s *config) {
    const std::string device = R"({"id":")" + id + "\"}";
    return tintoraConfig_DeviceAdd(config, nullptr, "monitor", device.c_str()) >= 0 ? 0 : 9;
  });
}

// Serializes the tree, not json_text, so changes an edit has made in memory show here, and the
// whitespace of the source text does not.
std::string compact(const tintoraConfig_s *config) {
  std::string out;
  tintora::config::append_json_value(out, config->quor);
  return out;
}

// The file's document as compact JSON, or "(unreadable)".
std::string document_in(const fs::path &path) {
  const tintora::unique_config config(tintoraConfig_FromMem(read_file(path).c_str()));
  return config ? compact(config.get()) : "(unreadable)";
}

// A replace by rename puts another inode at the path, so an equal inode shows that no replace took
// place even where the bytes would be the same. A file that cannot be examined gives 0.
ino_t inode_of(const fs::path &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Waits again when a signal interrupts the wait. A child killed by a signal gives 128 plus its
// number, so a crash is not mistaken for the exit code 0.
int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class EditFile : public ::testing::Test {
 protected:
  // The folders are not made here: the tests of missing files and of null arguments depend on
  // finding none. The same path is the user database of tintoraDBSetString once XDG_CONFIG_HOME is
  // dir_.
  fs::path database() const { return fs::path(dir_.path()) / "color/settings/tintora.json"; }

  ScratchDir dir_;
  // Catches the warnings given when a caller passes no reason buffer; tests count them, so
  // unrelated messages would break those counts.
  MessageRecorder messages_;
};

TEST_F(EditFile, AMissingFileAndItsFoldersAreMadeForAnEdit) {
  Edit edit = adding("first");
  const Outcome outcome = edit_file(database(), edit);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.reason, "");
  EXPECT_EQ(edit.calls, 1);
  // The config is labelled with the file's path although the file does not exist yet at this
  // point.
  EXPECT_EQ(edit.info, database().string());
  EXPECT_EQ(document_in(database()),
            R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"id":"first"}]}}}}})");
}

TEST_F(EditFile, ABlankFileIsAnEmptyDocument) {
  write_file(database(), " \n\t\r\n");
  std::string seen;
  Edit edit{[&](tintoraConfig_s *config) {
    seen = compact(config);
    // Position 0 is demanded exactly: in an empty document the new device must be the first.
    return tintoraConfig_DeviceAdd(config, nullptr, "camera", "{}") == 0 ? 0 : 9;
  }};
  EXPECT_EQ(edit_file(database(), edit).status, 0);
  EXPECT_EQ(seen, "{}");
  EXPECT_EQ(document_in(database()),
            R"({"org":{"zephyrane":{"tintora":{"device":{"camera":[{}]}}}}})");
}

TEST_F(EditFile, AnEditChangesOnlyWhatItNames) {
  // Already in compact form, so the result can be compared as a string. The same digits stand once
  // as a number and once as a text, to show that neither turns into the other.
  const std::string before =
      R"({"other":{"n":16843009,"s":"16843009","t":true,"z":null},)"
      R"("org":{"zephyrane":{"tintora":{"device":{)"
      R"("monitor":[{"EDID_serial":"1","EDID_model_id":-3,"EDID_gamma":2.2,"tags":["a",1]}]}}}}})";
  write_file(database(), before);
  Edit edit{[](tintoraConfig_s *config) {
    return tintoraConfig_DeviceSet(config, nullptr, 0, "profile", R"("a.icc")");
  }};
  EXPECT_EQ(edit_file(database(), edit).status, 0);
  std::string expected = before;
  // The pattern starts at the bracket closing "tags"; one character further is the end of the
  // device object, where a new member is appended.
  expected.insert(expected.find(R"(]}]}}}}})") + 1, R"(,"profile":"a.icc")");
  EXPECT_EQ(document_in(database()), expected);
}

// A number keeps its spelling when the file is written back: 2.0 read again as 2 would be an
// integer to a typed reader (Python's json), 1E3 and 2.50 are how the user wrote them.
TEST_F(EditFile, NumbersKeepTheirSpellingWhenTheFileIsWrittenBack) {
  // Values that a round trip through a binary number would alter: a 30-digit integer exceeds 64
  // bits, the long fraction has more digits than a double keeps, and -0 would lose its sign as an
  // integer.
  const std::string before =
      R"({"other":{"real":2.0,"exponent":1E3,"zeros":2.50,"minus_zero":-0,"small":1e-7,)"
      R"("long":0.1000000000000000055511151231257827,"big":123456789012345678901234567890},)"
      R"("org":{"zephyrane":{"tintora":{"device":{"monitor":[{"EDID_gamma":2.20}]}}}}})";
  write_file(database(), before);
  Edit edit{[](tintoraConfig_s *config) {
    return tintoraConfig_DeviceSet(config, nullptr, 0, "profile", R"("a.icc")");
  }};
  EXPECT_EQ(edit_file(database(), edit).status, 0);
  std::string expected = before;
  // Here the device ends in a number, so the pattern begins at its closing brace and the new
  // member goes right before it, without the step of one needed after an array.
  expected.insert(expected.find(R"(}]}}}}})"), R"(,"profile":"a.icc")");
  EXPECT_EQ(document_in(database()), expected);
}

TEST_F(EditFile, NothingIsWrittenWhenTheEditChangesNothing) {
  // Spelled as no writer writes it: a rewrite would show.
  const std::string text =
      "{ \"org\" : { \"zephyrane\" : { \"tintora\" : { \"device\" : {\n"
      "   \"monitor\" : [ { \"id\" : \"m\" , \"n\" : 1 } ] } } } } }";
  write_file(database(), text);
  // Taken before the edits run, to be compared after each of them.
  const ino_t inode = inode_of(database());
  Edit nothing{[](tintoraConfig_s *) { return 0; }};
  Edit same_value{[](tintoraConfig_s *config) {
    return tintoraConfig_DeviceSet(config, nullptr, 0, "n", "1");
  }};
  // The document is changed and changed back: what counts is the state at the end of the edit, not
  // whether a modifying call was made. The position given by the add is the one removed.
  Edit add_and_remove{[](tintoraConfig_s *config) {
    const int position = tintoraConfig_DeviceAdd(config, nullptr, "monitor", "{}");
    return tintoraConfig_DeviceRemove(config, nullptr, position);
  }};
  for (Edit *edit : {&nothing, &same_value, &add_and_remove}) {
    EXPECT_EQ(edit_file(database(), *edit).status, 0);
    // Shows that the edit did run, so the untouched file is not the result of a refusal.
    EXPECT_EQ(edit->calls, 1);
    EXPECT_EQ(read_file(database()), text);
    EXPECT_EQ(inode_of(database()), inode);
  }
  // A missing file that an edit leaves empty is not made.
  fs::remove(database());
  EXPECT_EQ(edit_file(database(), nothing).status, 0);
  EXPECT_FALSE(fs::exists(database()));
  // Nor is a file the writer wrote itself written again.
  Edit first = adding("first");
  // From here on the file has the writer's own spelling, so a rewrite would produce the same bytes
  // and the text alone could no longer reveal it.
  ASSERT_EQ(edit_file(database(), first).status, 0);
  const std::string written = read_file(database());
  const ino_t written_inode = inode_of(database());
  Edit same_id([](tintoraConfig_s *config) {
    return tintoraConfig_DeviceSet(config, nullptr, 0, "id", R"("first")");
  });
  for (Edit *edit : {&nothing, &same_id, &add_and_remove}) {
    EXPECT_EQ(edit_file(database(), *edit).status, 0);
    EXPECT_EQ(read_file(database()), written);
    // The inode is the deciding check in this half, since the bytes would be equal after a rewrite
    // too.
    EXPECT_EQ(inode_of(database()), written_inode);
  }
}

// An edit may give the object a text of its own (releasing the one it was read with): the
// edit is then told apart from the file by its tree, and written. The new value is as long as
// the old one, so that a comparison with the released text would read all of it (which the
// sanitizer build sees).
TEST_F(EditFile, AnEditThatReplacesTheObjectsTextIsWritten) {
  Edit first = adding("first");
  ASSERT_EQ(edit_file(database(), first).status, 0);  // the file is in the writer's form
  Edit replacing{[](tintoraConfig_s *config) {
    // The text must come from malloc, as strdup's does, because json_text is released with free.
    // It deliberately disagrees with the tree: the file must end up with the tree's content, not
    // with "{}".
    char *text = strdup("{}");
    if (!text) return 9;
    std::free(config->json_text);
    config->json_text = text;
    return tintoraConfig_DeviceSet(config, nullptr, 0, "id", R"("again")");
  }};
  EXPECT_EQ(edit_file(database(), replacing).status, 0);
  EXPECT_EQ(document_in(database()),
            R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"id":"again"}]}}}}})");
}

TEST_F(EditFile, AnEditThatFailsWritesNothingAndItsResultComesBack) {
  const std::string text = R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[]}}}}})";
  write_file(database(), text);
  // The device is added before the failure, so the document in memory has really changed and only
  // the result 5 keeps it from being written.
  Edit failing{[](tintoraConfig_s *config) {
    tintoraConfig_DeviceAdd(config, nullptr, "monitor", R"({"id":"lost"})");
    return 5;
  }};
  const Outcome outcome = edit_file(database(), failing);
  EXPECT_EQ(outcome.status, 5);
  // No reason is given, as the failure is the edit's own and not one of reading, locking or
  // writing.
  EXPECT_EQ(outcome.reason, "");
  EXPECT_EQ(read_file(database()), text);
  fs::remove(database());
  // Without a file to begin with, the failed edit must not leave one behind either.
  EXPECT_EQ(edit_file(database(), failing).status, 5);
  EXPECT_FALSE(fs::exists(database()));
}

// A state of the disk that makes an edit impossible, with a part of the reason expected for it.
// Both EditFile and EditBegin are run against the table, so the two ways in must refuse alike.
struct UnusableFile {
  const char *what;
  // Called with the path of the database after the color folder has been removed, so it has to set
  // up all that it needs.
  std::function<void(const fs::path &)> make;
  const char *reason;
};

// The last entry must remain one refused with "could not lock": the test of EditBegin uses the
// state it leaves on disk for a final check. In the first entry the text is 7 characters long, so
// the error is placed at column 8, just past its end.
const UnusableFile kUnusableFiles[] = {
    {"a text that is not JSON", [](const fs::path &p) { write_file(p, R"({"org":)"); },
     ": line 1, column 8: "},
    {"a top level that is an array", [](const fs::path &p) { write_file(p, "[{}]"); },
     ": not a device database"},
    {"a top level that is a text", [](const fs::path &p) { write_file(p, R"("{}")"); },
     ": not a device database"},
    {"a text that writing it back would cut",
     [](const fs::path &p) { write_file(p, R"({"org": {"a": "x\u0000y"}})"); },
     "the text of \"org/a\" holds \\u0000"},
    {"a comment that writing it back would drop",
     [](const fs::path &p) { write_file(p, "{\n  // kept?\n  \"org\": {}\n}"); },
     "line 2 holds a comment"},
    {"a folder", [](const fs::path &p) { fs::create_directories(p); }, ": Is a directory"},
    {"a file where its folder should be",
     [](const fs::path &p) {
       // Makes "color" alone, so that the name "settings" is free to be taken by a regular file on
       // the next line.
       fs::create_directories(p.parent_path().parent_path());
       write_file(p.parent_path().string(), "{}");
     },
     "could not lock"},
    {"a lock file that cannot be opened",
     [](const fs::path &p) {
       write_file(p, "{}");
       // The lock is a file beside the database with ".lock" appended; a folder of that name
       // cannot be opened for writing.
       fs::create_directories(p.string() + ".lock");
     },
     "could not lock"},
};

TEST_F(EditFile, AFileThatCannotBeReadOrParsedIsRefusedAndKept) {
  for (const UnusableFile &c : kUnusableFiles) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, such as a folder in place of the file or of the lock,
    // which would otherwise decide this case too.
    fs::remove_all(dir_.path() + "/color");
    c.make(database());
    // Some cases leave no regular file at the path, and for those there is no content to compare.
    const std::string before = fs::is_regular_file(database()) ? read_file(database()) : "";
    Edit edit = adding("never");
    const Outcome outcome = edit_file(database(), edit);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
    EXPECT_EQ(edit.calls, 0);
    if (fs::is_regular_file(database())) {
      EXPECT_EQ(read_file(database()), before);
    }
  }
}

// Only a caller that lets them go gets a file with comments edited, and then the comments are
// gone from what is written; every other refusal stays.
TEST_F(EditFile, DroppingCommentsIsTheCallersChoice) {
  const std::string commented = "{\n  // the office monitor\n  \"org\": {\"a\": 1}\n}\n";
  write_file(database(), commented);
  // Used for all the calls below that are to change or refuse the file. The first is refused
  // before the edit runs, so calls is still 0 then and 1 after the successful one.
  Edit edit = adding("m");
  char reason[512] = "";
  EXPECT_EQ(
      tintoraConfig_EditFileFlags(database().c_str(), 0, &Edit::run, &edit, reason, sizeof reason),
      1);
  EXPECT_NE(std::string(reason).find("line 2 holds a comment"), std::string::npos) << reason;
  EXPECT_EQ(read_file(database()), commented);

  // Nothing changed: nothing is written, the comments stay.
  Edit nothing([](tintoraConfig_s *) { return 0; });
  // The flag permits the loss of comments but does not force a write.
  EXPECT_EQ(tintoraConfig_EditFileFlags(database().c_str(), tintoraEDIT_DROP_COMMENTS, &Edit::run,
                                        &nothing, reason, sizeof reason),
            0);
  EXPECT_EQ(read_file(database()), commented);

  EXPECT_EQ(tintoraConfig_EditFileFlags(database().c_str(), tintoraEDIT_DROP_COMMENTS, &Edit::run,
                                        &edit, reason, sizeof reason),
            0)
      << reason;
  EXPECT_EQ(edit.calls, 1);
  EXPECT_EQ(read_file(database()).find("office"), std::string::npos);
  EXPECT_EQ(document_in(database()),
            R"({"org":{"a":1,"zephyrane":{"tintora":{"device":{"monitor":[{"id":"m"}]}}}}})");

  // The doubled backslash puts the six characters of the escape into the file, not a zero byte.
  // The trailing comment is allowed by the flag, so the refusal that follows can come from the
  // escape alone.
  write_file(database(), "{\"org\": {\"a\": \"x\\u0000y\"}} // cut");
  EXPECT_EQ(tintoraConfig_EditFileFlags(database().c_str(), tintoraEDIT_DROP_COMMENTS, &Edit::run,
                                        &edit, reason, sizeof reason),
            1);
  EXPECT_NE(std::string(reason).find("\\u0000"), std::string::npos) << reason;
  // Missing arguments give -1, apart from the 1 for a file that is refused.
  EXPECT_EQ(tintoraConfig_EditFileFlags(nullptr, tintoraEDIT_DROP_COMMENTS, &Edit::run, &edit,
                                        nullptr, 0),
            -1);
  EXPECT_EQ(tintoraConfig_EditFileFlags(database().c_str(), 0, nullptr, &edit, nullptr, 0), -1);
}

TEST_F(EditFile, ALockThatCannotBeTakenIsARefusalNotAnUnlockedWrite) {
  write_file(database(), "{}");
  // Root is not bound by permission bits, so the folder's mode would stop nothing without this.
  const WithoutRoot as_a_user(dir_.path());
  // The database can still be opened, but no new entry can be made in its folder, and the lock
  // file does not exist yet.
  fs::permissions(database().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  Edit edit = adding("never");
  const Outcome outcome = edit_file(database(), edit);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.reason.find("could not lock"), std::string::npos) << outcome.reason;
  EXPECT_EQ(edit.calls, 0);
  EXPECT_EQ(read_file(database()), "{}");
}

TEST_F(EditFile, AFileThatCannotBeReplacedIsKept) {
  write_file(database(), "{}");
  // Output still buffered would be copied into the child and could appear twice.
  std::fflush(nullptr);
  // The size limit holds for a whole process, so it is set in a child and the test's own process
  // stays free to write.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file may not grow beyond 16 bytes here: the new document does not fit.
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process. The old "{}" fits in 16 bytes, while the new document with its nested path does
    // not.
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) child_exit(3);
    Edit edit = adding("does not fit");
    char reason[256] = "";
    const int status =
        tintoraConfig_EditFile(database().c_str(), &Edit::run, &edit, reason, sizeof reason);
    // Expectations failing in the child would not reach the parent, so the verdict is an exit
    // code: 3 for a limit that could not be set, 4 for a wrong outcome. One call of the edit shows
    // that the failure came at the writing.
    child_exit(status == 1 && edit.calls == 1 && std::strstr(reason, "could not write") ? 0 : 4);
  }
  EXPECT_EQ(wait_for(child), 0);
  EXPECT_EQ(read_file(database()), "{}");
}

TEST_F(EditFile, AFileThatCannotBeReadIsKept) {
  write_file(database(), "{}");
  const WithoutRoot as_a_user(dir_.path());
  // Just the file loses its permissions; the folder stays writable, so the lock can be taken and
  // it is the reading that fails.
  fs::permissions(database(), fs::perms::none);
  Edit edit = adding("never");
  const Outcome outcome = edit_file(database(), edit);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.reason, database().string() + ": " + std::strerror(EACCES));
  EXPECT_EQ(edit.calls, 0);
  // The test itself must be able to read the file again to compare it.
  fs::permissions(database(), fs::perms::owner_read);
  EXPECT_EQ(read_file(database()), "{}");
}

TEST_F(EditFile, NullArgumentsAndTheReasonsWay) {
  Edit edit = adding("never");
  EXPECT_EQ(tintoraConfig_EditFile(nullptr, &Edit::run, &edit, nullptr, 0), -1);
  EXPECT_EQ(tintoraConfig_EditFile(database().c_str(), nullptr, &edit, nullptr, 0), -1);
  EXPECT_EQ(edit.calls, 0);
  // Null arguments are refused before anything touches the disk: not even the folder for the lock
  // is made.
  EXPECT_FALSE(fs::exists(database().parent_path()));
  EXPECT_TRUE(messages_.messages().empty());

  write_file(database(), "[]");
  // Without a buffer the reason is a warning; a short buffer gets as much as fits.
  EXPECT_EQ(tintoraConfig_EditFile(database().c_str(), &Edit::run, &edit, nullptr, 0), 1);
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_NE(messages_.messages()[0].text.find(": not a device database"), std::string::npos);
  // Room for 7 characters and the terminator. The reason begins with the path, so its first 7
  // characters are what must arrive.
  char small[8] = "xxxxxxx";
  EXPECT_EQ(tintoraConfig_EditFile(database().c_str(), &Edit::run, &edit, small, sizeof small), 1);
  EXPECT_EQ(std::string(small), database().string().substr(0, 7));
  // An empty path is a refusal with status 1, unlike a null one, which gives -1.
  EXPECT_EQ(tintoraConfig_EditFile("", &Edit::run, &edit, small, sizeof small), 1);
  EXPECT_EQ(edit.calls, 0);
}

TEST_F(EditFile, AnEditWaitsForTheLockAndReadsTheFileUnderIt) {
  write_file(database(), "{}");
  // The child starts its edit once the lock is held here. It is forked before: a child forked
  // while the lock is held would share the lock's descriptor and so hold the lock itself.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    ::close(go[1]);
    // Blocks until the parent sends its byte. If the pipe is closed without one, read gives 0 and
    // the child ends with 3 instead of editing too early.
    if (::read(go[0], &byte, 1) != 1) child_exit(3);
    Edit edit = adding("second");
    child_exit(tintoraConfig_EditFile(database().c_str(), &Edit::run, &edit, nullptr, 0));
  }
  ::close(go[0]);
  // Optional, so that the lock can be given up in the middle of the test by reset().
  std::optional<FileLock> writer;
  writer.emplace(database().string());
  ASSERT_TRUE(writer->locked());
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  // While the lock is held here the child waits; what is written under it, it reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // A child that ignored the lock would have had time to add its device by now.
  EXPECT_EQ(read_file(database()), "{}");
  // Had the child read the file before it got the lock, it would write back a document without
  // "first"; the final comparison needs both devices.
  write_file(database(),
             R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"id":"first"}]}}}}})");
  // Must come before the wait below: the child cannot finish while the lock is held, and the
  // parent would wait for it forever.
  writer.reset();
  EXPECT_EQ(wait_for(child), 0);
  EXPECT_EQ(
      document_in(database()),
      R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"id":"first"},{"id":"second"}]}}}}})");
}

// The same edit held open between calls, as a binding's with-block holds it.
TEST_F(EditFile, AnEditHeldOpenKeepsTheLockUntilItEnds) {
  // tintoraDBSetString takes no path, so the environment leads it to the database of this test. It
  // is set before the fork, so that the child inherits it.
  const ScopedEnv config_home("XDG_CONFIG_HOME", dir_.path());
  const ScopedEnv home("HOME", dir_.path());
  write_file(database(), "{}");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();  // before the lock is taken, as above
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    ::close(go[1]);
    if (::read(go[0], &byte, 1) != 1) child_exit(3);
    child_exit(tintoraDBSetString("org/zephyrane/tintora/settings/key", tintoraSCOPE_USER, "after",
                                  nullptr));
  }
  ::close(go[0]);
  tintoraConfig_s *config = nullptr;
  char reason[256] = "unchanged";
  tintoraEdit_s *edit = tintoraConfig_EditBegin(database().c_str(), &config, reason, sizeof reason);
  ASSERT_TRUE(edit);
  EXPECT_EQ(std::string(reason), "");
  EXPECT_EQ(std::string(config->info), database().string());
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  EXPECT_EQ(tintoraConfig_DeviceAdd(config, nullptr, "monitor", R"({"id":"held"})"), 0);
  // The key writer waits for the lock meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The device added above exists in memory alone until the commit.
  EXPECT_EQ(read_file(database()), "{}");
  // Writes the change and gives up the lock, which the child needs before the wait below can end.
  EXPECT_EQ(tintoraConfig_EditCommit(edit, reason, sizeof reason), 0);
  EXPECT_EQ(wait_for(child), 0);
  // Holding both the device and the key shows that the child read the file after the commit and
  // not before.
  EXPECT_EQ(document_in(database()),
            R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"id":"held"}]},)"
            R"("settings":{"key":"after"}}}}})");

  // An aborted edit writes nothing and gives the lock up: the next edit can begin.
  const std::string written = read_file(database());
  edit = tintoraConfig_EditBegin(database().c_str(), &config, nullptr, 0);
  ASSERT_TRUE(edit);
  EXPECT_EQ(tintoraConfig_DeviceRemove(config, nullptr, 0), 0);
  tintoraConfig_EditAbort(edit);
  EXPECT_EQ(read_file(database()), written);
  edit = tintoraConfig_EditBegin(database().c_str(), &config, nullptr, 0);
  ASSERT_TRUE(edit);
  EXPECT_EQ(tintoraConfig_EditCommit(edit, nullptr, 0), 0);  // unchanged: not written
  EXPECT_EQ(read_file(database()), written);
}

TEST_F(EditFile, AnEditHeldOpenRefusesWhatEditFileRefuses) {
  // Gives config a value other than null, so that the null found after the refused call must have
  // been put there by EditBegin.
  tintoraConfig_s unset{};
  tintoraConfig_s *config = &unset;
  EXPECT_FALSE(tintoraConfig_EditBegin(nullptr, &config, nullptr, 0));
  EXPECT_EQ(config, nullptr);
  EXPECT_FALSE(tintoraConfig_EditBegin(database().c_str(), nullptr, nullptr, 0));
  EXPECT_FALSE(fs::exists(database().parent_path()));
  EXPECT_EQ(tintoraConfig_EditCommit(nullptr, nullptr, 0), -1);
  // Aborting nothing is allowed and, as the next line checks, gives no warning.
  tintoraConfig_EditAbort(nullptr);
  EXPECT_TRUE(messages_.messages().empty());
  for (const UnusableFile &c : kUnusableFiles) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.path() + "/color");
    c.make(database());
    char reason[512] = "";
    EXPECT_FALSE(tintoraConfig_EditBegin(database().c_str(), &config, reason, sizeof reason));
    EXPECT_EQ(config, nullptr);
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
  }
  // Without a buffer the reason is a warning.
  EXPECT_FALSE(tintoraConfig_EditBegin(database().c_str(), &config, nullptr, 0));
  // A count of one also shows that the refusals in the loop, which had a buffer, gave no warnings.
  // The reason is that of the table's last entry, whose state is still on disk.
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_NE(messages_.messages()[0].text.find("could not lock"), std::string::npos);
}

// Eight processes change one file at once, 15 times each. If one read the file outside the lock,
// it would write back a state lacking another's change, and a device or key would be gone at the
// end.
TEST_F(EditFile, EditorsAndKeyWritersAtOnceLoseNothing) {
  constexpr int kEditors = 4;
  constexpr int kKeyWriters = 4;
  constexpr int kEach = 15;
  // tintoraDBSetString's user database is this file.
  const ScopedEnv config_home("XDG_CONFIG_HOME", dir_.path());
  const ScopedEnv home("HOME", dir_.path());
  write_file(database(), "{}");
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int writer = 0; writer < kEditors + kKeyWriters; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failures = 0;
      for (int k = 0; k < kEach; ++k) {
        // Unique across processes and rounds: w0_0 to w3_14 name devices, w4_0 to w7_14 name keys,
        // so a lost change can be told by its name.
        const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(k);
        if (writer < kEditors) {
          Edit edit = adding(name);
          failures += tintoraConfig_EditFile(database().c_str(), &Edit::run, &edit, nullptr, 0);
        } else {
          failures += tintoraDBSetString(("org/zephyrane/tintora/settings/" + name).c_str(),
                                         tintoraSCOPE_USER, "set", nullptr);
        }
      }
      // Ends the child here; otherwise it would go on with the outer loop and fork children of its
      // own.
      child_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) EXPECT_EQ(wait_for(child), 0);

  const tintora::unique_config config(tintoraConfig_FromMem(read_file(database()).c_str()));
  ASSERT_TRUE(config);
  // 4 editors with 15 devices each make 60. Together with the search for each id below, this rules
  // out devices lost as well as devices added twice.
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), kEditors * kEach);
  for (int writer = 0; writer < kEditors + kKeyWriters; ++writer)
    for (int k = 0; k < kEach; ++k) {
      const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(k);
      SCOPED_TRACE(name);
      if (writer < kEditors) {
        EXPECT_GE(tintoraConfig_DeviceFind(config.get(), nullptr, 0,
                                           (R"({"id":")" + name + "\"}").c_str()),
                  0);
      } else {
        const char *value = nullptr;
        EXPECT_EQ(tintoraConfig_GetString(
                      config.get(), ("org/zephyrane/tintora/settings/" + name).c_str(), &value),
                  0);
      }
    }
}

}  // namespace
}  // namespace tintora::test
