// Which spellings the device text writes as they stand: exactly those yajl reads as one JSON
// number, so that a hand-made source such as "1." or ".5" never reaches a written file.
#include <gtest/gtest.h>

#include <string>

#include "internal/handles.hh"
#include "internal/json_numbers.hh"
#include "tintora_core/jtree_parse.hh"

namespace {

bool yajl_reads_one_number(const std::string &text) {
  const tintora::unique_jtree tree(tintora::jtree::parse_through_yajl(("[" + text + "]").c_str()));
  return tree && tree->type == tintoraJTypeArray && tree->u.array.count == 1 &&
         tree->u.array.values[0]->type == tintoraJTypeNumber;
}

TEST(JsonNumberSpelling, IsAJsonNumberExactlyWhenYajlReadsOne) {
  const char *const texts[] = {
      "0",    "-0",  "7",   "-12", "1.5", "0.25", "1e5", "1E5", "1e+5", "1E-05", "2.5e10", "",
      "-",    "+1",  "01",  "-01", "00",  "1.",   ".5",  "-.5", "1.e3", "1e",    "1e+",    "1E-",
      "1e5.", "0x1", "1_0", "NaN", "Inf", "1.5.", "--1", "1ee", "1e5e", "١",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tintora::is_json_number(text), yajl_reads_one_number(text));
  }
}

}  // namespace
