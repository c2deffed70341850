// Bytes the text format does not allow: NUL bytes and invalid UTF-8.
// One group of the hostile input tests (hostile_input_support.hh says what they check).
#include "hostile_input_support.hh"

namespace tintora::test::hostile {
namespace {

class HostileBytes : public HostileInput {};

// A NUL byte ends the text as the parser sees it: what comes before it decides.
TEST_F(HostileBytes, NulInsideTheTextEndsTheDocumentThere) {
  struct Case {
    std::string text;
    bool loads;
  };
  using namespace std::string_literals;
  const std::string whole = database_of("monitor", R"({"model":"M"})");
  const Case cases[] = {
      {whole + "\0"s, true},          {whole + "\0{garbage"s, true},
      {"\0"s + whole, false},         {whole.substr(0, 40) + "\0"s + whole.substr(40), false},
      {std::string(64, '\0'), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " bytes");
    tried();
    write_file(home_.user_db(), c.text);
    size_t length = 0;
    const unique_text block(tintoraOpenFile(home_.user_db().c_str(), &length));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, c.text.size());
    EXPECT_EQ(std::memcmp(block.get(), c.text.data(), length), 0);
    const unique_db db = open_db(tintoraSCOPE_USER);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(configs_in(db.get()), c.loads ? 1u : 0u);
  }
}

// An escaped NUL character cuts a string or a key there, and the cut text is what is shown
// and written.
TEST_F(HostileBytes, EscapedNulCutsStringsAndKeys) {
  tried(2);
  const unique_config config =
      config_of(database_of("monitor", R"({"mo\u0000del":"AD\u000027", "x":"\u0000"})"));
  ASSERT_NE(config, nullptr);
  const Record record = device_record(config.get(), 0);
  EXPECT_EQ(record.keys, (std::vector<std::string>{"mo", "x"}));
  EXPECT_EQ(record.values, (std::vector<std::string>{"AD", ""}));
  EXPECT_TRUE(writes_back_the_same(config->quor));
  EXPECT_NE(parse(device_json(config.get(), 0)).root, nullptr);
}

// yajl checks that every byte of 0x80 and above starts or continues a sequence of the length
// its lead byte announces. Bytes that break that rule are refused; sequences that keep it
// (overlong forms, surrogates, code points above U+10FFFF) are kept byte for byte and must
// then write back unchanged.
TEST_F(HostileBytes, InvalidUtf8InStringsAndKeys) {
  struct Case {
    const char *name;
    std::string bytes;
    bool refused;
  };
  const Case cases[] = {
      {"0xff", "\xff", true},
      {"0xfe", "\xfe", true},
      {"0xf8 lead of a five-byte form", "\xf8\x88\x80\x80\x80", true},
      {"lone continuation byte", "\x80", true},
      {"two-byte lead at the end", "\xc3", true},
      {"three-byte sequence cut short", "\xe2\x82", true},
      {"four-byte sequence cut short", "\xf0\x9f\x98", true},
      {"lead followed by ASCII", "\xc3(", true},
      {"overlong NUL", "\xc0\x80", false},
      {"overlong slash", "\xe0\x80\xaf", false},
      {"high surrogate", "\xed\xa0\x80", false},
      {"low surrogate", "\xed\xbf\xbf", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
  };
  for (const Case &c : cases) {
    for (const bool in_key : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (in_key ? " in a key" : " in a value"));
      tried();
      const std::string text = "ab" + c.bytes + "cd";
      const std::string member = in_key ? "\"" + text + "\":\"v\"" : "\"k\":\"" + text + "\"";
      const std::string document = database_of("monitor", "{" + member + "}");
      const Parsed parsed = parse(document);
      messages().clear();
      const unique_config config = config_of(document);
      if (c.refused) {
        EXPECT_EQ(parsed.root, nullptr);
        EXPECT_NE(parsed.error.find("UTF8"), std::string::npos) << parsed.error;
        EXPECT_EQ(config, nullptr);
        EXPECT_TRUE(reported("UTF8"));
        continue;
      }
      ASSERT_NE(parsed.root, nullptr) << parsed.error;
      ASSERT_NE(config, nullptr);
      const Record record = device_record(config.get(), 0);
      ASSERT_EQ(record.keys.size(), 1u);
      EXPECT_EQ(in_key ? record.keys[0] : record.values[0], text);
      EXPECT_TRUE(writes_back_the_same(parsed.root.get()));
      const Parsed device = parse(device_json(config.get(), 0));
      ASSERT_NE(device.root, nullptr) << device.error;
    }
  }
}

// Escaped surrogates that pair with nothing still give texts that write back and parse.
TEST_F(HostileBytes, UnpairedEscapedSurrogatesWriteBack) {
  for (const char *escaped :
       {R"(\ud800)", R"(\udc00)", R"(\ud800\u0041)", R"(\udbff\udbff)", R"(\ud83d\ude00)"}) {
    SCOPED_TRACE(escaped);
    tried();
    const std::string document = "{\"" + std::string(escaped) + "\":\"" + escaped + "\"}";
    const Parsed parsed = parse(document);
    ASSERT_NE(parsed.root, nullptr) << parsed.error;
    EXPECT_TRUE(writes_back_the_same(parsed.root.get()));
  }
}

}  // namespace
}  // namespace tintora::test::hostile
