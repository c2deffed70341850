// Profiles found by the display named in their meta tag: the profiles listing, assign
// --match, add-monitor's note and the warning of assign --install. The profiles with meta
// tags are made by make-profile; one without comes from the project's Little CMS program.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cwctype>
#include <filesystem>
#include <utility>
#include <vector>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

// Runs the tintora command against a scratch home and checks its exit code, its two output streams
// and the database it leaves. SetUp writes the demo EDID, from which make_installed lets
// make-profile build a profile in the user's ICC folder, while add-monitor turns the same EDID
// into device 0. A test then runs profiles or assign, and profile_name reads back what was stored
// for the first monitor. The order of these steps matters: a match needs both the device and the
// profile in place, and add-monitor can only report a profile that is already installed.
class ProfilesByIdentity : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    write_file(scratch("demo.edid"), demo_edid());
  }
  // Makes the profile of the EDID file edid into the user's ICC folder as name.
  void make_installed(const std::string &edid, const std::string &name) const {
    // make-profile does not create the folder of its -o target but fails with "No such file or
    // directory", so the folder has to be there first.
    std::filesystem::create_directories(user_icc_dir());
    const RunResult made = run({"make-profile", "--edid", edid, "-o", user_icc_dir() + "/" + name});
    // A failed ASSERT returns from this helper only: the calling test is marked as failed but
    // still runs its next statements.
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  std::string profile_name() const {
    const Json db = user_database();
    const char *name = json_string_value(
        json_at(db.get(), "org/zephyrane/tintora/device/monitor/[0]/profile_name"));
    // A device without a profile_name gives the empty string. The result is built before db goes
    // out of scope, since name points into the JSON that db holds.
    return name ? name : "";
  }
};

TEST_F(ProfilesByIdentity, ListsTheFoldersProfilesAndTheDevicesTheyFit) {
  make_installed(scratch("demo.edid"), "demo.icc");
  make_profile(user_icc_dir() + "/plain.icc", "Plain display");
  write_file(user_icc_dir() + "/notes.txt", "not a profile");
  ASSERT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);

  const RunResult listed = run({"profiles", "--json"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  const Json json = parse_json(listed.out);
  ASSERT_TRUE(json) << listed.out;
  ASSERT_EQ(json_array_size(json.get()), 3u) << listed.out;
  json_t *demo = json_array_get(json.get(), 0);  // each folder's files by name
  EXPECT_STREQ(json_string_value(json_object_get(demo, "path")),
               (user_icc_dir() + "/demo.icc").c_str());
  EXPECT_STREQ(json_string_value(json_object_get(demo, "class")), "mntr");
  EXPECT_STREQ(json_string_value(json_object_get(demo, "description")),
               "TNR Tintora TD24 (from EDID)");
  EXPECT_STREQ(json_string_value(json_at(demo, "meta/EDID_serial")), "TD24-000042");
  EXPECT_STREQ(json_string_value(json_at(demo, "meta/DATA_source")), "edid");
  EXPECT_EQ(json_integer_value(json_at(demo, "devices/[0]")), 0);
  // Sorted by name the files are demo.icc, notes.txt and plain.icc, so index 2 is the profile made
  // without a meta tag and index 1 is the text file, which is listed with a null class instead of
  // being left out.
  EXPECT_EQ(json_object_size(json_object_get(json_array_get(json.get(), 2), "meta")), 0u);
  EXPECT_TRUE(json_is_null(json_object_get(json_array_get(json.get(), 1), "class")));

  const RunResult text = run({"profiles"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("TNR Tintora TD24 (from EDID)  EDID_md5="), std::string::npos)
      << text.out;
  // The serial is the last of the EDID keys in its column; two blanks separate it from the device
  // column, which holds position 0 and ends the line.
  EXPECT_NE(text.out.find("EDID_serial=TD24-000042  0\n"), std::string::npos) << text.out;
  // The plain profile's line, its blanks between columns made one: no EDID keys, no device.
  std::string plain = text.out.substr(text.out.find("plain.icc"));
  plain = plain.substr(0, plain.find('\n'));
  std::string squeezed;
  // A blank is dropped only when the last character kept is a blank too, so the expected text does
  // not depend on the column widths, which follow the longest entries.
  for (const char c : plain)
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  EXPECT_EQ(squeezed, "plain.icc display Plain display - -");
}

// The listing covers the folders the profile search looks in, for the run's scope: the user's
// other stores too, and with --system the system's folders alone.
TEST_F(ProfilesByIdentity, ListsTheFoldersTheSearchLooksInForTheScope) {
  make_profile(data_home_ + "/icc/store.icc", "Other store");
  make_profile(system_icc_dir() + "/system.icc", "System profile");
  // The words passed in go before the command, so {"--system"} runs "tintora --system profiles
  // --json". The vector is taken by value because the command is appended to it.
  const auto paths = [this](std::vector<std::string> words) {
    words.emplace_back("profiles");
    words.emplace_back("--json");
    const RunResult listed = run(words);
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    const Json json = parse_json(listed.out);
    std::vector<std::string> found;
    // Output that does not parse leaves json null and the list empty, so the comparison in the
    // test fails instead of the loop reading a null array.
    for (size_t i = 0; json && i < json_array_size(json.get()); ++i)
      found.emplace_back(json_string_value(json_object_get(json_array_get(json.get(), i), "path")));
    return found;
  };
  // The user's store is listed before the system's folder, and the user's own ICC folder adds
  // nothing because no profile has been put there yet.
  EXPECT_EQ(paths({}), (std::vector<std::string>{data_home_ + "/icc/store.icc",
                                                 system_icc_dir() + "/system.icc"}));
  EXPECT_EQ(paths({"--system"}), std::vector<std::string>{system_icc_dir() + "/system.icc"});
  // assign --match finds the profile in the other store as the search does.
  make_installed(scratch("demo.edid"), "../../icc/demo.icc");
  // user_icc_dir() lies two levels below the data home, so the name ../../icc/demo.icc resolves to
  // data_home_/icc/demo.icc, beside store.icc. The path only resolves because make_installed
  // creates user_icc_dir() itself first.
  ASSERT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);
  const RunResult matched = run({"assign", "0", "--match"});
  EXPECT_EQ(matched.exit_code, 0) << matched.err;
  // The bare file name is stored, not the path of the store it was found in.
  EXPECT_EQ(profile_name(), "demo.icc");
}

// Walks one device through no match, one match and two matches. No match exits with 1, an
// ambiguous one with 2, and neither changes the profile_name in the database.
TEST_F(ProfilesByIdentity, AssignMatchTakesTheOneProfileThatNamesTheDisplay) {
  ASSERT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);
  const RunResult none = run({"assign", "0", "--match"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("no profile"), std::string::npos) << none.err;

  // A profile of another display does not fit.
  const std::string other = shared_edid("36af0536b69d.bin");
  // The shared EDID may be absent, in which case shared_edid gives an empty string and only this
  // step is left out; the rest of the test does not need it.
  if (!other.empty()) {
    write_file(scratch("other.edid"), other);
    make_installed(scratch("other.edid"), "other.icc");
    EXPECT_EQ(run({"assign", "0", "--match"}).exit_code, 1);
  }
  make_installed(scratch("demo.edid"), "demo.icc");
  const RunResult matched = run({"assign", "0", "--match"});
  ASSERT_EQ(matched.exit_code, 0) << matched.err;
  EXPECT_EQ(profile_name(), "demo.icc");

  // A second profile from the same EDID carries the same identity, so nothing in the meta tags can
  // choose between the two files. The error has to name both, and the assignment made before must
  // stay.
  make_installed(scratch("demo.edid"), "demo-again.icc");
  const RunResult several = run({"assign", "--edid", scratch("demo.edid"), "--match"});
  EXPECT_EQ(several.exit_code, 2);
  EXPECT_NE(several.err.find("demo.icc"), std::string::npos) << several.err;
  EXPECT_NE(several.err.find("demo-again.icc"), std::string::npos) << several.err;
  EXPECT_EQ(profile_name(), "demo.icc");
}

using MetaEntries = std::vector<std::pair<std::string, std::wstring>>;

// Turns each byte into one wide character without decoding, so the text must be ASCII: a character
// of two bytes in UTF-8 would come out as two characters.
std::wstring wide(const std::string &text) {
  return std::wstring(text.begin(), text.end());
}

// The profile of bytes with its meta tag replaced by entries, written to path.
bool write_with_meta(const std::string &bytes, const MetaEntries &entries,
                     const std::string &path) {
  cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  if (!profile) return false;
  cmsHANDLE dict = cmsDictAlloc(nullptr);
  bool written = dict != nullptr;
  // After the first failure written stays false and the && skips the remaining Little CMS calls,
  // while the clean-up below still runs for whatever was opened.
  for (const auto &[name, value] : entries)
    written = written && cmsDictAddEntry(dict, wide(name).c_str(), value.c_str(), nullptr, nullptr);
  written = written && cmsWriteTag(profile, cmsSigMetaTag, dict) &&
            cmsSaveProfileToFile(profile, path.c_str());
  // cmsWriteTag keeps a copy of its own in the profile, so the dictionary still belongs to this
  // function and is freed separately.
  if (dict) cmsDictFree(dict);
  cmsCloseProfile(profile);
  return written;
}

// A profile fits a display by the MD5 in its meta tag, whatever its letters' case; without
// an MD5, by a real serial together with the same manufacturer and model.
TEST_F(ProfilesByIdentity, AMetaTagFitsByTheMd5ElseByTheSerialManufacturerAndModel) {
  make_installed(scratch("demo.edid"), "demo.icc");
  ASSERT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);
  const Json made = parse_json(run({"profiles", "--json"}).out);
  // meta is a borrowed reference into made, so made has to outlive every call of made_value.
  json_t *meta = json_object_get(json_array_get(made.get(), 0), "meta");
  const auto made_value = [&](const char *name) {
    const char *value = json_string_value(json_object_get(meta, name));
    return wide(value ? value : "");
  };
  std::wstring upper_md5 = made_value("EDID_md5");
  for (wchar_t &c : upper_md5) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  // An MD5 is 16 bytes, written as 32 hex digits. The check also stops the test when the key is
  // missing, because made_value then gives an empty string and the cases below would prove
  // nothing.
  ASSERT_EQ(upper_md5.size(), 32u);
  const std::wstring mnft = made_value("EDID_mnft"), model = made_value("EDID_model"),
                     serial = made_value("EDID_serial");
  struct Case {
    const char *name;
    MetaEntries meta;
    bool fits;
  };
  // Each false case lacks or changes one part of an identity. The MD5 cut short has 31 digits, and
  // its entry leaves out the model, so the serial and manufacturer beside it cannot make it fit
  // either. Without a serial, the manufacturer and model name a kind of display but not a single
  // one.
  const Case cases[] = {
      {"md5 in capitals", {{"EDID_md5", upper_md5}}, true},
      {"md5 cut short",
       {{"EDID_md5", upper_md5.substr(1)}, {"EDID_serial", serial}, {"EDID_mnft", mnft}},
       false},
      {"serial, manufacturer, model",
       {{"EDID_serial", serial}, {"EDID_mnft", mnft}, {"EDID_model", model}},
       true},
      {"another model",
       {{"EDID_serial", serial}, {"EDID_mnft", mnft}, {"EDID_model", L"X"}},
       false},
      {"another manufacturer",
       {{"EDID_serial", serial}, {"EDID_mnft", L"QXQ"}, {"EDID_model", model}},
       false},
      {"another serial",
       {{"EDID_serial", L"other"}, {"EDID_mnft", mnft}, {"EDID_model", model}},
       false},
      {"no serial", {{"EDID_mnft", mnft}, {"EDID_model", model}}, false},
  };
  // The bytes are read before the file is removed. With demo.icc gone, case.icc is the only
  // profile in the folder, which is why index 0 below is the case under test; each turn overwrites
  // it, starting again from the same bytes.
  const std::string bytes = read_file(user_icc_dir() + "/demo.icc");
  std::filesystem::remove(user_icc_dir() + "/demo.icc");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_with_meta(bytes, c.meta, user_icc_dir() + "/case.icc"));
    const RunResult listed = run({"profiles", "--json"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const Json json = parse_json(listed.out);
    json_t *devices = json_object_get(json_array_get(json.get(), 0), "devices");
    EXPECT_EQ(json_array_size(devices), c.fits ? 1u : 0u) << listed.out;
  }
}

// The profile is installed before the monitor is added, as the note is given at the moment of
// adding. It goes to standard error and only suggests the command; the database gets no
// profile_name.
TEST_F(ProfilesByIdentity, AddMonitorSaysWhichProfileFits) {
  make_installed(scratch("demo.edid"), "demo.icc");
  const RunResult added = run({"add-monitor", scratch("demo.edid")});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_NE(added.err.find("demo.icc fits device 0 (tintora assign 0 --match"), std::string::npos)
      << added.err;
  EXPECT_EQ(profile_name(), "") << "add-monitor assigned a profile unasked";
}

// A foreign profile is installed all the same, with exit code 0 and a warning that names the file
// as it was given. The display's own profile, installed afterwards, shows that the warning depends
// on the identity and not on --install.
TEST_F(ProfilesByIdentity, InstallingAnotherDisplaysProfileWarns) {
  const std::string other = shared_edid("36af0536b69d.bin");
  if (other.empty()) GTEST_SKIP() << "the shared EDIDs are not at " << TINTORA_EDID_DIR;
  write_file(scratch("other.edid"), other);
  ASSERT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);
  ASSERT_EQ(
      run({"make-profile", "--edid", scratch("other.edid"), "-o", scratch("other.icc")}).exit_code,
      0);
  ASSERT_EQ(
      run({"make-profile", "--edid", scratch("demo.edid"), "-o", scratch("own.icc")}).exit_code, 0);
  const RunResult foreign = run({"assign", "0", "--install", scratch("other.icc")});
  EXPECT_EQ(foreign.exit_code, 0) << foreign.err;
  EXPECT_NE(foreign.err.find("warning: " + scratch("other.icc") + " was made for another display"),
            std::string::npos)
      << foreign.err;
  const RunResult own = run({"assign", "0", "--install", scratch("own.icc")});
  EXPECT_EQ(own.exit_code, 0) << own.err;
  EXPECT_EQ(own.err.find("warning"), std::string::npos) << own.err;
}

// Each class a profile header can give is named in the listing, in words in the table and by
// its four letters in --json; a profile without a description and a file that is not a
// profile are listed too, each said so.
TEST_F(ProfilesByIdentity, ListsEachProfileClassAndWhatAFileLacks) {
  const std::string good = read_file(make_profile(scratch("good.icc"), "Good"));
  const auto of_class = [&good](const char *signature) {
    std::string bytes = good;
    // Four bytes replace four, so the file keeps its length and the size in its header and its tag
    // table still hold; only the class differs, and the description remains "Good".
    bytes.replace(12, 4, signature);  // the header's device class
    return bytes;
  };
  // The first letters of the file names fix the order of the listing: the five cases take indexes
  // 0 to 4, then come g-bare.icc at 5, h-text.icc at 6 and i-odd.icc at 7. A new case must sort
  // before "g" and keep its place in this order, or the indexes below point at other files.
  const struct {
    const char *file;
    const char *signature;
    const char *words;
    const char *letters;
  } cases[] = {
      {"a-link.icc", "link", "device link", "link"},
      {"b-space.icc", "spac", "colour space", "spac"},
      {"c-abstract.icc", "abst", "abstract", "abst"},
      {"d-named.icc", "nmcl", "named colour", "nmcl"},
      {"f-input.icc", "scnr", "input (scanner, camera)", "scnr"},
  };
  std::filesystem::create_directories(user_icc_dir());
  for (const auto &c : cases) write_file(user_icc_dir() + "/" + c.file, of_class(c.signature));
  // Little CMS opens no profile of a class it does not know.
  write_file(user_icc_dir() + "/i-odd.icc", of_class("xyzw"));
  {
    // The built-in sRGB profile is a valid display profile, so once its description tag is gone
    // the description is all it lacks and the class column still reads "display".
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    ASSERT_TRUE(profile);
    ASSERT_TRUE(cmsWriteTag(profile, cmsSigProfileDescriptionTag, nullptr));  // removes it
    ASSERT_TRUE(cmsSaveProfileToFile(profile, (user_icc_dir() + "/g-bare.icc").c_str()));
    cmsCloseProfile(profile);
  }
  write_file(user_icc_dir() + "/h-text.icc", "not a profile");

  const RunResult text = run({"profiles"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  // Gives the table line from the file name to the line's end with runs of blanks made one, or an
  // empty string when the file is not listed.
  const auto line_of = [&text](const std::string &file) {
    const size_t at = text.out.find(file);
    if (at == std::string::npos) return std::string();
    std::string line = text.out.substr(at, text.out.find('\n', at) - at), squeezed;
    for (const char c : line)
      if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
    return squeezed;
  };
  const RunResult listed = run({"profiles", "--json"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  const Json json = parse_json(listed.out);
  ASSERT_EQ(json_array_size(json.get()), std::size(cases) + 3) << listed.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_EQ(line_of(cases[i].file),
              std::string(cases[i].file) + " " + cases[i].words + " Good - -");
    EXPECT_STREQ(json_string_value(json_object_get(json_array_get(json.get(), i), "class")),
                 cases[i].letters);
  }
  EXPECT_EQ(line_of("i-odd.icc"), "i-odd.icc - no ICC profile - -");
  EXPECT_EQ(line_of("g-bare.icc"), "g-bare.icc display no description - -");
  EXPECT_EQ(line_of("h-text.icc"), "h-text.icc - no ICC profile - -");
  // Index 5 is g-bare.icc and index 6 is h-text.icc. In --json an empty description means a
  // profile that has none, while null means that the file could not be read as a profile.
  json_t *bare = json_array_get(json.get(), std::size(cases));
  EXPECT_STREQ(json_string_value(json_object_get(bare, "description")), "");
  json_t *not_profile = json_array_get(json.get(), std::size(cases) + 1);
  EXPECT_TRUE(json_is_null(json_object_get(not_profile, "description")));
}

// Empty folders list as a note in the table form and as an empty array in --json; an operand
// is refused before anything is listed.
TEST_F(ProfilesByIdentity, AnEmptyListingAndAnOperand) {
  const RunResult text = run({"profiles"});
  EXPECT_EQ(text.exit_code, 0);
  // The note goes to standard error, so a script that reads the table gets no output rather than a
  // line that looks like an entry.
  EXPECT_EQ(text.out, "");
  EXPECT_NE(text.err.find("the ICC folders hold no profiles"), std::string::npos) << text.err;
  const RunResult json = run({"profiles", "--json"});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_EQ(json_eval_text(json.out, "d == []"), "True") << json.out;
  // The operand names a profile that exists, so exit code 2 can only come from the operand itself
  // and not from a missing file or an empty folder.
  make_profile(user_icc_dir() + "/p.icc", "P");
  const RunResult extra = run({"profiles", "p.icc"});
  EXPECT_EQ(extra.exit_code, 2) << extra.err;
  EXPECT_EQ(extra.out, "");
}

}  // namespace
}  // namespace tintora::test::cli
