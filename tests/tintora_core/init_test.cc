// Library start-up (debug level, catalogue binding) and the translated message labels.
// tintoraInit binds the catalogue once per process, so every case runs in a fresh process.
#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "common/message_text.hh"
#include "tintora.h"
#include "tintora_build_config.h"

namespace {

// What a child process found wrong; the child exits 0 when nothing was, otherwise it prints
// the findings (the parent shows them) and exits 1.
class Findings {
 public:
  void expect(bool ok, const std::string &what) {
    if (!ok) text_ += what + "\n";
  }
  [[noreturn]] void finish() const {
    std::fputs(text_.c_str(), stderr);
    std::exit(text_.empty() ? 0 : 1);
  }

 private:
  std::string text_;
};

struct Report {
  int level;
  std::string text;
};
std::vector<Report> reports;

int recording_hook(int level, const void *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  reports.push_back({level, tintora::test::formatted_text(format, args)});
  va_end(args);
  return 0;
}

bool matches(const std::string &text, const char *pattern) {
  return std::regex_match(text, std::regex(pattern));
}

std::string bound_directory() {
  const char *directory = bindtextdomain("Tintora", nullptr);
  return directory ? directory : "<none>";
}

class InitTest : public ::testing::Test {
 protected:
  // Re-running the test binary gives each case the globals as they are at load time.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(InitTest, BindsOnceAndRereadsTheDebugLevelOnEveryCall) {
  EXPECT_EXIT(
      {
        Findings findings;
        tintoraMessageFuncSet(recording_hook);
        setenv("TN_DEBUG", "1", 1);
        setenv("TN_LOCALEDIR", "/tmp/tintora-first", 1);
        findings.expect(tintoraInit() == 1, "first call returns 1");
        findings.expect(tintora_i18n_init == 1, "binding is recorded");
        findings.expect(tintora_debug == 1, "TN_DEBUG=1 switches debugging on");
        findings.expect(std::string(tintora_domain_path) == "/tmp/tintora-first",
                        "TN_LOCALEDIR becomes the catalogue directory");
        const char *nlspath = std::getenv("NLSPATH");
        findings.expect(nlspath && std::string(nlspath) == "/tmp/tintora-first", "NLSPATH set");
        findings.expect(bound_directory() == "/tmp/tintora-first", "domain bound there");
        findings.expect(reports.size() == 2, "a debug and a binding report");
        if (reports.size() == 2) {
          findings.expect(reports[0].level == tintoraLevelDebug &&
                              matches(reports[0].text,
                                      "tintora_core:[0-9]+ tintoraInit\\(\\) "
                                      "Tintora v0\\.3\\.0 config: 300"),
                          "version report: " + reports[0].text);
          findings.expect(reports[1].level == tintoraLevelWarning &&
                              matches(reports[1].text,
                                      "tintora_core:[0-9]+ tintoraInit\\(\\) bindtextdomain\\(\\) "
                                      "to \"/tmp/tintora-first\""),
                          "binding report: " + reports[1].text);
        }

        reports.clear();
        setenv("TN_DEBUG", "", 1);
        setenv("TN_LOCALEDIR", "/tmp/tintora-second", 1);
        findings.expect(tintoraInit() == 1, "second call returns 1");
        findings.expect(tintora_debug == 0, "an empty TN_DEBUG switches debugging off");
        findings.expect(std::string(tintora_domain_path) == "/tmp/tintora-first" &&
                            bound_directory() == "/tmp/tintora-first",
                        "the catalogue stays bound where the first call bound it");
        findings.expect(reports.empty(), "nothing reported without debugging");

        setenv("TN_DEBUG", "3", 1);
        tintoraInit();
        findings.expect(tintora_debug == 3, "TN_DEBUG=3 read again");
        findings.expect(reports.size() == 1 && reports[0].level == tintoraLevelDebug,
                        "only the version report: no second binding");
        unsetenv("TN_DEBUG");
        tintoraInit();
        findings.expect(tintora_debug == 3, "an unset TN_DEBUG keeps the level");
        setenv("TN_DEBUG", "verbose", 1);
        tintoraInit();
        findings.expect(tintora_debug == 0, "a TN_DEBUG that is no number switches it off");
        findings.finish();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(InitTest, EmptyLocaleDirKeepsTheInstalledCatalogues) {
  EXPECT_EXIT(
      {
        Findings findings;
        findings.expect(std::string(tintora_domain_path) == TINTORA_LOCALEDIR,
                        "the default directory is the install prefix's locale directory");
        unsetenv("TN_DEBUG");
        setenv("TN_LOCALEDIR", "", 1);
        findings.expect(tintoraInit() == 1, "returns 1");
        findings.expect(tintora_debug == 0, "debugging stays off");
        findings.expect(std::string(tintora_domain_path) == TINTORA_LOCALEDIR,
                        "an empty TN_LOCALEDIR keeps the default");
        findings.expect(bound_directory() == TINTORA_LOCALEDIR, "bound to the default");
        findings.finish();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(InitTest, LabelsAreTranslatedFromTheBuiltCatalogue) {
  EXPECT_EXIT(
      {
        Findings findings;
        setenv("LANGUAGE", "de", 1);
        findings.expect(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr,
                        "locale de_DE.UTF-8 is missing (scripts/test generates it)");
        setenv("TN_LOCALEDIR", TINTORA_BINARY_DIR "/locale", 1);
        tintoraInit();
        char *warning = nullptr;
        tintoraMessageFormat(&warning, tintoraLevelWarning, nullptr, "x");
        char *error = nullptr;
        tintoraMessageFormat(&error, tintoraLevelError, nullptr, "x");
        findings.expect(warning && std::string(warning).rfind("WARNUNG ", 0) == 0,
                        std::string("German warning label: ") + (warning ? warning : "none"));
        findings.expect(error && std::string(error).rfind("!!! FEHLER ", 0) == 0,
                        std::string("German error label: ") + (error ? error : "none"));
        std::free(warning);
        std::free(error);
        findings.finish();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
