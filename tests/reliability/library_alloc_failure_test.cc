// The library's own allocation failures: every exported function that allocates is called
// again and again while the library's 1st, 2nd, ... k-th request for memory (malloc, calloc,
// realloc, strdup, operator new, and the C library calls that allocate: fopen, fdopen,
// opendir, realpath, glob) fails, until a call gets through without meeting the failure;
// then again with every request from the k-th on failing. Each call must give either the
// result of a call with all the memory it wants or its documented failure result, must not
// crash, and must leave no block behind (counted by the wrappers in every build; the
// sanitizer build checks with LeakSanitizer too, the valgrind build at exit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "helpers/library_allocations.hh"
#include "reliability_support.hh"
#include "tintora_edid/edid_test_support.hh"
#include "tintora.h"

#if defined(__SANITIZE_ADDRESS__)
#define TINTORA_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TINTORA_TEST_LSAN 1
#endif
#endif
#ifdef TINTORA_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace tintora::test {
namespace {

namespace allocations = tintora::test::library_allocations;

// Runs library calls with the failing requests armed; everything else a case does (its
// fixture, its summary of the result, its clean-up) allocates without being counted.
struct Library {
  template <class Call>
  auto operator()(Call &&call) {
    allocations::resume();
    struct Pause {
      ~Pause() { allocations::pause(); }
    } pause;
    return call();
  }
};

// What a case hands back, as text, so that a result compares with the result of the call
// that had all its memory.
std::string text_of(const char *text) {
  return text ? '"' + std::string(text) + '"' : "NULL";
}

std::string taken_text(char *text) {
  std::string summary = text_of(text);
  std::free(text);
  return summary;
}

// A list whose array has no room for its entries and the NULL after them shows as "short",
// so that the plain build sees what only a sanitizer would see as an overflow.
std::string list_text(char **list, int count) {
  if (!list) return "NULL";
  const size_t room = allocations::size_of(list);
  if (room && room < (static_cast<size_t>(count) + 1) * sizeof(char *))
    return std::to_string(count) + ": (array short)";
  std::string summary = std::to_string(count) + ":";
  for (int i = 0; i < count; ++i) summary += " " + (list[i] ? std::string(list[i]) : "(null)");
  if (list[count]) summary += " (unterminated)";
  return summary;
}

std::string taken_list(char **list, int count) {
  std::string summary = list_text(list, count);
  tintoraStringListRelease(&list, count, nullptr);
  return summary;
}

std::string json_of(tintoraJValue *node) {
  int level = 0;
  char *json = nullptr;
  tintoraJTreeToJson(node, &level, &json);
  return taken_text(json);
}

const char *const kDevicePath = "org/zephyrane/tintora/device";
const char kDocument[] =
    R"({"a":[1,2.5,"s",true,false,null,{"b":{}}],"c":"d","e":[[],[{"f":-3e2}]],"g":{"h":[0]}})";

struct Case {
  const char *name;
  // Calls the function through library(...) and returns what it gave as text.
  std::function<std::string(Library &library, const ScratchHome &home)> run;
  // The results allowed when a request failed (ECMAScript regular expression), besides the
  // result of a call with all its memory.
  const char *failure;
};

tintoraConfig_s *example_config() {
  return tintoraConfig_FromMem(example_database().c_str());
}

// The example database as a configuration object, released when the case ends.
struct ExampleConfig {
  tintoraConfig_s *config = example_config();
  ~ExampleConfig() { tintoraConfig_Release(&config); }
};

std::string device_record_text(const char *device_class, char **keys, char **values) {
  std::string summary = text_of(device_class);
  for (char **array : {keys, values}) {
    summary += " |";
    for (int i = 0; array && array[i]; ++i) summary += " " + std::string(array[i]);
    if (!array) summary += " NULL";
    tintoraStringListRelease(&array, array ? 6 : 0, nullptr);
  }
  return summary;
}

// The result of an edit of config and whether it changed the document, with the document after
// a change.
template <class Edit>
std::string edit_summary(tintoraConfig_s *config, Library &library, Edit &&edit) {
  const std::string before = json_of(config->quor);
  const int rc = library(edit);
  const std::string after = json_of(config->quor);
  return std::to_string(rc) + (after == before ? " unchanged" : " changed " + after);
}

// The device record of an EDID whose panel a registration test uses; serial 0 is a
// placeholder, so two such panels have one identity.
std::string record_text(const std::vector<unsigned char> &edid) {
  char *record = nullptr;
  tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &record, nullptr, 0);
  const std::string text = record ? record : "{}";
  std::free(record);
  return text;
}

std::vector<unsigned char> other_panel(unsigned serial) {
  return tintora::test::EdidBuilder().set_serial_number(1000 + serial).bytes();
}

std::string other_record(unsigned serial) {
  return record_text(other_panel(serial));
}

std::string panel_at(const char *connector) {
  std::string text = record_text(tintora::test::EdidBuilder().bytes());
  text.insert(text.size() - 1, std::string(",\"connector\":\"") + connector + "\"");
  return text;
}

std::string device_document(const std::string &classes) {
  return R"({"org":{"zephyrane":{"tintora":{"device":{)" + classes + "}}}}}";
}

// Registers, in document, a panel that stays at DP-1, its twin moved from DP-2 to HDMI-1, the
// other monitor (when registered without connector) now at DP-3, and a new monitor at DP-4:
// the result with the positions, outcomes and old connectors, or the document as edit_summary
// shows it when the registration was refused.
std::string registration_summary(Library &library, const std::string &document) {
  tintoraConfig_s *config = tintoraConfig_FromMem(document.c_str());
  const auto panel = tintora::test::EdidBuilder().bytes();
  const auto other = other_panel(1), added = other_panel(2);
  const void *edids[] = {panel.data(), panel.data(), other.data(), added.data()};
  const size_t sizes[] = {panel.size(), panel.size(), other.size(), added.size()};
  const char *connectors[] = {"DP-1", "HDMI-1", "DP-3", "DP-4"};
  int positions[4] = {}, outcomes[4] = {};
  char **moved_from = nullptr;
  std::string summary = edit_summary(config, library, [&] {
    return tintoraConfig_RegisterDisplays(config, nullptr, 4, edids, sizes, connectors, positions,
                                          outcomes, &moved_from, nullptr);
  });
  if (!summary.starts_with("-1")) {
    summary = "registered";
    for (size_t i = 0; i < 4; ++i)
      summary += " " + std::to_string(positions[i]) + "/" + std::to_string(outcomes[i]) + "/" +
                 (moved_from && moved_from[i] ? moved_from[i] : "-");
  }
  std::free(moved_from);
  tintoraConfig_Release(&config);
  return summary;
}

// The user's database after a write, by its devices.
std::string user_devices(const ScratchHome &home) {
  return device_summary(read_file(home.user_db()));
}

// An edit for tintoraConfig_EditFile: one scanner more; 9 when it could not be added.
int add_scanned_device(tintoraConfig_s *config, void *) {
  return tintoraConfig_DeviceAdd(config, nullptr, "scanner", R"({"id":"added-under-lock"})") >= 0
             ? 0
             : 9;
}

// Standard error goes to /dev/null while it lives: the default message hooks write there.
struct QuietStandardError {
  int saved = ::dup(2);
  QuietStandardError() {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
  }
};

// A user's and a system's monitors, to find the same device in the other: the user's second
// has the identity of the system's first, and the system's second is the user's first.
const char kUserIdentities[] =
    R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)"
    R"({"EDID_md5":"aa"},{"EDID_mnft":"TNT","EDID_model_id":1,"EDID_serial":"KV96-20931"}]}}}}})";
const char kSystemIdentities[] =
    R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)"
    R"({"EDID_mnft":"TNT","EDID_model_id":1,"EDID_serial":"KV96-20931","EDID_md5":"bb"},)"
    R"({"EDID_md5":"aa"}]}}}}})";

// What a read of a database file gave: its device count and label, or NULL and the reason;
// the object is released.
std::string read_summary(tintoraConfig_s *config, const char *reason) {
  const std::string summary = config ? std::to_string(tintoraConfig_DevicesCount(config, nullptr)) +
                                           " " + text_of(config->info)
                                     : "NULL " + std::string(reason);
  tintoraConfig_Release(&config);
  return summary;
}

// The user's configuration paths a read search of patterns finds: the count, the error and the
// names found.
std::string user_paths_read(Library &library, const char *patterns) {
  int error = -1;
  char **paths = nullptr;
  const int count = library([&] {
    return basedir_search(&error, &paths, xdg_kind_config, xdg_mode_read, xdg_scope_user, patterns);
  });
  std::string summary = std::to_string(count) + " " + std::to_string(error);
  for (int i = 0; i < count; ++i) summary += std::strrchr(paths[i], '/');
  xdg_free(paths, count);
  return summary;
}

const Case kCases[] = {
    // ---- strings and lists
    {"StringSplit",
     [](Library &library, const ScratchHome &) {
       int count = -1;
       char **fields = library([&] { return tintoraStringSplit("a,b,,c", ',', &count, nullptr); });
       return taken_list(fields, count);
     },
     "NULL"},
    {"StringCopy",
     [](Library &library, const ScratchHome &) {
       return taken_text(library([] { return tintoraStringCopy("colour", nullptr); }));
     },
     "NULL"},
    {"StringAddPrintf",
     [](Library &library, const ScratchHome &) {
       char *text = strdup("xy");
       const int rc = library(
           [&] { return tintoraStringAddPrintf(&text, nullptr, nullptr, "%s-%d", "ab", 5); });
       return std::to_string(rc) + " " + taken_text(text);
     },
     R"(1 "xy")"},
    {"StringListCat",
     [](Library &library, const ScratchHome &) {
       const char *first[] = {"a", "b", "c"};
       const char *second[] = {"d", "e"};
       int count = -1;
       char **list = library([&] {
         return tintoraStringListCat(const_cast<char **>(first), 3, const_cast<char **>(second), 2,
                                     &count, nullptr);
       });
       return taken_list(list, count);
     },
     // A copy that failed leaves its slot NULL; the caller can still release the list.
     R"(NULL|5:( (a|\(null\)))( (b|\(null\)))( (c|\(null\)))( (d|\(null\)))( (e|\(null\))))"},
    {"StringListAddStaticString",
     [](Library &library, const ScratchHome &) {
       char **list = tintoraStringSplit("a,b", ',', nullptr, nullptr);
       int count = 2;
       library([&] { tintoraStringListAddStaticString(&list, &count, "new", nullptr, nullptr); });
       return taken_list(list, count);
     },
     R"(2: a b|3: a b \(null\)|3:( (a|\(null\)))( (b|\(null\)))( (new|\(null\))))"},
    {"StringListAdd",
     [](Library &library, const ScratchHome &) {
       char **list = tintoraStringSplit("a", ',', nullptr, nullptr);
       int count = 1;
       const char *append[] = {"b", "c"};
       library([&] {
         tintoraStringListAdd(&list, &count, const_cast<char **>(append), 2, nullptr, nullptr);
       });
       return taken_list(list, count);
     },
     R"(1: a|3:( (a|\(null\)))( (b|\(null\)))( (c|\(null\))))"},
    {"StringListFreeDoubles",
     [](Library &library, const ScratchHome &) {
       char **list = tintoraStringSplit("a,b,a,c,b", ',', nullptr, nullptr);
       int count = 5;
       library([&] { tintoraStringListFreeDoubles(list, &count, nullptr); });
       return taken_list(list, count);
     },
     "5: a b a c b"},
    {"QuorMessageFunc",
     [](Library &library, const ScratchHome &) {
       const QuietStandardError quiet;
       return std::to_string(
           library([] { return quor_message_func(quor_MSG_INFO, nullptr, "%s", "a message"); }));
     },
     "1"},

    // ---- messages
    {"MessageFormat",
     [](Library &library, const ScratchHome &) {
       char *line = nullptr;
       library([&] { return tintoraMessageFormat(&line, tintoraLevelWarning, nullptr, "text"); });
       // The time stamp differs from call to call.
       const std::string summary =
           line ? std::regex_replace(line, std::regex("[0-9.]+"), "T") : std::string("NULL");
       std::free(line);
       return summary;
     },
     "NULL"},
    {"MessageFunc",
     [](Library &library, const ScratchHome &) {
       const QuietStandardError quiet;
       return std::to_string(
           library([] { return tintoraMessageFunc(tintoraLevelWarning, nullptr, "%d", 7); }));
     },
     "1"},

    // ---- JSON trees
    {"JTreeParse",
     [](Library &library, const ScratchHome &) {
       char error[256] = "";
       tintoraJValue *root =
           library([&] { return tintoraJTreeParse(kDocument, error, sizeof error); });
       const std::string summary = root ? json_of(root) : "NULL " + std::string(error);
       tintoraJTreeFree(root);
       return summary;
     },
     "NULL Out of memory.*"},
    {"JTreeParseThroughYajl",
     [](Library &library, const ScratchHome &) {
       // A comment takes the text past the fast path to yajl, whose description of a parse
       // that ran out of memory must not be lost with the memory for its copy.
       char error[256] = "";
       tintoraJValue *root = library(
           [&] { return tintoraJTreeParse("/* a */ [2.25, {\"k\": true}]", error, sizeof error); });
       const std::string summary = root ? json_of(root) : "NULL " + std::string(error);
       tintoraJTreeFree(root);
       return summary;
     },
     "NULL [\\s\\S]*"},
    {"JTreeGetValueCreates",
     [](Library &library, const ScratchHome &) {
       tintoraJValue *root = tintoraJTreeParse(R"({"a":{"x":1}})", nullptr, 0);
       tintoraJValue *made =
           library([&] { return tintoraJTreeGetValue(root, tintoraJFlagCreate, "a/b/[1]/c"); });
       const std::string summary = (made ? "made " : "NULL ") + json_of(root);
       tintoraJTreeFree(root);
       return summary;
     },
     // Out of memory leaves the tree as it was.
     R"(NULL "\{\n  "a": \{\n    "x": 1\n  \}\n\}")"},
    {"JTreeGetValuefCreates",
     [](Library &library, const ScratchHome &) {
       tintoraJValue *root = tintoraJTreeParse("{}", nullptr, 0);
       tintoraJValue *made = library(
           [&] { return tintoraJTreeGetValuef(root, tintoraJFlagCreate, "%s/[%d]", "list", 0); });
       const std::string summary = (made ? "made " : "NULL ") + json_of(root);
       tintoraJTreeFree(root);
       return summary;
     },
     R"(NULL "\{\n\}")"},
    {"JTreeFreeNode",
     [](Library &library, const ScratchHome &) {
       tintoraJValue *root = tintoraJTreeParse(R"({"a":{"b":{"c":1},"d":2}})", nullptr, 0);
       library([&] { tintoraJTreeFreeNode(root, "a/b/c"); });
       const std::string summary = json_of(root);
       tintoraJTreeFree(root);
       return summary;
     },
     R"("\{\n  "a": \{\n    "b": \{\n      "c": 1\n    \},\n    "d": 2\n  \}\n\}")"},
    {"JValueSetString",
     [](Library &library, const ScratchHome &) {
       tintoraJValue *root = tintoraJTreeParse(R"({"a":5})", nullptr, 0);
       const int rc = library(
           [&] { return tintoraJValueSetString(tintoraJTreeGetValue(root, 0, "a"), "five"); });
       const std::string summary = std::to_string(rc) + " " + json_of(root);
       tintoraJTreeFree(root);
       return summary;
     },
     R"(1 "\{\n  "a": 5\n\}")"},
    {"JValueText",
     [](Library &library, const ScratchHome &) {
       tintoraJValue *root = tintoraJTreeParse(R"({"a":2.50})", nullptr, 0);
       char *text =
           library([&] { return tintoraJValueText(tintoraJTreeGetValue(root, 0, "a"), nullptr); });
       tintoraJTreeFree(root);
       return taken_text(text);
     },
     "NULL"},
    {"JTreeToPaths",
     [](Library &library, const ScratchHome &) {
       tintoraJValue *root = tintoraJTreeParse(kDocument, nullptr, 0);
       char **list = static_cast<char **>(std::calloc(2, sizeof(char *)));
       list[0] = strdup("top");
       library([&] { tintoraJTreeToPaths(root, 0, &list); });
       int count = 0;
       while (list[count]) ++count;
       tintoraJTreeFree(root);
       return taken_list(list, count);
     },
     // Without memory for the paths the caller's list stays as it was.
     "1: top"},
    {"JTreeToJson",
     [](Library &library, const ScratchHome &) {
       tintoraJValue *root = tintoraJTreeParse(kDocument, nullptr, 0);
       int level = 0;
       char *json = strdup("before ");
       library([&] { tintoraJTreeToJson(root, &level, &json); });
       tintoraJTreeFree(root);
       return taken_text(json);
     },
     "NULL"},

    // ---- files and paths
    {"OpenFile",
     [](Library &library, const ScratchHome &home) {
       const std::string path = home.user_db().string();
       size_t size = 7;
       char *text = library([&] { return tintoraOpenFile(path.c_str(), &size); });
       return std::to_string(text ? size : 0) + " " + taken_text(text).substr(0, 40);
     },
     "0 NULL"},
    {"ReadFileSToMem",
     [](Library &library, const ScratchHome &home) {
       FILE *stream = std::fopen(home.user_db().c_str(), "rb");
       size_t size = 0;
       char *text = library([&] { return tintoraReadFileSToMem(stream, &size); });
       std::fclose(stream);
       return std::to_string(text ? size : 0) + " " + taken_text(text).substr(0, 40);
     },
     "0 NULL"},
    {"ExtractPathFromFileName",
     [](Library &library, const ScratchHome &) {
       return taken_text(library([] { return tintoraExtractPathFromFileName_("/a/b/c.json"); }));
     },
     "NULL"},
    {"PathGetParent",
     [](Library &library, const ScratchHome &) {
       return taken_text(library([] { return tintoraPathGetParent_("/a/b/c/"); }));
     },
     "NULL"},
    {"IsFileFull",
     [](Library &library, const ScratchHome &home) {
       const std::string path = home.user_db().string();
       return std::to_string(library([&] { return tintoraIsFileFull_(path.c_str(), "r"); }));
     },
     // A file that cannot be opened for want of memory counts as one that cannot be opened.
     "0"},
    {"MakeDir",
     [](Library &library, const ScratchHome &home) {
       const std::string path = (home.dir() / "made/deeper/file").string();
       const int rc = library([&] { return tintoraMakeDir_(path.c_str()); });
       fs::remove_all(home.dir() / "made");
       return std::to_string(rc);
     },
     "-1"},
    {"WriteFile",
     [](Library &library, const ScratchHome &home) {
       const fs::path path = home.dir() / "out" / "file.txt";
       write_file(path, "old");
       const size_t written = library([&] { return tintoraWriteFile(path.c_str(), "new!", 4); });
       const std::string summary = std::to_string(written) + " " + read_file(path);
       fs::remove_all(path.parent_path());
       return summary;
     },
     // A failed write leaves the old content.
     "0 old"},

    // ---- base directories and globs
    {"BasedirSearchRead",
     [](Library &library, const ScratchHome &) {
       return user_paths_read(library, "color/settings/tintora.json:color/settings/*.json");
     },
     "0 1"},
    // One name, so that no other alternative finds again what a failed glob did not.
    {"BasedirSearchReadOneName",
     [](Library &library, const ScratchHome &) {
       return user_paths_read(library, "color/settings/tintora.json");
     },
     "0 1"},
    {"BasedirSearchWrite",
     [](Library &library, const ScratchHome &) {
       int error = -1;
       char **paths = nullptr;
       const int count = library([&] {
         return basedir_search(&error, &paths, xdg_kind_data, xdg_mode_write, xdg_scope_user,
                               "color/new/file.json");
       });
       const std::string summary = std::to_string(count) + " " + std::to_string(error);
       xdg_free(paths, count);
       return summary;
     },
     "0 1"},
    {"Portglob",
     [](Library &library, const ScratchHome &home) {
       const std::string pattern = (home.dir() / "config/color/settings/*.json").string();
       portglob state{};
       const int rc = library([&] { return portglob_create(&state, pattern.c_str()); });
       std::string summary = std::to_string(rc);
       while (char *match = library([&] { return portglob_next(&state); })) {
         summary += std::strrchr(match, '/');
         std::free(match);
       }
       summary += " merr " + std::to_string(state.merr);
       portglob_cleanup(&state);
       return summary;
     },
     "1 merr 0|0 merr 1"},

    // ---- configuration objects
    {"ConfigFromMem",
     [](Library &library, const ScratchHome &) {
       const std::string text = example_database();
       tintoraConfig_s *config = library([&] { return tintoraConfig_FromMem(text.c_str()); });
       const std::string summary =
           config ? std::to_string(tintoraConfig_DevicesCount(config, nullptr)) : "NULL";
       tintoraConfig_Release(&config);
       return summary;
     },
     "NULL"},
    {"ConfigFromFile",
     [](Library &library, const ScratchHome &home) {
       const std::string path = home.user_db().string();
       char reason[128] = "unset";
       tintoraConfig_s *config = library([&] {
         return tintoraConfig_FromFile(path.c_str(), tintoraFILE_TO_REWRITE, reason, sizeof reason);
       });
       return read_summary(config, reason);
     },
     // Out of memory is the system's reason, never a verdict on the file.
     "NULL Cannot allocate memory"},
    {"ConfigFromFileMatching",
     [](Library &library, const ScratchHome &home) {
       const std::string path = home.user_db().string();
       char reason[128] = "unset";
       tintoraConfig_s *config = library([&] {
         return tintoraConfig_FromFileMatching(path.c_str(), 0, R"({"profile_name": "x.icc"})",
                                               reason, sizeof reason);
       });
       return read_summary(config, reason);
     },
     // Out of memory is the system's reason, never a verdict on the file or the members.
     "NULL Cannot allocate memory"},
    {"ConfigFromFileDisplay",
     [](Library &library, const ScratchHome &home) {
       const std::string path = home.user_db().string();
       const std::vector<unsigned char> edid = tintora::test::EdidBuilder().bytes();
       char reason[128] = "unset";
       tintoraConfig_s *config = library([&] {
         return tintoraConfig_FromFileDisplay(path.c_str(), 0, edid.data(), edid.size(), reason,
                                              sizeof reason);
       });
       return read_summary(config, reason);
     },
     // Out of memory is the system's reason, never a verdict on the file or the EDID.
     "NULL Cannot allocate memory"},
    {"ConfigSetInfo",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       tintoraConfig_SetInfo(example.config, "old.json");
       library([&] { tintoraConfig_SetInfo(example.config, "new.json"); });
       return text_of(example.config->info);
     },
     R"("old.json")"},
    {"ConfigDeviceClassGet",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       return taken_text(
           library([&] { return tintoraConfig_DeviceClassGet(example.config, nullptr); }));
     },
     "NULL"},
    {"ConfigDeviceGet",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       char **keys = nullptr, **values = nullptr;
       const char *device_class = library([&] {
         return tintoraConfig_DeviceGet(example.config, nullptr, 2, &keys, &values, nullptr);
       });
       return device_record_text(device_class, keys, values);
     },
     // The class is found; the record is handed out as far as it was made.
     R"("printer" \|.*)"},
    {"ConfigDeviceGetJSON",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       char *json = nullptr;
       const char *device_class = library([&] {
         return tintoraConfig_DeviceGetJSON(example.config, nullptr, 1, 0, nullptr, &json, nullptr);
       });
       return text_of(device_class) + " " + taken_text(json);
     },
     "NULL NULL"},
    {"ConfigGetKeyNames",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       char **names = nullptr;
       int n = -1;
       const int rc = library([&] {
         return tintoraConfig_GetKeyNames(example.config, kDevicePath, 1, nullptr, &names, &n);
       });
       return std::to_string(rc) + " " + taken_list(names, names ? n : 0);
     },
     "1 NULL"},
    {"ConfigGetStringf",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       const char *value = nullptr;
       const int rc = library([&] {
         return tintoraConfig_GetStringf(example.config, &value, "%s/%s/[%d]/%s", kDevicePath,
                                         "camera", 0, "illuminant");
       });
       return std::to_string(rc) + " " + text_of(value);
     },
     // Callers rely on it: a path that cannot be printed counts as found, the value untouched.
     "0 NULL"},
    {"ConfigGetStrings",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       const char *paths[] = {"org/zephyrane/tintora/device/monitor/[0]/EDID_model",
                              "org/zephyrane/tintora/device/scanner/[0]/model", nullptr};
       char **values = nullptr;
       int n = -1;
       const int rc = library([&] {
         return tintoraConfig_GetStrings(example.config, const_cast<char **>(paths), nullptr,
                                         &values, &n);
       });
       return std::to_string(rc) + " " + taken_list(values, values ? n : 0);
     },
     "1 NULL"},
    {"EdidToJSON",
     [](Library &library, const ScratchHome &) {
       const std::vector<unsigned char> edid = tintora::test::EdidBuilder()
                                                   .set_serial_number(77)
                                                   .set_text_descriptor(0, 0xfc, "TNT 27")
                                                   .bytes();
       char *json = nullptr;
       char error[128] = "";
       const int rc = library([&] {
         return tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &json, error, sizeof error);
       });
       return std::to_string(rc) + " " + taken_text(json);
     },
     "1 NULL"},
    {"ConfigDeviceFind",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       return std::to_string(library([&] {
         return tintoraConfig_DeviceFind(example.config, nullptr, 0,
                                         R"({"PPD_model":"PhotoJet 870","prefix":"PPD_"})");
       }));
     },
     "-1"},
    {"ConfigDeviceFindEdid",
     [](Library &library, const ScratchHome &) {
       const std::vector<unsigned char> edid = tintora::test::EdidBuilder().bytes();
       char *record = nullptr;
       tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &record, nullptr, 0);
       const std::string text = "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":{\"monitor\":[" +
                                std::string(record) + "]}}}}}";
       std::free(record);
       tintoraConfig_s *config = tintoraConfig_FromMem(text.c_str());
       const int position = library(
           [&] { return tintoraConfig_DeviceFindEdid(config, nullptr, edid.data(), edid.size()); });
       tintoraConfig_Release(&config);
       return std::to_string(position);
     },
     "-1"},
    {"ConfigDeviceFindDisplay",
     [](Library &library, const ScratchHome &) {
       const std::vector<unsigned char> edid = tintora::test::EdidBuilder().bytes();
       char *record = nullptr;
       tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &record, nullptr, 0);
       const std::string device(record);
       std::free(record);
       // The display's panel twice, the second at its connector.
       const std::string text = "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":{\"monitor\":[" +
                                device + "," + device.substr(0, device.size() - 1) +
                                ",\"connector\":\"DP-2\"}]}}}}}";
       tintoraConfig_s *config = tintoraConfig_FromMem(text.c_str());
       const int position = library([&] {
         return tintoraConfig_DeviceFindDisplay(config, nullptr, edid.data(), edid.size(), "DP-2");
       });
       tintoraConfig_Release(&config);
       return std::to_string(position);
     },
     "-1"},
    {"ConfigDeviceFindDevice",
     [](Library &library, const ScratchHome &) {
       tintoraConfig_s *mine = tintoraConfig_FromMem(kUserIdentities);
       tintoraConfig_s *theirs = tintoraConfig_FromMem(kSystemIdentities);
       const int position =
           library([&] { return tintoraConfig_DeviceFindDevice(mine, nullptr, theirs, 0); });
       tintoraConfig_Release(&mine);
       tintoraConfig_Release(&theirs);
       return std::to_string(position);
     },
     "-1"},
    {"ConfigDeviceFindDevices",
     [](Library &library, const ScratchHome &) {
       tintoraConfig_s *mine = tintoraConfig_FromMem(kUserIdentities);
       tintoraConfig_s *theirs = tintoraConfig_FromMem(kSystemIdentities);
       int positions[2] = {-7, -7};
       const int result = library(
           [&] { return tintoraConfig_DeviceFindDevices(mine, nullptr, theirs, positions, 2); });
       tintoraConfig_Release(&mine);
       tintoraConfig_Release(&theirs);
       return result == 0 ? std::to_string(positions[0]) + "," + std::to_string(positions[1])
                          : std::to_string(result) + "," + std::to_string(positions[0]);
     },
     "-1,-7"},
    {"ConfigRegisterDisplays",
     [](Library &library, const ScratchHome &) {
       return registration_summary(
           library, device_document(R"("monitor":[)" + panel_at("DP-1") + "," + panel_at("DP-2") +
                                    "," + other_record(1) + "]"));
     },
     "-1 unchanged"},
    {"ConfigRegisterDisplaysMakesTheChain",
     [](Library &library, const ScratchHome &) {
       return registration_summary(library, R"({"org":{"other":1}})");
     },
     "-1 unchanged"},
    {"ConfigDeviceAdd",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       return edit_summary(example.config, library, [&] {
         return tintoraConfig_DeviceAdd(example.config, nullptr, "camera",
                                        R"({"id":"new","n":[1,{"m":2.5}]})");
       });
     },
     // A device that could not be added leaves the document as it was.
     "-1 unchanged"},
    {"ConfigDeviceAddMakesTheChain",
     [](Library &library, const ScratchHome &) {
       tintoraConfig_s *config = tintoraConfig_FromMem(R"({"org":{"other":1}})");
       const std::string summary = edit_summary(config, library, [&] {
         return tintoraConfig_DeviceAdd(config, nullptr, "scanner", R"({"id":"new"})");
       });
       tintoraConfig_Release(&config);
       return summary;
     },
     "-1 unchanged"},
    {"ConfigDeviceSet",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       return edit_summary(example.config, library, [&] {
         return tintoraConfig_DeviceSet(example.config, nullptr, 0, "EDID_model",
                                        R"({"name":"TNT 27","sizes":[27,"in"]})");
       });
     },
     "1 unchanged"},
    {"ConfigDeviceSetAddsAMember",
     [](Library &library, const ScratchHome &) {
       ExampleConfig example;
       return edit_summary(example.config, library, [&] {
         return tintoraConfig_DeviceSet(example.config, nullptr, 1, "new member", "2.25");
       });
     },
     "1 unchanged"},
    {"GetInstallPath",
     [](Library &library, const ScratchHome &) {
       return taken_text(library(
           [] { return tintoraGetInstallPath(tintoraPATH_SETTINGS, tintoraSCOPE_USER, nullptr); }));
     },
     "NULL"},

    {"ProfilePath",
     [](Library &library, const ScratchHome &home) {
       // Found on the second level below the user's ICC folder, after every folder was read.
       write_file(home.dir() / "home/.local/share/color/icc/devices/display/x.icc", "icc");
       fs::create_directories(home.dir() / "home/.local/share/color/icc/other");
       return taken_text(
           library([] { return tintoraProfilePath("x.icc", tintoraSCOPE_USER, nullptr); }));
     },
     "NULL"},
    {"ProfileFolders",
     [](Library &library, const ScratchHome &) {
       char *folders = library([] { return tintoraProfileFolders(tintoraSCOPE_ALL, nullptr); });
       const std::string summary = folders ? "folders" : "NULL";
       std::free(folders);
       return summary;
     },
     "NULL"},
    {"ProfileInstallFolder",
     [](Library &library, const ScratchHome &) {
       char *folder =
           library([] { return tintoraProfileInstallFolder(tintoraSCOPE_USER, nullptr); });
       const std::string summary = folder ? std::strrchr(folder, '/') : "NULL";
       std::free(folder);
       return summary;
     },
     "NULL"},
    {"DisplayProfilePath",
     [](Library &library, const ScratchHome &home) {
       // The user's device names no profile; the system's device at the display's connector
       // names one, found below the user's ICC folder.
       const std::vector<unsigned char> edid = tintora::test::EdidBuilder().bytes();
       char *record = nullptr;
       tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &record, nullptr, 0);
       const std::string device(record);
       std::free(record);
       const std::string head = R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)";
       write_file(home.user_db(), head + device + "]}}}}}");
       write_file(home.dir() / "system/color/settings/tintora.json",
                  head + device + "," + device.substr(0, device.size() - 1) +
                      R"(,"connector":"DP-2","profile_name":"x.icc"}]}}}}})");
       write_file(home.dir() / "home/.local/share/color/icc/display/x.icc", "icc");
       return taken_text(library([&] {
         return tintoraDisplayProfilePath(edid.data(), edid.size(), "DP-2", tintoraSCOPE_ALL,
                                          nullptr);
       }));
     },
     "NULL"},

    // ---- database objects, queries and writing
    {"ArrayPush",
     [](Library &library, const ScratchHome &) {
       tintoraArray_s array{};
       int pushed = 0, rc = 0;
       static int items[20];
       while (pushed < 20 && (rc = library([&] { return tintoraArray_Push(&array); })) == 0)
         array.items[tintoraArray_Count(&array)] = &items[pushed++];
       const std::string summary = std::to_string(rc) + " " + std::to_string(pushed) + " " +
                                   std::to_string(array.items ? tintoraArray_Count(&array) : 0);
       std::free(array.items);
       return summary;
     },
     // A push that fails keeps every entry so far.
     "1 ([0-9]+) \\1"},
    {"DBGetJSONFile",
     [](Library &library, const ScratchHome &) {
       char *path = library([] { return tintoraDBGetJSONFile(tintoraSCOPE_USER); });
       const std::string summary = path ? std::strrchr(path, '/') : "NULL";
       std::free(path);
       return summary;
     },
     "NULL"},
    {"DatabasePath",
     [](Library &library, const ScratchHome &) {
       char *path = library([] { return tintoraDatabasePath(tintoraSCOPE_USER, nullptr); });
       const std::string summary = path ? std::strrchr(path, '/') : "NULL";
       std::free(path);
       return summary;
     },
     "NULL"},
    {"DBNewFrom",
     [](Library &library, const ScratchHome &) {
       tintoraDB_s *db = library([] { return tintoraDB_NewFrom(kDevicePath, tintoraSCOPE_ALL); });
       const std::string summary =
           db ? text_of(db->key_name) + " " + std::to_string(tintoraArray_Count(&db->configs))
              : "NULL";
       tintoraDB_Release(&db);
       return summary;
     },
     "NULL"},
    {"DBAddScope",
     [](Library &library, const ScratchHome &) {
       tintoraDB_s *db = tintoraDB_NewFrom(nullptr, tintoraSCOPE_SYSTEM);
       const int rc = library([&] { return tintoraDB_AddScope(db, nullptr, tintoraSCOPE_USER); });
       const std::string summary =
           std::to_string(rc) + " " + std::to_string(tintoraArray_Count(&db->configs));
       tintoraDB_Release(&db);
       return summary;
     },
     "1 0"},
    {"DBGetString",
     [](Library &library, const ScratchHome &) {
       tintoraDB_s *db = tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL);
       const char *value = nullptr;
       // A plain lookup asks for no memory; a position spelled in a long form is read from a
       // copy of its text, the one request a lookup can make.
       const int rc = library([&] {
         return tintoraDB_GetString(
             db, "org/zephyrane/tintora/device/printer/[0x0000000000000000]/PPD_media", &value);
       });
       const std::string summary = std::to_string(rc) + " " + text_of(value);
       tintoraDB_Release(&db);
       return summary;
     },
     // No copy of the position's text: the path names nothing (-1), as for a key no file holds.
     "-1 NULL"},
    {"DBGetKeyNames",
     [](Library &library, const ScratchHome &) {
       tintoraDB_s *db = tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL);
       char **names = nullptr;
       int count = -1;
       const int rc = library([&] {
         return tintoraDB_GetKeyNames(db, kDevicePath, 1, nullptr, nullptr, &names, &count);
       });
       tintoraDB_Release(&db);
       return std::to_string(rc) + " " + taken_list(names, names ? count : 0);
     },
     "1 NULL"},
    {"GetShortKeyFromFullKeyPath",
     [](Library &library, const ScratchHome &) {
       char *temporary = nullptr;
       const char *key =
           library([&] { return tintoraGetShortKeyFromFullKeyPath("a/b/key.suffix", &temporary); });
       const std::string summary = text_of(key);
       std::free(temporary);
       return summary;
     },
     "NULL"},
    {"DBSetString",
     [](Library &library, const ScratchHome &home) {
       write_file(home.user_db(), example_database());
       const int rc = library([] {
         return tintoraDBSetString("org/zephyrane/tintora/device/camera/[0]/illuminant",
                                   tintoraSCOPE_USER, "D65", nullptr);
       });
       return std::to_string(rc) + " " + user_devices(home);
     },
     // A write that fails leaves the database as it was.
     R"(1 [\s\S]*"illuminant": "D50"[\s\S]*)"},
    {"DBSetStringMakesTheDatabase",
     [](Library &library, const ScratchHome &home) {
       fs::remove(home.user_db());
       const int rc = library([] {
         return tintoraDBSetString("org/zephyrane/tintora/device/camera/[0]/illuminant",
                                   tintoraSCOPE_USER, "D65", nullptr);
       });
       return std::to_string(rc) + " " + user_devices(home);
     },
     // A write that fails makes no file.
     "1 <unparsable>"},
    {"DBSetStringDeletes",
     [](Library &library, const ScratchHome &home) {
       write_file(home.user_db(), example_database());
       const int rc = library([] {
         return tintoraDBSetString("org/zephyrane/tintora/device/camera/[0]/illuminant",
                                   tintoraSCOPE_USER, nullptr, "delete");
       });
       return std::to_string(rc) + " " + user_devices(home);
     },
     R"(1 [\s\S]*"illuminant": "D50"[\s\S]*)"},
    {"ConfigEditFile",
     [](Library &library, const ScratchHome &home) {
       write_file(home.user_db(), example_database());
       const std::string path = home.user_db().string();
       char reason[256] = "";
       const int rc = library([&] {
         return tintoraConfig_EditFile(path.c_str(), add_scanned_device, nullptr, reason,
                                       sizeof reason);
       });
       return std::to_string(rc) + " " + user_devices(home);
     },
     // Out of memory on the way (the edit's own failure is 9), the file stays as it was.
     R"((1|9) (?![\s\S]*added-under-lock)[\s\S]*"illuminant": "D50"[\s\S]*)"},
    {"ConfigEditFileDroppingComments",
     [](Library &library, const ScratchHome &home) {
       const std::string text = example_database();
       write_file(home.user_db(), "// the example\n" + text);
       const std::string path = home.user_db().string();
       char reason[256] = "";
       const int rc = library([&] {
         return tintoraConfig_EditFileFlags(path.c_str(), tintoraEDIT_DROP_COMMENTS,
                                            add_scanned_device, nullptr, reason, sizeof reason);
       });
       return std::to_string(rc) + " " + read_file(home.user_db()).substr(0, 14);
     },
     // Out of memory on the way: the file stays as it was, its comment with it.
     R"((1|9) // the example)"},
    {"ConfigEditBeginCommit",
     [](Library &library, const ScratchHome &home) {
       write_file(home.user_db(), example_database());
       const std::string path = home.user_db().string();
       const int rc = library([&] {
         tintoraConfig_s *config = nullptr;
         tintoraEdit_s *edit = tintoraConfig_EditBegin(path.c_str(), &config, nullptr, 0);
         if (!edit) return 1;
         if (add_scanned_device(config, nullptr) != 0) {
           tintoraConfig_EditAbort(edit);
           return 9;
         }
         return tintoraConfig_EditCommit(edit, nullptr, 0);
       });
       return std::to_string(rc) + " " + user_devices(home);
     },
     R"((1|9) (?![\s\S]*added-under-lock)[\s\S]*"illuminant": "D50"[\s\S]*)"},
    {"DBSearchEmptyKeyname",
     [](Library &library, const ScratchHome &) {
       return taken_text(library([] {
         return tintoraDBSearchEmptyKeyname("org/zephyrane/tintora/device/monitor",
                                            tintoraSCOPE_USER);
       }));
     },
     "NULL"},
};

class LibraryAllocationFailure : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    write_file(home_.user_db(), example_database());
    tintoraScopeGetString(tintoraSCOPE_USER);  // its buffer is made once and kept for good
  }

  // Runs the case with the fail_at-th request failing (and with persistent all after it).
  std::string run(long fail_at, bool persistent) {
    allocations::arm(fail_at, persistent);
    allocations::pause();
    Library library;
    const std::string result = GetParam().run(library, home_);
    allocations::disarm();
    return result;
  }

  // The failures are reported; the results are checked here.
  const MessageHooks hooks_{ignore_message};
  ScratchHome home_;
};

TEST_P(LibraryAllocationFailure, EveryFailingRequestGivesTheDocumentedResult) {
  // The first call also makes what is made once per process; its blocks are not counted.
  allocations::start_tracking();
  const std::string success = run(0, false);
  allocations::stop_tracking();
  EXPECT_EQ(success.find("(array short)"), std::string::npos) << success;
  EXPECT_EQ(success.find("(unterminated)"), std::string::npos) << success;
  if (!allocations::wrapped())
    GTEST_SKIP() << "the library's allocations do not reach this program's wrappers";
  if (allocations::requests() == 0 && !allocations::new_is_replaced())
    GTEST_SKIP() << "operator new is not this program's own here (valgrind puts its own in its "
                    "place), and the function asks for memory through it alone";
  ASSERT_GT(allocations::requests(), 0) << "the function asked for no memory: not for this table";
  const std::regex failure(GetParam().failure);
  for (const bool persistent : {false, true}) {
    for (long k = 1;; ++k) {
      SCOPED_TRACE((persistent ? "failing every request from " : "failing request ") +
                   std::to_string(k));
      allocations::start_tracking();
      const std::string result = run(k, persistent);
      EXPECT_EQ(allocations::stop_tracking(), 0) << "blocks left behind";
      if (!allocations::failure_met()) {
        EXPECT_EQ(result, success);
        break;
      }
      if (result != success) {
        EXPECT_TRUE(std::regex_match(result, failure)) << result;
      }
    }
  }
#ifdef TINTORA_TEST_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found blocks left behind";
#endif
}

// The scope text lives in a buffer made at the first call and kept for good, so only a first
// call can meet the failure; it runs in a child, which a process that made the buffer before
// cannot give.
TEST(LibraryAllocationFailureOnce, ScopeTextWithoutItsBufferIsDashes) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    tintoraMessageFuncSet(ignore_message);
    allocations::arm(1);
    allocations::resume();
    const char *first = tintoraScopeGetString(tintoraSCOPE_USER);
    allocations::disarm();
    if (allocations::requests() == 0) child_exit(2);  // made before the fork
    if (std::strcmp(first, "----") != 0) child_exit(3);
    child_exit(std::strcmp(tintoraScopeGetString(tintoraSCOPE_USER), "user") == 0 ? 0 : 4);
  }
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  const int status = exit_code_of(wait_status);
  if (status == 2) GTEST_SKIP() << "this process made the buffer before";
  EXPECT_EQ(status, 0);
}

// An edit in place touches only the nodes it changes: in a document of 20,000 devices, adding
// one and setting a member of it asks for a few dozen blocks. Parsing the document again would
// ask for hundreds of thousands, and writing it into one text for a score.
TEST(LibraryAllocations, AnEditInPlaceAsksForLittleMemoryInALargeDocument) {
  std::string text = R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)";
  for (int i = 0; i < 20000; ++i)
    text += (i ? "," : "") + std::string(R"({"EDID_mnft":"TNT","EDID_serial":")") +
            std::to_string(i) + R"(","EDID_gamma":2.2})";
  text += "]}}}}}";
  tintoraConfig_s *config = tintoraConfig_FromMem(text.c_str());
  ASSERT_TRUE(config);
  allocations::arm(0);
  allocations::resume();
  const int position = tintoraConfig_DeviceAdd(config, nullptr, "monitor",
                                               R"({"EDID_mnft":"TNT","EDID_serial":"x"})");
  const int set = tintoraConfig_DeviceSet(config, nullptr, position, "profile", R"("a.icc")");
  allocations::pause();
  const long requests = allocations::requests();
  allocations::disarm();
  tintoraConfig_Release(&config);
  EXPECT_EQ(position, 20000);
  EXPECT_EQ(set, 0);
  if (!allocations::wrapped())
    GTEST_SKIP() << "the library's allocations do not reach this program's wrappers";
  EXPECT_LE(requests, 64);
}

INSTANTIATE_TEST_SUITE_P(Functions, LibraryAllocationFailure, ::testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tintora::test
