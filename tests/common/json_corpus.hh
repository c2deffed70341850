// Where the JSON parsing corpus lies. It is read in place beside the checkout, so a clone on
// its own has none: the tests that read it then skip with the reason, unless the build was
// told that the corpus must be there (TINTORA_REQUIRE_JSONTESTSUITE), as CI is.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tintora::test {

// The corpus's folder of parsing cases: below TINTORA_JSONTESTSUITE_DIR of the environment
// when that is set, else below the folder the build was configured with.
inline std::filesystem::path json_corpus_parsing_dir() {
  const char *from_environment = std::getenv("TINTORA_JSONTESTSUITE_DIR");
  const std::filesystem::path root =
      from_environment && *from_environment ? from_environment : TINTORA_JSONTESTSUITE_DIR;
  return root / "test_parsing";
}

inline bool json_corpus_present() {
  std::error_code ignored;
  return std::filesystem::is_directory(json_corpus_parsing_dir(), ignored);
}

inline std::string json_corpus_missing_reason() {
  return "JSON corpus not found at " + json_corpus_parsing_dir().string() +
         "; set TINTORA_JSONTESTSUITE_DIR";
}

inline bool json_corpus_required() {
#if defined(TINTORA_JSONTESTSUITE_REQUIRED) && TINTORA_JSONTESTSUITE_REQUIRED
  return true;
#else
  return false;
#endif
}

}  // namespace tintora::test

// Ends the test early when the corpus is missing: skipped with the reason, or failed when
// the build requires the corpus.
#define TN_NEED_JSON_CORPUS()                                          \
  do {                                                                 \
    if (!::tintora::test::json_corpus_present()) {                     \
      if (::tintora::test::json_corpus_required())                     \
        FAIL() << ::tintora::test::json_corpus_missing_reason();       \
      else                                                             \
        GTEST_SKIP() << ::tintora::test::json_corpus_missing_reason(); \
    }                                                                  \
  } while (false)
